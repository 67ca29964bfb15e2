#include "programme/ProgrammeLinks.h"
#include "ServerTests.h"
#include "TempFolder.h"
#include "programme/ChildDoses.h"
#include "store/CardFile.h"
#include "store/DataFiles.h"
#include "store/Database.h"
#include "store/DoseTables.h"

#include <gtest/gtest.h>

using namespace mirelto;
using namespace mirelto::programme;

namespace {

TEST(ProposeLinkTest, ClinicNamesFindTheirProgrammeDose) {
    const struct {
        const char *row;
        const char *code;
        int dose;
    } cases[] = {
        {"乙肝1", "0201", 1},    {"乙肝３", "0201", 3},    {"卡介苗", "0101", 1},
        {"脊灰1", "0303", 1},    {"脊灰2", "0303", 2},     {"脊灰3", "0311", 3},
        {"脊灰4", "0311", 4},    {"脊灰灭活3", "0303", 3}, {"百白破4", "0402", 4},
        {"百白破5", "0402", 5},  {"白破", "0601", 5},      {"麻腮风2", "1201", 2},
        {"麻风", "1401", 1},     {"乙脑1", "1801", 1},     {"乙脑灭活2", "1802", 2},
        {"A群流脑2", "1601", 2}, {"AC流脑1", "1701", 1},   {"A群C群流脑2", "1701", 2},
        {"甲肝", "1901", 1},     {"甲肝灭活2", "1902", 2}, {"流感", "", 0},
        {"水痘1", "", 0},
    };
    for (const auto &c : cases) {
        const Link link = proposeLink(QString::fromUtf8(c.row));
        EXPECT_EQ(link.code, QString::fromUtf8(c.code)) << c.row;
        EXPECT_EQ(link.dose, c.dose) << c.row;
    }
}

class ProgrammeLinksTest : public ::testing::Test {
protected:
    void SetUp() override {
        QStringList errors;
        ASSERT_TRUE(store::DataFileSetup::prepare(folder.path(), &files, &errors))
            << errors.join(u'\n').toStdString();
    }
    TempFolder folder;
    store::DataFiles files;
};

TEST_F(ProgrammeLinksTest, AFileWithoutTheTablesFollowsNoProgrammeAndProposes) {
    ProgrammeLinks links;
    QString error;
    ASSERT_TRUE(readLinks(*files.start, &links, &error)) << error.toStdString();
    EXPECT_FALSE(links.national);
    EXPECT_TRUE(links.links.isEmpty());
    EXPECT_EQ(links.linkOf(QStringLiteral("乙肝2")), (Link{QStringLiteral("乙肝2"), "0201", 2}));
}

TEST_F(ProgrammeLinksTest, StoredLinksComeBackAndWinOverTheProposal) {
    ProgrammeLinks links;
    links.national = true;
    links.links = {{QStringLiteral("乙肝1"), QStringLiteral("0203"), 1},
                   {QStringLiteral("脊灰3"), QStringLiteral("0303"), 3},
                   {QStringLiteral("甲肝"), QString(), 0}};
    QString error;
    ASSERT_TRUE(writeLinks(*files.start, links, &error)) << error.toStdString();
    ProgrammeLinks back;
    ASSERT_TRUE(readLinks(*files.start, &back, &error)) << error.toStdString();
    EXPECT_TRUE(back.national);
    EXPECT_EQ(back.links, links.links);
    EXPECT_EQ(back.linkOf(QStringLiteral("脊灰3")).code, QStringLiteral("0303"));
    EXPECT_FALSE(back.linkOf(QStringLiteral("甲肝")).linked()); // the operator's "none" stays
    EXPECT_EQ(back.linkOf(QStringLiteral("百白破2")).code, QStringLiteral("0402"));

    links.national = false;
    links.links.removeLast();
    ASSERT_TRUE(writeLinks(*files.start, links, &error)) << error.toStdString();
    ASSERT_TRUE(readLinks(*files.start, &back, &error));
    EXPECT_FALSE(back.national);
    EXPECT_EQ(back.links.size(), 2);
}

TEST_F(ProgrammeLinksTest, ChildHasMarkedAndRecordedDosesOnce) {
    store::Database &cards = *files.cards;
    ASSERT_TRUE(store::ensureDoseTable(cards));
    ASSERT_TRUE(cards.exec(QStringLiteral(
        "INSERT INTO \"儿童建卡数据库\" (\"编号\", \"姓名\", \"性别\", \"出生日期\", \"乙肝1\", "
        "\"接种(1)\", \"卡介苗\", \"接种(2)\", \"乙肝2\") VALUES "
        "(12, '李四', '女', '2024-03-05', '2024-03-05', '已种', '2024-03-06', '已种', "
        "'2024-04-05')")));
    // 乙肝1 is in both the card and the records; 脊灰1 only in the records;
    // 乙肝2 has a date but no mark: not given.
    for (const auto &[vaccine, date] : {std::pair{"乙肝1", "2024-03-05"}, {"脊灰1", "2024-05-06"}})
        ASSERT_TRUE(cards.exec(
            QStringLiteral(
                "INSERT INTO \"接种记录\" (\"编号\", \"疫苗\", \"接种日期\") VALUES (?, ?, ?)"),
            {12, QString::fromUtf8(vaccine), QString::fromUtf8(date)}));
    Child child;
    QString error;
    ASSERT_TRUE(readChild(cards, 12, &child, &error)) << error.toStdString();
    EXPECT_EQ(child.name, QStringLiteral("李四"));
    EXPECT_EQ(genderOf(child.sex), 'F');
    EXPECT_EQ(child.birth, QDate(2024, 3, 5));
    const QList<GivenRow> expected{{QStringLiteral("乙肝1"), QDate(2024, 3, 5)},
                                   {QStringLiteral("卡介苗"), QDate(2024, 3, 6)},
                                   {QStringLiteral("脊灰1"), QDate(2024, 5, 6)}};
    EXPECT_EQ(child.given, expected);

    EXPECT_FALSE(readChild(cards, 13, &child, &error));
    EXPECT_EQ(error, QStringLiteral("没有编号为13的卡片。"));
}

} // namespace
