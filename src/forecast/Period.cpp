#include "forecast/Period.h"

#include <QDate>

namespace mirelto::forecast {

namespace {

// Civil dates to day numbers and back without a QDate: the engine adds periods
// millions of times in a list. Julian day 2440588 is 1970-01-01.
constexpr int kEpochJulianDay = 2440588;

int daysFromCivil(int y, int m, int d) {
    y -= m <= 2 ? 1 : 0;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civilFromDays(int z, int *year, int *month, int *day) {
    z += 719468;
    const int era = (z >= 0 ? z : z - 146096) / 146097;
    const int doe = z - era * 146097;
    const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int mp = (5 * doy + 2) / 153;
    *day = doy - (153 * mp + 2) / 5 + 1;
    *month = mp < 10 ? mp + 3 : mp - 9;
    *year = yoe + era * 400 + (*month <= 2 ? 1 : 0);
}

int daysInMonth(int y, int m) {
    static constexpr int kLength[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : kLength[m - 1];
}

} // namespace

Day dayOf(int year, int month, int day) {
    return static_cast<Day>(daysFromCivil(year, month, day) + kEpochJulianDay);
}

namespace {

bool unitOf(const QString &text, Period::Unit *unit) {
    QString word = text.toLower();
    if (word.endsWith(u's'))
        word.chop(1);
    if (word == u"day")
        *unit = Period::Unit::Days;
    else if (word == u"week")
        *unit = Period::Unit::Weeks;
    else if (word == u"month")
        *unit = Period::Unit::Months;
    else if (word == u"year")
        *unit = Period::Unit::Years;
    else
        return false;
    return true;
}

} // namespace

bool Period::parse(const QString &text, Period *out) {
    *out = Period();
    const QStringList words = text.simplified().split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty())
        return true;
    Period result;
    int sign = 1;
    qsizetype i = 0;
    while (i < words.size()) {
        if (i > 0) {
            if (words[i] == u"+")
                sign = 1;
            else if (words[i] == u"-")
                sign = -1;
            else
                return false;
            ++i;
        }
        if (i + 1 >= words.size() || result.m_count == result.m_terms.size())
            return false;
        bool ok = false;
        const int count = words[i].toInt(&ok);
        if (!ok || count < 0 || count > 10000)
            return false;
        Term term;
        term.count = static_cast<std::int16_t>(sign * count);
        if (!unitOf(words[i + 1], &term.unit))
            return false;
        result.m_terms[result.m_count++] = term;
        i += 2;
    }
    *out = result;
    return true;
}

Period Period::minusDays(int days) const {
    Period result = *this;
    if (days == 0 || isEmpty())
        return result;
    if (result.m_count < result.m_terms.size()) {
        result.m_terms[result.m_count++] = Term{static_cast<std::int16_t>(-days), Unit::Days};
    } else {
        Term &last = result.m_terms[result.m_count - 1];
        last =
            Term{static_cast<std::int16_t>(last.count - days), Unit::Days}; // only days reach here
    }
    return result;
}

Day addMonths(Day from, int months, MonthEnd monthEnd) {
    int y = 0;
    int m = 0;
    int d = 0;
    civilFromDays(from - kEpochJulianDay, &y, &m, &d);
    const int index = y * 12 + (m - 1) + months;
    y = index / 12;
    m = index % 12 + 1;
    const int length = daysInMonth(y, m);
    if (d <= length)
        return dayOf(y, m, d);
    if (monthEnd == MonthEnd::ClampToLastDay)
        return dayOf(y, m, length);
    return dayOf(y, m, length) + 1;
}

Day Period::addTo(Day from, MonthEnd monthEnd) const {
    return addTerms(from, monthEnd, 0);
}

Day Period::addTo(const MonthsFrom &from) const {
    if (m_count == 0)
        return from.day();
    const Term &t = m_terms[0];
    if (t.unit == Unit::Months)
        return addTerms(from.plus(t.count), from.monthEnd(), 1);
    if (t.unit == Unit::Years)
        return addTerms(from.plus(12 * t.count), from.monthEnd(), 1);
    return addTerms(from.day(), from.monthEnd(), 0);
}

Day Period::addTerms(Day from, MonthEnd monthEnd, std::uint8_t first) const {
    Day day = from;
    for (std::uint8_t i = first; i < m_count; ++i) {
        const Term &t = m_terms[i];
        switch (t.unit) {
        case Unit::Days:
            day += t.count;
            break;
        case Unit::Weeks:
            day += 7 * t.count;
            break;
        case Unit::Months:
            day = addMonths(day, t.count, monthEnd);
            break;
        case Unit::Years:
            day = addMonths(day, 12 * t.count, monthEnd);
            break;
        }
    }
    return day;
}

void MonthsFrom::reset(Day from, MonthEnd monthEnd) {
    if (from == m_from && monthEnd == m_monthEnd)
        return; // the same child again: what was worked out holds
    m_from = from;
    m_monthEnd = monthEnd;
    m_days.fill(0);
}

Day MonthsFrom::plus(int months) const {
    if (months < 0 || months >= kKept)
        return addMonths(m_from, months, m_monthEnd);
    Day &kept = m_days[size_t(months)];
    if (kept == 0)
        kept = addMonths(m_from, months, m_monthEnd);
    return kept;
}

QString isoText(Day day) {
    return QDate::fromJulianDay(day).toString(Qt::ISODate);
}

Day parseIso(const QString &text) {
    const QDate date = QDate::fromString(text, Qt::ISODate);
    return date.isValid() ? static_cast<Day>(date.toJulianDay()) : 0;
}

Day parseCompact(const QString &text, Day fallback) {
    if (text.trimmed().isEmpty())
        return fallback;
    const QDate date = QDate::fromString(text.trimmed(), QStringLiteral("yyyyMMdd"));
    return date.isValid() ? static_cast<Day>(date.toJulianDay()) : 0;
}

} // namespace mirelto::forecast
