#include "doses/DoseMarking.h"
#include "TempFolder.h"
#include "store/CardFile.h"
#include "store/Database.h"
#include "store/Schema.h"

#include <QSqlQuery>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace mirelto;
using namespace mirelto::doses;

namespace {

schedule::VaccineRow row(const char *name, const char *reference, const char *interval) {
    return {QString::fromUtf8(name), QString::fromUtf8(reference), QString::fromUtf8(interval),
            QStringLiteral("无")};
}

// The start of the default vaccine table: 脊灰2 counts from 脊灰1, 脊灰3 from 脊灰2.
const QList<schedule::VaccineRow> Vaccines = {
    row("乙肝1", "出生时", "零个月"),   row("卡介苗", "出生时", "零个月"),
    row("乙肝2", "乙肝1", "一个月"),    row("脊灰1", "出生时", "二个月"),
    row("百白破1", "出生时", "二个月"), row("脊灰2", "脊灰1", "一个月"),
    row("脊灰3", "脊灰2", "一个月")};

const QDate Born(2005, 1, 10);

class DoseMarkingTest : public ::testing::Test {
protected:
    void SetUp() override {
        QStringList names;
        for (const auto &vaccine : Vaccines)
            names << vaccine.name;
        QString error;
        path = folder.file(QStringLiteral("New.mdb"));
        ASSERT_TRUE(store::createCardFile(path, names, &error)) << error.toStdString();
        db = store::Database::open(path, &error);
        ASSERT_TRUE(db);
        // The card as the main panel saved it on its birth day: nothing marked.
        ASSERT_TRUE(db->exec(QStringLiteral(
            "INSERT INTO \"儿童建卡数据库\" (\"编号\", \"姓名\", \"出生日期\", \"乙肝1\", "
            "\"卡介苗\", \"乙肝2\", \"脊灰1\", \"百白破1\", \"脊灰2\", \"脊灰3\") VALUES "
            "(7, '张小', '2005-01-10', '2005-01-10', '2005-01-10', '2005-02-10', "
            "'2005-03-10', '2005-03-10', '2005-04-10', '2005-05-10')")));
    }

    // "卡介苗=2005-01-10 已种" per vaccine, for the card.
    QStringList stored() {
        QStringList lines;
        QSqlQuery query(db->connection());
        query.exec(QStringLiteral("SELECT * FROM \"儿童建卡数据库\" WHERE \"编号\" = 7"));
        if (!query.next())
            return {};
        for (int i = 0; i < Vaccines.size(); ++i)
            lines << QStringLiteral("%1=%2 %3")
                         .arg(Vaccines.at(i).name, query.value(6 + 2 * i).toString(),
                              query.value(7 + 2 * i).toString());
        return lines;
    }

    TempFolder folder;
    QString path;
    std::unique_ptr<store::Database> db;
};

TEST_F(DoseMarkingTest, OnTimeDoseIsMarkedAndMovesNothing) {
    const auto plans = planMarking(*db, Vaccines, {{7, QStringLiteral("卡介苗")}}, Born, Born);
    ASSERT_EQ(plans.size(), 1);
    EXPECT_EQ(markingText(plans), QStringLiteral("编号 7 张小：卡介苗 已种。"));
    QString error;
    ASSERT_TRUE(applyMarking(*db, plans.first(), &error)) << error.toStdString();
    EXPECT_EQ(stored().at(1), QStringLiteral("卡介苗=2005-01-10 已种"));
    EXPECT_EQ(stored().at(0), QStringLiteral("乙肝1=2005-01-10 "));
}

// 脊灰1 given 10 days late: its date takes the real one and 脊灰2, 脊灰3 move
// with it; 百白破1, due the same day but counting from the birth, stays.
TEST_F(DoseMarkingTest, LateDoseMovesItsChainOnly) {
    const QDate given(2005, 3, 20);
    const auto plans = planMarking(*db, Vaccines, {{7, QStringLiteral("脊灰1")}}, given, given);
    EXPECT_EQ(markingText(plans),
              QStringLiteral("编号 7 张小：脊灰1 已种；脊灰1 2005-3-10 → 2005-3-20；"
                             "脊灰2 2005-4-10 → 2005-4-20；脊灰3 2005-5-10 → 2005-5-20。"));
    QString error;
    ASSERT_TRUE(applyMarking(*db, plans.first(), &error)) << error.toStdString();
    EXPECT_EQ(stored(), (QStringList{"乙肝1=2005-01-10 ", "卡介苗=2005-01-10 ", "乙肝2=2005-02-10 ",
                                     "脊灰1=2005-03-20 已种", "百白破1=2005-03-10 ",
                                     "脊灰2=2005-04-20 ", "脊灰3=2005-05-20 "}));
}

// A dose already marked keeps its date and breaks the chain behind it.
TEST_F(DoseMarkingTest, MarkedDoseInTheChainStaysAndCountsAsGiven) {
    ASSERT_TRUE(
        db->exec(QStringLiteral("UPDATE \"儿童建卡数据库\" SET \"接种(6)\" = '已种', \"脊灰2\" = "
                                "'2005-04-12' WHERE \"编号\" = 7")));
    const QDate given(2005, 3, 20);
    const auto plans = planMarking(*db, Vaccines, {{7, QStringLiteral("脊灰1")}}, given, given);
    EXPECT_EQ(markingText(plans),
              QStringLiteral("编号 7 张小：脊灰1 已种；脊灰1 2005-3-10 → 2005-3-20；"
                             "脊灰3 2005-5-10 → 2005-5-12。"));
}

TEST_F(DoseMarkingTest, GoneVaccineOrCardIsReportedAndLeftUnchanged) {
    const QStringList before = stored();
    QList<schedule::VaccineRow> shorter = Vaccines;
    shorter.removeAt(1); // 卡介苗 taken out of the vaccine table
    const auto plans = planMarking(
        *db, shorter, {{7, QStringLiteral("卡介苗")}, {99, QStringLiteral("乙肝1")}}, Born, Born);
    EXPECT_EQ(markingText(plans),
              QStringLiteral("编号 7 张小：疫苗“卡介苗”已不在疫苗名称表中，不作更改。\r\n"
                             "编号 99 ：编号 99 的卡片已不在数据库中，不作更改。"));
    QString error;
    EXPECT_FALSE(applyMarking(*db, plans.first(), &error));
    EXPECT_EQ(stored(), before);
}

// A dose cannot have been given after today; today itself is fine.
TEST_F(DoseMarkingTest, ADateAfterTodayIsRefusedAndChangesNothing) {
    const QStringList before = stored();
    const QDate today(2005, 3, 20);
    EXPECT_TRUE(givenDateProblem(today, today).isEmpty());
    const auto plans =
        planMarking(*db, Vaccines, {{7, QStringLiteral("脊灰1")}}, today.addDays(1), today);
    ASSERT_EQ(plans.size(), 1);
    EXPECT_EQ(markingText(plans),
              QStringLiteral("编号 7 张小：实际接种日期 2005-3-21 晚于今天（2005-3-20），不作更改。"));
    QString error;
    EXPECT_FALSE(applyMarking(*db, plans.first(), &error));
    EXPECT_EQ(stored(), before);
}

// The program stops after the marks and before the moved dates: the card
// keeps everything it had, marks included.
TEST_F(DoseMarkingTest, KillBetweenTheWritesOfOneCardLeavesItWhole) {
    const QStringList before = stored();
    const QDate given(2005, 3, 20);
    const auto plans = planMarking(*db, Vaccines, {{7, QStringLiteral("脊灰1")}}, given, given);
    ASSERT_EQ(plans.size(), 1);
    db.reset(); // the child process opens the file itself
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(
        {
            auto writer = store::Database::open(path, nullptr);
            QString error;
            applyMarking(*writer, plans.first(), &error, [] { _exit(3); });
        },
        ::testing::ExitedWithCode(3), "");
    db = store::Database::open(path, nullptr);
    ASSERT_TRUE(db);
    EXPECT_EQ(stored(), before);
}

} // namespace
