#pragma once

// Why the program keeps its own lunar table (data/lunar_years_1950_2049.tsv)
// instead of asking ICU's Chinese calendar: ICU 72, the one Debian 12 ships,
// gives a different lunar date from this table on 269 days of 1950-2049, and
// the converter must show the dates the clinic's calendar shows. Keep the
// table; do not replace it by the library without comparing every day again.

#include <QDate>
#include <QList>
#include <QString>

namespace mirelto::text {

struct LunarDay {
    QDate solar;
    QString lunar; // "02-3-21"; a leap month as "01-闰4-3"
};

// Expands the compact table of lunar years (each year's New Year's day and its
// months with their lengths) into one entry per day, in date order.
QList<LunarDay> expandLunarYears(const QString &table, QString *error = nullptr);
// The table shipped with the program (lunar years 1950 to 2049).
QList<LunarDay> shippedLunarDays();

} // namespace mirelto::text
