/*
 * Checks the schedule's due-date rules with table-driven cases: DateOut over whole vaccine tables,
 * xDate for single rows, addInterval for interval words, moveToDay for specific-day words, and
 * findReferenceLoop with referenceLoopMessage for rows whose references form a loop. makeInputs
 * builds every case into a ScheduleInputs, so rows, given dates, the clinic-wide day choice and
 * the birth and card dates reach each function in the same form. The whole-table cases also
 * cross-check DateOut against xDate. moveToDay is compared day by day with stepUntil, a plain
 * stepwise search written here.
 */
#include "schedule/DueDates.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <vector>

using namespace mirelto::schedule;

namespace {

// Builds a QString from UTF-8 text, the encoding of the Chinese literals in this file.
QString u(const char *text) {
    return QString::fromUtf8(text);
}

// One table row as the cases write it, in the field order that makeInputs appends: name,
// reference, interval word and specific-day word.
struct Row {
    const char *name;
    const char *reference;
    const char *interval;
    const char *day;
};

// Assembles a ScheduleInputs from case data. The given list may be shorter than the rows. An
// invalid QDate at a position becomes std::nullopt, which lets a case mark a row as having no
// given date while a later row has one.
ScheduleInputs makeInputs(const std::vector<Row> &rows, QDate born, QDate card,
                          const char *dayChoice = "", const std::vector<QDate> &given = {}) {
    ScheduleInputs inputs;
    for (const Row &row : rows)
        inputs.rows.append({u(row.name), u(row.reference), u(row.interval), u(row.day)});
    for (const QDate &date : given)
        inputs.given.append(date.isValid() ? std::optional<QDate>(date) : std::nullopt);
    // Passed through unchanged, even when blank; the cases show that a single space leaves each
    // row's own day word in force.
    inputs.dayChoice = u(dayChoice);
    inputs.bornDate = born;
    inputs.cardDate = card;
    return inputs;
}

// ---------------------------------------------------------------------------
// The rule for whole tables: every row's date, by row, in table order.

struct DueCase {
    // Case description, printed by PrintTo so that a failure names its case.
    const char *what;
    std::vector<Row> rows;
    // Birth date that 出生时 counts from.
    QDate born;
    // Floor date: the cases show computed dates that fall below it being raised to it.
    QDate card;
    // Clinic-wide day word; the cases show it replacing each row's own day word, 无 included, but
    // never moving a given date.
    const char *dayChoice;
    std::vector<QDate> given; // by row; an invalid date means none
    std::vector<QDate> due;   // by row, table order
};

// gtest calls this to print a parameter; without it the struct would be dumped as raw bytes.
void PrintTo(const DueCase &c, std::ostream *os) {
    *os << c.what;
}

class DueDates : public ::testing::TestWithParam<DueCase> {};

// Checks both the ordered schedule and each row's own date, since a wrong date can still sort into
// a plausible order.
TEST_P(DueDates, EveryRowFallsOnItsDay) {
    const DueCase &c = GetParam();
    const ScheduleInputs inputs = makeInputs(c.rows, c.born, c.card, c.dayChoice, c.given);
    // References see the referenced row's final date. In the day-of-month case, A is raised to the
    // card date 2005-03-20 and moved to 2005-04-01. B counts its month from that moved date and
    // gets 2005-05-01.
    const ScheduleResult result = DateOut(inputs);
    // Stops here if DateOut refused the inputs, printing its message.
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    // Exactly one entry per row: no row is dropped or merged, not even one with an empty name.
    ASSERT_EQ(result.entries.size(), qsizetype(c.rows.size()));

    // The expected schedule: the rows' dates, sorted with equal dates in table order.
    QList<ScheduleEntry> expected;
    // Pairs each row's name with its due date by index, so due must hold exactly one date per row.
    for (size_t i = 0; i < c.rows.size(); ++i)
        expected.append({u(c.rows[i].name), c.due[i]});
    // std::stable_sort keeps rows with equal dates in table order, which is the order DateOut must
    // give. An unstable sort could swap them and fail on correct output.
    std::stable_sort(
        expected.begin(), expected.end(),
        [](const ScheduleEntry &a, const ScheduleEntry &b) { return a.date < b.date; });
    // Compares place by place, so both the order and each date must match.
    for (qsizetype i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(result.entries[i].name, expected[i].name) << "place " << i;
        EXPECT_EQ(result.entries[i].date, expected[i].date) << "place " << i;
    }

    // xDate on a row's own fields gives the same date where nothing was given.
    for (size_t i = 0; i < c.rows.size(); ++i) {
        // Skips a row that has a given date. DateOut keeps that date as given, while xDate is
        // passed only the row's fields. Positions past the end of the given list count as having
        // none.
        if (i < c.given.size() && c.given[i].isValid())
            continue;
        const VaccineRow &row = inputs.rows[qsizetype(i)];
        // xDate resolves the reference against the same inputs. In the given-date reference case,
        // B must give 2005-04-15, so the referenced row's given date is used.
        const auto single = xDate(inputs, row.reference, row.interval, row.day);
        ASSERT_TRUE(single.has_value());
        // In the long-chain case each step counts from the previous row's date. 2004-01-31 plus a
        // month is 2004-02-29, then 03-29 and 04-29, not the 04-30 that three months from birth
        // would give.
        EXPECT_EQ(*single, c.due[i]) << "xDate of row " << i;
    }
}

// An invalid QDate, used in given lists to leave a row without a given date.
const QDate none;

// First case, traced: birth 2005-01-31 plus 零个月 stays 2005-01-31, below the card date 2005-02-01,
// so A is raised to the card date. B adds 一个月 to the birth date; February has no 31st, so B lands
// on 2005-02-28. In the weekday case, 2005-02-28 is a Monday and moves forward to Wednesday
// 2005-03-02. A reference naming no row gives the card date without adding its interval, though a
// day word still moves it: 2005-01-12 to Friday 2005-01-14.
INSTANTIATE_TEST_SUITE_P(
    Rule, DueDates,
    ::testing::Values(
        DueCase{"card-date floor and month end",
                {{"A", "出生时", "零个月", "无"}, {"B", "出生时", "一个月", "无"}},
                QDate(2005, 1, 31),
                QDate(2005, 2, 1),
                "",
                {},
                {QDate(2005, 2, 1), QDate(2005, 2, 28)}},
        DueCase{"29 February: a year and a half in two steps, a year",
                {{"A", "出生时", "一岁半", "无"}, {"B", "出生时", "十二个月", "无"}},
                QDate(2004, 2, 29),
                QDate(2004, 3, 1),
                "",
                {},
                {QDate(2005, 8, 28), QDate(2005, 2, 28)}},
        DueCase{"weekday word moves Monday to Wednesday; a Wednesday stays",
                {{"A", "出生时", "一个月", "星期三"}},
                QDate(2005, 1, 28),
                QDate(2005, 2, 1),
                "",
                {},
                {QDate(2005, 3, 2)}},
        DueCase{"already on the weekday",
                {{"A", "出生时", "一个月", "星期三"}},
                QDate(2005, 2, 2),
                QDate(2005, 2, 2),
                "",
                {},
                {QDate(2005, 3, 2)}},
        DueCase{"reference without a given date",
                {{"A", "出生时", "零个月", "无"}, {"B", "A", "一个月", "无"}},
                QDate(2004, 12, 1),
                QDate(2005, 3, 20),
                "",
                {},
                {QDate(2005, 3, 20), QDate(2005, 4, 20)}},
        DueCase{"reference counts from the given date",
                {{"A", "出生时", "零个月", "无"}, {"B", "A", "一个月", "无"}},
                QDate(2004, 12, 1),
                QDate(2005, 3, 20),
                "",
                {QDate(2005, 3, 15)},
                {QDate(2005, 3, 15), QDate(2005, 4, 15)}},
        DueCase{"given date before the card date: not raised as base, the result is",
                {{"A", "出生时", "零个月", "无"}, {"B", "A", "一个月", "无"}},
                QDate(2004, 12, 1),
                QDate(2005, 3, 20),
                "",
                {QDate(2005, 1, 1)},
                {QDate(2005, 1, 1), QDate(2005, 3, 20)}},
        DueCase{"given date of the later row leaves the base row alone",
                {{"A", "出生时", "零个月", "无"}, {"B", "A", "一个月", "无"}},
                QDate(2004, 12, 1),
                QDate(2005, 3, 20),
                "",
                {none, QDate(2005, 3, 21)},
                {QDate(2005, 3, 20), QDate(2005, 3, 21)}},
        DueCase{"day-of-month words through a reference",
                {{"A", "出生时", "零个月", "1日"}, {"B", "A", "一个月", "1日"}},
                QDate(2004, 12, 1),
                QDate(2005, 3, 20),
                "",
                {},
                {QDate(2005, 4, 1), QDate(2005, 5, 1)}},
        DueCase{"clinic-wide day choice also moves the base row",
                {{"A", "出生时", "零个月", "1日"}, {"B", "A", "一个月", "1日"}},
                QDate(2004, 12, 1),
                QDate(2005, 3, 20),
                "星期五",
                {},
                {QDate(2005, 3, 25), QDate(2005, 4, 29)}},
        DueCase{"clinic-wide day-of-month choice overrides 无",
                {{"A", "出生时", "二个月", "无"}},
                QDate(2005, 1, 10),
                QDate(2005, 1, 12),
                "15日",
                {},
                {QDate(2005, 3, 15)}},
        DueCase{"a blank day choice leaves the row's word in force",
                {{"A", "出生时", "二个月", "15日"}},
                QDate(2005, 1, 10),
                QDate(2005, 1, 12),
                " ",
                {},
                {QDate(2005, 3, 15)}},
        DueCase{"a reference to no row gives the card date",
                {{"A", "乙肝9", "二岁", "无"}},
                QDate(2005, 1, 10),
                QDate(2005, 1, 12),
                "",
                {},
                {QDate(2005, 1, 12)}},
        DueCase{"the card date of a reference to no row is still moved",
                {{"A", "乙肝9", "二岁", "星期五"}},
                QDate(2005, 1, 10),
                QDate(2005, 1, 12),
                "",
                {},
                {QDate(2005, 1, 14)}},
        DueCase{"trailing blank: interval adds nothing, day word moves nothing, "
                "reference names no row",
                {{"A", "出生时", "一个月 ", "无"},
                 {"B", "出生时", "一个月", "星期五 "},
                 {"C", "出生时 ", "一个月", "无"},
                 {"D", "A ", "一个月", "无"}},
                QDate(2005, 3, 1),
                QDate(2005, 3, 1),
                "",
                {},
                {QDate(2005, 3, 1), QDate(2005, 4, 1), QDate(2005, 3, 1), QDate(2005, 3, 1)}},
        DueCase{"empty fields: no reference, no interval, no day word",
                {{"", "出生时", "三个月", "无"},
                 {"A", "", "一个月", "无"},
                 {"B", "出生时", "", "无"},
                 {"C", "出生时", "一个月", ""}},
                QDate(2005, 1, 10),
                QDate(2005, 1, 12),
                "",
                {},
                {QDate(2005, 4, 10), QDate(2005, 1, 12), QDate(2005, 1, 12), QDate(2005, 2, 10)}},
        DueCase{"a reference finds the first of two rows of the same name and its given date",
                {{"A", "出生时", "零个月", "无"},
                 {"B", "A", "一个月", "无"},
                 {"A", "出生时", "三个月", "无"}},
                QDate(2005, 1, 10),
                QDate(2005, 1, 12),
                "",
                {QDate(2005, 2, 1), none, none},
                {QDate(2005, 2, 1), QDate(2005, 3, 1), QDate(2005, 4, 10)}},
        DueCase{"a long chain counts step by step",
                {{"A", "出生时", "一个月", "无"},
                 {"B", "A", "一个月", "无"},
                 {"C", "B", "一个月", "无"},
                 {"D", "C", "十二个月", "无"}},
                QDate(2004, 1, 31),
                QDate(2004, 2, 1),
                "",
                {},
                {QDate(2004, 2, 29), QDate(2004, 3, 29), QDate(2004, 4, 29), QDate(2005, 4, 29)}},
        DueCase{"rows referring forwards in the table",
                {{"B", "A", "一个月", "无"}, {"A", "出生时", "二个月", "无"}},
                QDate(2005, 1, 10),
                QDate(2005, 1, 12),
                "",
                {},
                {QDate(2005, 4, 10), QDate(2005, 3, 10)}},
        DueCase{"a loop broken by a given date is computed",
                {{"A", "B", "一个月", "无"}, {"B", "A", "一个月", "无"}},
                QDate(2005, 1, 10),
                QDate(2005, 1, 12),
                "",
                {none, QDate(2005, 2, 1)},
                {QDate(2005, 3, 1), QDate(2005, 2, 1)}}),
    [](const ::testing::TestParamInfo<DueCase> &param) {
        // Names cases by index, because gtest test names allow only letters, digits and
        // underscores, and the descriptions hold spaces and Chinese.
        return "case" + std::to_string(param.index);
    });

// ---------------------------------------------------------------------------
// Interval words on the calendar.

struct IntervalCase {
    // Start date passed to addInterval.
    QDate from;
    // Interval word as the editor stores it.
    const char *word;
    // Expected result after adding the word.
    QDate to;
};

// Prints the start date and word so a failing case is identifiable.
void PrintTo(const IntervalCase &c, std::ostream *os) {
    *os << c.from.toString(Qt::ISODate).toStdString() << " + " << c.word;
}

class Intervals : public ::testing::TestWithParam<IntervalCase> {};

TEST_P(Intervals, AddOnTheCalendar) {
    // addInterval is checked alone, without the card-date floor or any day word.
    EXPECT_EQ(addInterval(GetParam().from, u(GetParam().word)), GetParam().to);
}

// Month words clamp to the month's end: 2005-03-31 plus 三个月 is 2005-06-30. 一岁半 from 2004-02-29
// gives 2005-08-28, as if a year were added first and then six months, while 四岁 from the same day
// keeps 2008-02-29. A leading blank, digits, or a word outside the list such as 十三个月 leaves the
// date unchanged.
INSTANTIATE_TEST_SUITE_P(
    Rule, Intervals,
    ::testing::Values(IntervalCase{QDate(2005, 1, 31), "一个月", QDate(2005, 2, 28)},
                      IntervalCase{QDate(2004, 1, 31), "一个月", QDate(2004, 2, 29)},
                      IntervalCase{QDate(2005, 3, 31), "三个月", QDate(2005, 6, 30)},
                      IntervalCase{QDate(2004, 8, 31), "六个月", QDate(2005, 2, 28)},
                      IntervalCase{QDate(2005, 11, 15), "十一个月", QDate(2006, 10, 15)},
                      IntervalCase{QDate(2004, 2, 29), "十二个月", QDate(2005, 2, 28)},
                      IntervalCase{QDate(2004, 2, 29), "一岁半", QDate(2005, 8, 28)},
                      IntervalCase{QDate(2004, 8, 31), "一岁半", QDate(2006, 2, 28)},
                      IntervalCase{QDate(2004, 2, 29), "四岁", QDate(2008, 2, 29)},
                      IntervalCase{QDate(2005, 3, 21), "七岁", QDate(2012, 3, 21)},
                      IntervalCase{QDate(2005, 3, 21), "零个月", QDate(2005, 3, 21)},
                      IntervalCase{QDate(2005, 3, 21), "", QDate(2005, 3, 21)},
                      IntervalCase{QDate(2005, 3, 21), " 一个月", QDate(2005, 3, 21)},
                      IntervalCase{QDate(2005, 3, 21), "十三个月", QDate(2005, 3, 21)},
                      IntervalCase{QDate(2005, 3, 21), "2个月", QDate(2005, 3, 21)}));

// Pairs each editor interval word with its month count by position, so the list's order and its
// size of 20 are part of the check. A word added or moved would shift every later pairing.
TEST(Rule, EveryIntervalWordOfTheEditorAddsItsOffset) {
    const QStringList words = intervalWords();
    ASSERT_EQ(words.size(), 20);
    // Month offsets matched to intervalWords() by index.
    const int months[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 18, 24, 36, 48, 60, 72, 84};
    // The 15th exists in every month, so no offset meets a month-end clamp and from.addMonths
    // gives the exact expected date.
    const QDate from(2005, 3, 15);
    for (int i = 0; i < words.size(); ++i)
        EXPECT_EQ(addInterval(from, words.at(i)), from.addMonths(months[i])) << i;
}

// ---------------------------------------------------------------------------
// Specific-day words.

struct DayCase {
    // Start date passed to moveToDay.
    QDate from;
    // Specific-day word as the editor stores it.
    const char *word;
    // Expected date after the move.
    QDate to;
};

// Prints the start date and target word for a failing case.
void PrintTo(const DayCase &c, std::ostream *os) {
    *os << c.from.toString(Qt::ISODate).toStdString() << " to " << c.word;
}

class FixedDays : public ::testing::TestWithParam<DayCase> {};

TEST_P(FixedDays, MoveForwardToTheWord) {
    // moveToDay only moves forward, or stays on a date that already matches the word.
    EXPECT_EQ(moveToDay(GetParam().from, u(GetParam().word)), GetParam().to);
}

// 29日 and 30日 starting in February aim at the 28th. 2004-02-10 goes to 2004-02-28 even in a leap
// year, and 2004-02-29, already past the 28th, goes on to 2004-03-28. From January, 2005-01-30
// with 29日 skips February, which has no 29th in 2005, and reaches 2005-03-29. 31日, 01日, 星期日 and a
// word with a trailing blank leave the date alone.
INSTANTIATE_TEST_SUITE_P(Rule, FixedDays,
                         ::testing::Values(DayCase{QDate(2005, 2, 10), "29日", QDate(2005, 2, 28)},
                                           DayCase{QDate(2005, 2, 10), "30日", QDate(2005, 2, 28)},
                                           DayCase{QDate(2004, 2, 10), "29日", QDate(2004, 2, 28)},
                                           DayCase{QDate(2004, 2, 29), "29日", QDate(2004, 3, 28)},
                                           DayCase{QDate(2004, 2, 29), "30日", QDate(2004, 3, 28)},
                                           DayCase{QDate(2005, 1, 30), "29日", QDate(2005, 3, 29)},
                                           DayCase{QDate(2004, 1, 30), "29日", QDate(2004, 2, 29)},
                                           DayCase{QDate(2005, 1, 31), "30日", QDate(2005, 3, 30)},
                                           DayCase{QDate(2005, 3, 30), "30日", QDate(2005, 3, 30)},
                                           DayCase{QDate(2005, 3, 31), "30日", QDate(2005, 4, 30)},
                                           DayCase{QDate(2005, 3, 1), "1日", QDate(2005, 3, 1)},
                                           DayCase{QDate(2005, 3, 2), "1日", QDate(2005, 4, 1)},
                                           DayCase{QDate(2004, 12, 31), "1日", QDate(2005, 1, 1)},
                                           DayCase{QDate(2005, 2, 1), "28日", QDate(2005, 2, 28)},
                                           DayCase{QDate(2005, 2, 28), "星期三", QDate(2005, 3, 2)},
                                           DayCase{QDate(2005, 3, 2), "星期三", QDate(2005, 3, 2)},
                                           DayCase{QDate(2005, 3, 2), "星期二", QDate(2005, 3, 8)},
                                           DayCase{QDate(2005, 3, 2), "星期天", QDate(2005, 3, 6)},
                                           DayCase{QDate(2005, 3, 6), "星期一", QDate(2005, 3, 7)},
                                           DayCase{QDate(2005, 3, 2), "无", QDate(2005, 3, 2)},
                                           DayCase{QDate(2005, 3, 2), "", QDate(2005, 3, 2)},
                                           DayCase{QDate(2005, 3, 2), "星期日", QDate(2005, 3, 2)},
                                           DayCase{QDate(2005, 3, 2), "31日", QDate(2005, 3, 2)},
                                           DayCase{QDate(2005, 3, 2), "01日", QDate(2005, 3, 2)},
                                           DayCase{QDate(2005, 3, 2), "1日 ", QDate(2005, 3, 2)}));

// The rule as written: step one day at a time from the date until it meets the
// word, with 29日/30日 aiming at the 28th when the starting date is in February.
QDate stepUntil(QDate date, const QString &word) {
    // Weekday words in Qt's dayOfWeek order, Monday first, so index plus one is Qt's day number,
    // Monday 1 through Sunday 7.
    static const QStringList weekdays = {u("星期一"), u("星期二"), u("星期三"), u("星期四"),
                                         u("星期五"), u("星期六"), u("星期天")};
    // Only these seven spellings move by weekday; any other word falls through.
    if (const auto weekday = weekdays.indexOf(word); weekday >= 0) {
        // A date already on the weekday is returned unchanged; otherwise it steps at most six
        // days.
        while (date.dayOfWeek() != weekday + 1)
            date = date.addDays(1);
        return date;
    }
    // Only 1日 through 30日 are day-of-month words here; anything else, 31日 included, reaches the
    // final return unchanged.
    for (int day = 1; day <= 30; ++day) {
        if (word == QStringLiteral("%1日").arg(day)) {
            // The target is fixed from the starting month. From 2004-02-29 with 29日 the target is
            // 28, so the loop walks out of February to 2004-03-28.
            const int target = (day >= 29 && date.month() == 2) ? 28 : day;
            // Ends because a target of 29 or 30 is never set in February, so at worst one February
            // is walked through.
            while (date.day() != target)
                date = date.addDays(1);
            return date;
        }
    }
    return date;
}

// Compares moveToDay with stepUntil for every specific-day word on each day from 2003 to 2006. The
// range takes in the leap February of 2004 and every month end. ASSERT stops at the first
// disagreement instead of reporting thousands.
TEST(Rule, FixedDayAgreesWithStepwiseSearchOverFourYears) {
    const QStringList words = specificDayWords();
    // The editor's specific-day word list must hold 38 words; a change in size fails here before
    // any comparison.
    ASSERT_EQ(words.size(), 38);
    for (QDate date(2003, 1, 1); date <= QDate(2006, 12, 31); date = date.addDays(1)) {
        for (const QString &word : words) {
            const QDate moved = moveToDay(date, word);
            ASSERT_EQ(moved, stepUntil(date, word))
                << date.toString(Qt::ISODate).toStdString() << " " << word.toStdString();
        }
    }
}

// ---------------------------------------------------------------------------
// The schedule: order, given dates, empty table.

TEST(Schedule, SortsByDateKeepingTableOrderForEqualDates) {
    // Dates: Z, X and V add two months to 2005-01-10, all giving 2005-03-10. Y stays at birth and
    // is raised to the card date 2005-01-12. W lands on 2005-02-10. The three equal dates keep
    // table order Z, X, V.
    const ScheduleInputs inputs = makeInputs({{"Z", "出生时", "二个月", "无"},
                                              {"Y", "出生时", "零个月", "无"},
                                              {"X", "出生时", "二个月", "无"},
                                              {"W", "出生时", "一个月", "无"},
                                              {"V", "出生时", "二个月", "无"},
                                              {"U", "出生时", "六个月", "无"}},
                                             QDate(2005, 1, 10), QDate(2005, 1, 12), "",
                                             {none, none, none, none, none, QDate(2005, 1, 2)});
    const ScheduleResult result = DateOut(inputs);
    ASSERT_TRUE(result.ok);
    QStringList names;
    for (const ScheduleEntry &entry : result.entries)
        names << entry.name;
    // U's given date lies before the card date and is kept as given, first.
    EXPECT_EQ(names, QStringList({"U", "Y", "W", "Z", "X", "V"}));
    EXPECT_EQ(result.entries.first().date, QDate(2005, 1, 2));
    EXPECT_EQ(result.entries.last().date, QDate(2005, 3, 10));
}

TEST(Schedule, GivenDateIsNeitherRaisedNorMoved) {
    // The given date 2005-01-11 lies before the card date 2005-03-20. Neither the row's 星期五 nor
    // the clinic-wide 1日 moves it, so a given date escapes both the floor and every day word.
    const ScheduleInputs inputs =
        makeInputs({{"A", "出生时", "零个月", "星期五"}}, QDate(2005, 1, 10), QDate(2005, 3, 20),
                   "1日", {QDate(2005, 1, 11)});
    const ScheduleResult result = DateOut(inputs);
    ASSERT_TRUE(result.ok);
    ASSERT_EQ(result.entries.size(), 1);
    EXPECT_EQ(result.entries.first().date, QDate(2005, 1, 11));
}

TEST(Schedule, EmptyTableGivesAnEmptySchedule) {
    // An empty table is not an error: ok stays true with no entries.
    const ScheduleResult result = DateOut(makeInputs({}, QDate(2005, 1, 10), QDate(2005, 1, 12)));
    EXPECT_TRUE(result.ok);
    EXPECT_TRUE(result.entries.isEmpty());
    // findReferenceLoop over no rows finds no loop.
    EXPECT_TRUE(findReferenceLoop({}).isEmpty());
}

TEST(Schedule, InvalidDatesAreRefusedWithAMessage) {
    // An invalid birth date makes DateOut refuse, with ok false and a non-empty message. An
    // invalid card date makes xDate return no value.
    const ScheduleResult result =
        DateOut(makeInputs({{"A", "出生时", "零个月", "无"}}, QDate(), QDate(2005, 1, 12)));
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.isEmpty());
    EXPECT_FALSE(
        xDate(makeInputs({}, QDate(2005, 1, 10), QDate()), u("出生时"), u("零个月"), u("无"))
            .has_value());
}

// ---------------------------------------------------------------------------
// Reference loops.

struct LoopCase {
    // Description printed by PrintTo.
    const char *what;
    std::vector<Row> rows;
    // Names of the loop's rows in reference order, starting where the search reports it, without
    // the closing repeat.
    QStringList loop;
};

void PrintTo(const LoopCase &c, std::ostream *os) {
    *os << c.what;
}

class Loops : public ::testing::TestWithParam<LoopCase> {};

// Checks each loop three ways: findReferenceLoop, DateOut's refusal (no entries, the loop and the
// message), and xDate counting from a row in the loop.
TEST_P(Loops, AreRefusedNamingTheirVaccines) {
    const LoopCase &c = GetParam();
    const ScheduleInputs inputs = makeInputs(c.rows, QDate(2005, 1, 10), QDate(2005, 1, 12));
    EXPECT_EQ(findReferenceLoop(inputs.rows), c.loop);

    const ScheduleResult result = DateOut(inputs);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.entries.isEmpty());
    EXPECT_EQ(result.loop, c.loop);
    // The message repeats the first name at the end to close the circle; the self-loop {B} reads B
    // → B.
    QStringList path = c.loop;
    path << c.loop.first();
    EXPECT_EQ(result.error, u("疫苗的参照时间形成了循环：") + path.join(u(" → ")) +
                                u("，无法计算接种日期。请在初始设置中修改。"));

    // xDate counting from a row of the loop finds it too instead of running on.
    EXPECT_FALSE(xDate(inputs, c.loop.first(), u("一个月"), u("无")).has_value());
}

// In the third case D points into the loop and E stands apart. The reported loop holds only A, B
// and C, starting at A, so a row leading into a loop is not part of it.
INSTANTIATE_TEST_SUITE_P(
    Rule, Loops,
    ::testing::Values(LoopCase{"a row naming itself",
                               {{"A", "出生时", "零个月", "无"}, {"B", "B", "一个月", "无"}},
                               {"B"}},
                      LoopCase{"two rows naming each other",
                               {{"A", "B", "一个月", "无"}, {"B", "A", "一个月", "无"}},
                               {"A", "B"}},
                      LoopCase{"a longer loop reached from a row outside it",
                               {{"D", "A", "一个月", "无"},
                                {"E", "出生时", "一个月", "无"},
                                {"A", "B", "一个月", "无"},
                                {"B", "C", "一个月", "无"},
                                {"C", "A", "二岁", "星期一"}},
                               {"A", "B", "C"}}),
    [](const ::testing::TestParamInfo<LoopCase> &param) {
        return "case" + std::to_string(param.index);
    });

TEST(Loops, MessageForTheExampleLoop) {
    // referenceLoopMessage alone, with the loop {A, B} closed back to A.
    EXPECT_EQ(referenceLoopMessage({u("A"), u("B")}),
              u("疫苗的参照时间形成了循环：A → B → A，无法计算接种日期。请在初始设置中修改。"));
}

TEST(Loops, TableWithoutLoopHasNone) {
    // Two rows sharing a reference (B and D on A), a chain A to B to C, and a reference to a name
    // no row has: none of these is a loop.
    const ScheduleInputs inputs = makeInputs({{"A", "出生时", "零个月", "无"},
                                              {"B", "A", "一个月", "无"},
                                              {"C", "B", "一个月", "无"},
                                              {"D", "A", "一个月", "无"},
                                              {"E", "缺", "一个月", "无"}},
                                             QDate(2005, 1, 10), QDate(2005, 1, 12));
    EXPECT_TRUE(findReferenceLoop(inputs.rows).isEmpty());
}

} // namespace
