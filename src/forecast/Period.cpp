#include "forecast/Period.h"

#include <QDate>

namespace mirelto::forecast {

Day dayOf(int year, int month, int day) {
    return static_cast<Day>(QDate(year, month, day).toJulianDay());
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
    QDate::fromJulianDay(from).getDate(&y, &m, &d);
    int index = y * 12 + (m - 1) + months;
    y = index / 12;
    m = index % 12 + 1;
    const int length = QDate(y, m, 1).daysInMonth();
    if (d <= length)
        return dayOf(y, m, d);
    if (monthEnd == MonthEnd::ClampToLastDay)
        return dayOf(y, m, length);
    return dayOf(y, m, length) + 1;
}

Day Period::addTo(Day from, MonthEnd monthEnd) const {
    Day day = from;
    for (std::uint8_t i = 0; i < m_count; ++i) {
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
