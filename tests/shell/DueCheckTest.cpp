#include "shell/DueCheck.h"
#include "TempFolder.h"
#include "store/DataFiles.h"
#include "store/Schema.h"
#include "store/TableBinding.h"

#include <gtest/gtest.h>

using mirelto::shell::DueCheck;
namespace store = mirelto::store;

namespace {

QString q(const char *utf8) {
    return QString::fromUtf8(utf8);
}

struct DueCase {
    const char *name;
    DueCheck::Record record;
    QDate today;
    bool due;
    qint64 daysLeft;
    QString line;
};

void PrintTo(const DueCase &c, std::ostream *os) {
    *os << c.name;
}

DueCheck::Record rec(const char *event, const char *year, const char *month, const char *day,
                     const char *ahead) {
    return {q(event), q(year), q(month), q(day), q(ahead)};
}

class DueCheckCase : public ::testing::TestWithParam<DueCase> {};

TEST_P(DueCheckCase, DueDaysLeftAndLine) {
    const DueCase &c = GetParam();
    const DueCheck::Outcome outcome = DueCheck::check(c.record, c.today);
    EXPECT_EQ(outcome.due, c.due);
    EXPECT_EQ(outcome.daysLeft, c.daysLeft);
    EXPECT_EQ(outcome.line.toStdString(), c.line.toStdString());
}

const QDate mar18(2005, 3, 18);

INSTANTIATE_TEST_SUITE_P(
    Reminders, DueCheckCase,
    ::testing::Values(
        DueCase{"EveryYearThreeDaysAhead", rec("开会", "每年", "3月", "21日", "5"), mar18, true, 3,
                q("距2005年3月21日开会还剩3天。\r\n")},
        DueCase{"OnTheDayItself", rec("开会", "每年", "3月", "21日", "5"), QDate(2005, 3, 21), true,
                0, q("距2005年3月21日开会还剩0天。\r\n")},
        DueCase{"DayAfterIsNotDue", rec("开会", "每年", "3月", "21日", "5"), QDate(2005, 3, 22),
                false, -1, QString()},
        DueCase{"FurtherAheadThanAsked", rec("开会", "每年", "3月", "21日", "5"),
                QDate(2005, 3, 15), false, 6, QString()},
        DueCase{"LastDayOfTheWindow", rec("开会", "每年", "3月", "21日", "5"), QDate(2005, 3, 16),
                true, 5, q("距2005年3月21日开会还剩5天。\r\n")},
        // The wildcard year is this year, never next year.
        DueCase{"ThirtiethOfDecemberDoesNotLookAtNextYear", rec("元旦", "每年", "1月", "1日", "5"),
                QDate(2005, 12, 30), false, -363, QString()},
        DueCase{"AllWildcardsDueEveryDay", rec("查库存", "每年", "每月", "每日", "0"),
                QDate(2024, 2, 29), true, 0, q("距2024年2月29日查库存还剩0天。\r\n")},
        DueCase{"ZeroDaysAheadOnTheDay", rec("体检", "2010年", "6月", "1日", "0"),
                QDate(2010, 6, 1), true, 0, q("距2010年6月1日体检还剩0天。\r\n")},
        DueCase{"ZeroDaysAheadDayBefore", rec("体检", "2010年", "6月", "1日", "0"),
                QDate(2010, 5, 31), false, 1, QString()},
        DueCase{"FixedYearAYearAhead", rec("换证", "2005年", "3月", "21日", "365"),
                QDate(2004, 3, 21), true, 365, q("距2005年3月21日换证还剩365天。\r\n")},
        DueCase{"FixedYearPassed", rec("换证", "2005年", "3月", "21日", "31"), QDate(2006, 3, 1),
                false, -345, QString()},
        DueCase{"EveryMonthTakesThisMonth", rec("月报", "每年", "每月", "25日", "7"),
                QDate(2005, 2, 20), true, 5, q("距2005年2月25日月报还剩5天。\r\n")},
        // Dates that do not exist are skipped, not moved to the next month.
        DueCase{"ThirtiethOfFebruaryIsNoDate", rec("x", "每年", "2月", "30日", "31"),
                QDate(2005, 2, 10), false, 0, QString()},
        DueCase{"ThirtyFirstOfAprilIsNoDate", rec("x", "每年", "4月", "31日", "31"),
                QDate(2005, 4, 10), false, 0, QString()},
        DueCase{"TwentyNinthOfFebruaryOnlyInLeapYears", rec("x", "每年", "2月", "29日", "5"),
                QDate(2023, 2, 27), false, 0, QString()},
        DueCase{"TwentyNinthOfFebruaryInALeapYear", rec("x", "每年", "2月", "29日", "5"),
                QDate(2024, 2, 27), true, 2, q("距2024年2月29日x还剩2天。\r\n")},
        DueCase{"EmptyFieldsAreNotDue", rec("", "", "", "", ""), mar18, false, 0, QString()},
        DueCase{"YearWithoutDigitsIsNoDate", rec("x", "明年", "3月", "21日", "5"), mar18, false, 0,
                QString()},
        DueCase{"FractionalMonthIsUnreadable", rec("x", "每年", "3.5月", "21日", "5"), mar18, false,
                0, QString()},
        DueCase{"MonthThirteenIsNoDate", rec("x", "每年", "13月", "1日", "400"), mar18, false, 0,
                QString()},
        DueCase{"DaysAheadNotANumberCountsAsZero", rec("x", "每年", "3月", "19日", "abc"), mar18,
                false, 1, QString()},
        DueCase{"DaysAheadNotANumberStillDueOnTheDay", rec("x", "每年", "3月", "18日", "abc"),
                mar18, true, 0, q("距2005年3月18日x还剩0天。\r\n")},
        // 几天前 is a number: 2.5 days ahead takes in two days left, not three.
        DueCase{"DaysAheadFractionTakesTheDaysBelowIt", rec("x", "每年", "3月", "20日", "2.5"),
                mar18, true, 2, q("距2005年3月20日x还剩2天。\r\n")},
        DueCase{"DaysAheadFractionStopsBelowTheNextDay", rec("x", "每年", "3月", "21日", "2.5"),
                mar18, false, 3, QString()},
        DueCase{"DaysAheadWithBlanks", rec("x", "每年", "3月", "25日", " 7 "), mar18, true, 7,
                q("距2005年3月25日x还剩7天。\r\n")},
        DueCase{"NegativeDaysAheadNeverDue", rec("x", "每年", "3月", "18日", "-1"), mar18, false, 0,
                QString()}),
    [](const ::testing::TestParamInfo<DueCase> &param) { return std::string(param.param.name); });

TEST(DueCheck, DueRecordsGiveOneLineEachInTableOrderAndTheCheckGoesOnPastBadRecords) {
    const QList<DueCheck::Record> records = {
        rec("开会", "每年", "3月", "21日", "5"), rec("x", "每年", "2月", "30日", "31"),
        rec("", "", "", "", ""), rec("过期", "每年", "3月", "1日", "5"),
        rec("查库存", "每年", "每月", "每日", "0")};
    const DueCheck::Result result = DueCheck::run(records, mar18);
    EXPECT_EQ(
        result.text.toStdString(),
        q("距2005年3月21日开会还剩3天。\r\n距2005年3月18日查库存还剩0天。\r\n").toStdString());
    ASSERT_EQ(result.outcomes.size(), 5);
    EXPECT_TRUE(result.outcomes[0].due);
    EXPECT_FALSE(result.outcomes[1].due);
    EXPECT_FALSE(result.outcomes[2].due);
    EXPECT_FALSE(result.outcomes[3].due);
    EXPECT_TRUE(result.outcomes[4].due);
}

TEST(DueCheck, NoRecordsGiveAnEmptyText) {
    EXPECT_TRUE(DueCheck::run({}, mar18).text.isEmpty());
}

TEST(DueCheck, ReadsTheReminderTableInTableOrder) {
    TempFolder folder;
    store::DataFiles files;
    QStringList errors;
    ASSERT_TRUE(store::DataFileSetup::prepare(folder.path(), &files, &errors))
        << errors.join('\n').toStdString();
    EXPECT_TRUE(DueCheck::readRecords(*files.adjust).isEmpty());

    {
        store::TableBinding binding(*files.adjust, store::schema::ReminderTable);
        for (const auto &r :
             {rec("乙", "每年", "3月", "21日", "5"), rec("甲", "2005年", "每月", "每日", ""),
              rec("丙", "每年", "2月", "30日", "31")}) {
            binding.addNew();
            ASSERT_TRUE(binding.setValue(0, r.event));
            ASSERT_TRUE(binding.setValue(1, r.year));
            ASSERT_TRUE(binding.setValue(2, r.month));
            ASSERT_TRUE(binding.setValue(3, r.day));
            ASSERT_TRUE(binding.setValue(4, r.daysAhead));
            ASSERT_TRUE(binding.update()) << binding.errorText().toStdString();
        }
    }

    const QList<DueCheck::Record> records = DueCheck::readRecords(*files.adjust);
    ASSERT_EQ(records.size(), 3);
    EXPECT_EQ(records[0].event, q("乙"));
    EXPECT_EQ(records[0].month, q("3月"));
    EXPECT_EQ(records[1].event, q("甲"));
    EXPECT_EQ(records[1].year, q("2005年"));
    EXPECT_EQ(records[1].daysAhead, QString());
    EXPECT_EQ(records[2].day, q("30日"));

    EXPECT_EQ(DueCheck::run(records, mar18).text.toStdString(),
              q("距2005年3月21日乙还剩3天。\r\n距2005年3月18日甲还剩0天。\r\n").toStdString());
}

TEST(DueCheck, AFileWithoutTheReminderTableGivesNoRecords) {
    TempFolder folder;
    store::DataFiles files;
    QStringList errors;
    ASSERT_TRUE(store::DataFileSetup::prepare(folder.path(), &files, &errors));
    ASSERT_TRUE(files.adjust->exec(QStringLiteral("DROP TABLE \"TellMeThings\"")));
    EXPECT_TRUE(DueCheck::readRecords(*files.adjust).isEmpty());
}

} // namespace
