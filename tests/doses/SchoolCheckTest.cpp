// The school-entry check: a school's CSV list read (its encodings, quoting
// and date forms), its pupils matched to the cards (a match, a near-match in
// one field, a pupil without a card) and each certificate's result.
#include "CatchUpCards.h"
#include "TempFolder.h"

#include "doses/CsvRead.h"
#include "doses/SchoolCheck.h"

#include <QStringEncoder>

#include <gtest/gtest.h>

using namespace mirelto;
using namespace mirelto::doses;
namespace cards = catchup_cards;

namespace {

programme::ProgrammeLinks national() {
    programme::ProgrammeLinks links;
    links.national = true;
    return links;
}

const char SchoolList[] = "学校,班级,姓名,性别,出生日期,家长姓名\r\n"
                          "城关小学,\"一(1)班,东\",李二,女,2024/1/31,父2\r\n"
                          "城关小学,一(2)班,赵四,女,2024年2月1日,父4\r\n"
                          "城关小学,一(2)班,张一,女,%1,父1\r\n"
                          "城关小学,一(2)班,周七,男,20180905,周父\r\n"
                          "\r\n"
                          "城关小学,一(2)班,吴八,男,2018-13-1,吴父\r\n";

QString schoolList() {
    return QString::fromUtf8(SchoolList).arg(cards::AsOf.addDays(-14).toString(Qt::ISODate));
}

class SchoolCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QString error = cards::makeCardFile(folder.file(QStringLiteral("New.mdb")), &db);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    }
    TempFolder folder;
    std::unique_ptr<store::Database> db;
};

TEST(SchoolListTest, ReadsTheListAsSpreadsheetsSaveIt) {
    // A spreadsheet on a Chinese desktop saves GB18030; others UTF-8 with a mark.
    QStringEncoder gb("GB18030");
    ASSERT_TRUE(gb.isValid());
    const QByteArray gbBytes = gb(schoolList());
    const QByteArray utf8Bytes = "\xEF\xBB\xBF" + schoolList().toUtf8();
    for (const QByteArray &bytes : {gbBytes, utf8Bytes}) {
        const PupilList list = pupilsFromRecords(csv::parse(csv::decode(bytes)));
        ASSERT_TRUE(list.ok) << list.error.toStdString();
        ASSERT_EQ(list.pupils.size(), 4);
        const Pupil &first = list.pupils.first();
        EXPECT_EQ(first.line, 2);
        EXPECT_EQ(first.name, QStringLiteral("李二"));
        EXPECT_EQ(first.grade, QStringLiteral("一(1)班,东"));
        EXPECT_EQ(first.school, QStringLiteral("城关小学"));
        EXPECT_EQ(first.parent, QStringLiteral("父2"));
        EXPECT_EQ(first.birth, QDate(2024, 1, 31));
        EXPECT_EQ(list.pupils.at(1).birth, QDate(2024, 2, 1));
        EXPECT_EQ(list.pupils.at(3).birth, QDate(2018, 9, 5));
        // The blank line is no pupil; the bad date is said with its line.
        EXPECT_EQ(list.refused,
                  QStringList{QStringLiteral("第7行：出生日期“2018-13-1”不是日期。")});
    }
}

TEST(SchoolListTest, AListWithoutItsColumnsIsRefused) {
    const PupilList list =
        pupilsFromRecords(csv::parse(QStringLiteral("名字,生日\r\n李二,2024-1-31\r\n")));
    EXPECT_FALSE(list.ok);
    EXPECT_EQ(list.error, QStringLiteral("名单的第一行要写明列名，至少要有“姓名”和“出生日期”。"));
}

TEST_F(SchoolCheckTest, PupilsAreMatchedNearMatchedOrLeftWithoutCard) {
    const PupilList list = pupilsFromRecords(csv::parse(schoolList()));
    ASSERT_TRUE(list.ok);
    QList<PupilMatch> matches;
    QString error;
    ASSERT_TRUE(matchPupils(*db, list.pupils, &matches, &error)) << error.toStdString();
    ASSERT_EQ(matches.size(), 4);
    // 李二: every field as on card 2.
    EXPECT_EQ(matches.at(0).kind, MatchKind::Matched);
    EXPECT_EQ(matches.at(0).number, 2);
    // 赵四: born a day later than card 4 says.
    EXPECT_EQ(matches.at(1).kind, MatchKind::Near);
    ASSERT_EQ(matches.at(1).candidates.size(), 1);
    EXPECT_EQ(matches.at(1).candidates.first().number, 4);
    EXPECT_EQ(matches.at(1).differs, QStringList{QStringLiteral("出生日期")});
    // 张一: the school says 女, card 1 男.
    EXPECT_EQ(matches.at(2).kind, MatchKind::Near);
    EXPECT_EQ(matches.at(2).differs, QStringList{QStringLiteral("性别")});
    // 周七: no card.
    EXPECT_EQ(matches.at(3).kind, MatchKind::Unmatched);
    EXPECT_TRUE(matches.at(3).candidates.isEmpty());
}

TEST_F(SchoolCheckTest, EachCertificateIsCompleteToCatchUpOrWithoutCard) {
    const PupilCheck complete = checkPupil(*db, national(), 1, cards::AsOf);
    EXPECT_EQ(complete.state, CheckState::Complete);
    EXPECT_EQ(complete.text(), QStringLiteral("全程完成"));

    const PupilCheck due = checkPupil(*db, national(), 2, cards::AsOf);
    ASSERT_EQ(due.state, CheckState::CatchUp);
    // The dose given at 20 days did not count.
    EXPECT_TRUE(due.text().startsWith(QStringLiteral("需补种：乙肝疫苗第2剂、")))
        << due.text().toStdString();

    const PupilCheck none = checkPupil(*db, national(), 0, cards::AsOf);
    EXPECT_EQ(none.state, CheckState::NoCard);
    EXPECT_EQ(none.text(), QStringLiteral("无卡"));

    const PupilCheck gone = checkPupil(*db, national(), 99, cards::AsOf);
    EXPECT_EQ(gone.state, CheckState::Unreadable);
    EXPECT_EQ(gone.text(), QStringLiteral("无法评估：没有编号为99的卡片。"));
}

} // namespace
