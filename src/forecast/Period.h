#pragma once

#include <QString>

#include <array>
#include <cstdint>

// Dates as day numbers and the periods of the schedule data ("6 weeks - 4 days").
namespace mirelto::forecast {

// A date as its Julian day number, so that comparing and subtracting are plain integers.
using Day = std::int32_t;

// The missing-date defaults: no minimum is 1900-01-01, no maximum 2999-12-31.
Day dayOf(int year, int month, int day);
inline const Day kNoMinDay = 2415021; // 1900-01-01
inline const Day kNoMaxDay = 2816787; // 2999-12-31

// What adding months or years does to a day the month lacks ("31 Feb").
enum class MonthEnd : std::uint8_t {
    FirstOfNextMonth, // 31 Jan + 1 month = 1 Mar
    ClampToLastDay,   // 31 Jan + 1 month = 28/29 Feb
};

// The days a whole number of months after one day (a child's birth), each
// worked out once: a schedule's ages are mostly months from birth, asked for
// again by every series and every dose of a child.
class MonthsFrom {
public:
    void reset(Day from, MonthEnd monthEnd);
    Day day() const { return m_from; }
    MonthEnd monthEnd() const { return m_monthEnd; }
    Day plus(int months) const;

private:
    static constexpr int kKept = 12 * 25; // months kept: a quarter of a century
    Day m_from = 0;
    MonthEnd m_monthEnd = MonthEnd::FirstOfNextMonth;
    mutable std::array<Day, kKept> m_days{}; // 0 until worked out
};

// A period of one or more terms, applied left to right: "3 months + 4 weeks" is
// (date + 3 months) + 28 days. An empty period means "not given" in the data.
class Period {
public:
    enum class Unit : std::uint8_t { Days, Weeks, Months, Years };
    struct Term {
        std::int16_t count = 0; // negative for "- 4 days"
        Unit unit = Unit::Days;
    };

    Period() = default;
    // Parses "N unit ([+-] N unit)*"; an empty or blank text gives an empty period.
    // Returns false (and leaves the period empty) on anything else.
    static bool parse(const QString &text, Period *out);

    bool isEmpty() const { return m_count == 0; }
    Day addTo(Day from, MonthEnd monthEnd) const;
    // The same from the day `from` counts months from, taking its months when
    // the period begins with months or years.
    Day addTo(const MonthsFrom &from) const;
    // Adds the period, or returns the fallback when the period is empty.
    Day addOr(Day from, MonthEnd monthEnd, Day fallback) const {
        return isEmpty() ? fallback : addTo(from, monthEnd);
    }
    // The same period less some days (for a grace period derived from a minimum).
    Period minusDays(int days) const;
    // The terms as parsed, for a window that states the period in words.
    int termCount() const { return m_count; }
    Term term(int i) const { return m_terms[static_cast<size_t>(i)]; }

private:
    Day addTerms(Day from, MonthEnd monthEnd, std::uint8_t first) const;

    std::array<Term, 4> m_terms{};
    std::uint8_t m_count = 0;
};

// Adds whole months to a day number under the month-end rule.
Day addMonths(Day from, int months, MonthEnd monthEnd);

// ISO text (YYYY-MM-DD) of a day number, and back; 0 when the text is no date.
QString isoText(Day day);
Day parseIso(const QString &text);
// The data's YYYYMMDD dates; an empty text gives the fallback, a bad one 0.
Day parseCompact(const QString &text, Day fallback);

} // namespace mirelto::forecast
