#include "forecast/Period.h"

#include <gtest/gtest.h>

using namespace mirelto::forecast;

namespace {

Day iso(const char *text) {
    return parseIso(QString::fromLatin1(text));
}

struct AddCase {
    const char *from;
    const char *period;
    MonthEnd monthEnd;
    const char *expected;
};

const AddCase kAddCases[] = {
    // Terms apply left to right: months first, then the days.
    {"2025-11-10", "3 months + 4 weeks", MonthEnd::FirstOfNextMonth, "2026-03-10"},
    {"2025-11-10", "6 weeks - 4 days", MonthEnd::FirstOfNextMonth, "2025-12-18"},
    {"2025-11-10", "2 months", MonthEnd::FirstOfNextMonth, "2026-01-10"},
    // A day the month lacks: the 1st of the next month, or the month's last day.
    {"2025-01-31", "1 month", MonthEnd::FirstOfNextMonth, "2025-03-01"},
    {"2025-01-31", "1 month", MonthEnd::ClampToLastDay, "2025-02-28"},
    {"2024-01-31", "1 month", MonthEnd::ClampToLastDay, "2024-02-29"},
    {"2024-02-29", "1 year", MonthEnd::FirstOfNextMonth, "2025-03-01"},
    {"2024-02-29", "1 year", MonthEnd::ClampToLastDay, "2025-02-28"},
    {"2025-01-31", "5 months", MonthEnd::FirstOfNextMonth, "2025-07-01"},
    {"2025-01-31", "5 months", MonthEnd::ClampToLastDay, "2025-06-30"},
    // The month-end rule acts on each month term, before the days that follow.
    {"2025-01-31", "1 month - 4 days", MonthEnd::FirstOfNextMonth, "2025-02-25"},
    {"2025-01-31", "1 month - 4 days", MonthEnd::ClampToLastDay, "2025-02-24"},
    {"2025-03-31", "1 month + 1 month", MonthEnd::FirstOfNextMonth, "2025-06-01"},
    {"2025-03-31", "2 months", MonthEnd::FirstOfNextMonth, "2025-05-31"},
    {"2025-12-15", "18 months", MonthEnd::FirstOfNextMonth, "2027-06-15"},
    {"2025-11-10", "0 days", MonthEnd::FirstOfNextMonth, "2025-11-10"},
    {"2025-11-10", "1 Week", MonthEnd::FirstOfNextMonth, "2025-11-17"},
    // The same day under the other rule, then another day: nothing carried over.
    {"2025-01-31", "1 month", MonthEnd::FirstOfNextMonth, "2025-03-01"},
    {"2025-02-28", "1 month", MonthEnd::FirstOfNextMonth, "2025-03-28"},
};

} // namespace

TEST(PeriodTest, AddsTermsUnderBothMonthEndRules) {
    for (const AddCase &c : kAddCases) {
        SCOPED_TRACE(std::string(c.from) + " + " + c.period);
        Period p;
        ASSERT_TRUE(Period::parse(QString::fromLatin1(c.period), &p));
        EXPECT_EQ(isoText(p.addTo(iso(c.from), c.monthEnd)), QString::fromLatin1(c.expected));
    }
}

TEST(PeriodTest, RejectsTextThatIsNoPeriod) {
    for (const char *text :
         {"4", "weeks", "4 fortnights", "4 weeks +", "4 weeks * 2", "four weeks", "-4 days",
          "4 weeks 2 days", "1 day + 1 day + 1 day + 1 day + 1 day"}) {
        SCOPED_TRACE(text);
        Period p;
        EXPECT_FALSE(Period::parse(QString::fromLatin1(text), &p));
        EXPECT_TRUE(p.isEmpty());
    }
}

TEST(PeriodTest, BlankTextIsAnEmptyPeriodThatFallsBack) {
    Period p;
    ASSERT_TRUE(Period::parse(QStringLiteral("  "), &p));
    EXPECT_TRUE(p.isEmpty());
    EXPECT_EQ(p.addOr(iso("2025-01-01"), MonthEnd::FirstOfNextMonth, kNoMaxDay), kNoMaxDay);
}

TEST(PeriodTest, GraceComesOffAfterTheOtherTerms) {
    Period p;
    ASSERT_TRUE(Period::parse(QStringLiteral("1 month"), &p));
    // 31 Jan + 1 month moves to 1 Mar first; the grace then reaches back into February.
    EXPECT_EQ(isoText(p.minusDays(4).addTo(iso("2025-01-31"), MonthEnd::FirstOfNextMonth)),
              QStringLiteral("2025-02-25"));
    EXPECT_EQ(p.minusDays(0).addTo(iso("2025-01-31"), MonthEnd::FirstOfNextMonth),
              iso("2025-03-01"));
}

// The months kept from one day answer as the period added to that day, the
// second time too, and a new day or month-end rule forgets them: a kept day of
// another child would move every age.
TEST(PeriodTest, MonthsKeptFromADayAnswerAsTheSum) {
    MonthsFrom from;
    for (int pass = 0; pass < 2; ++pass)
        for (const AddCase &c : kAddCases) {
            SCOPED_TRACE(std::string(c.from) + " + " + c.period);
            Period p;
            ASSERT_TRUE(Period::parse(QString::fromLatin1(c.period), &p));
            from.reset(iso(c.from), c.monthEnd);
            EXPECT_EQ(isoText(p.addTo(from)), QString::fromLatin1(c.expected));
            EXPECT_EQ(isoText(p.addTo(from)), QString::fromLatin1(c.expected));
        }
}

TEST(PeriodTest, MonthsFromADayBeyondTheKeptOnesStillAdd) {
    MonthsFrom from;
    from.reset(iso("2025-01-31"), MonthEnd::ClampToLastDay);
    for (const char *text : {"30 years", "400 months", "299 months", "300 months + 2 days"}) {
        SCOPED_TRACE(text);
        Period p;
        ASSERT_TRUE(Period::parse(QString::fromLatin1(text), &p));
        EXPECT_EQ(p.addTo(from), p.addTo(iso("2025-01-31"), MonthEnd::ClampToLastDay));
    }
}
