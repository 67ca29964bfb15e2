#pragma once

#include <QDate>
#include <QList>
#include <QString>

namespace mirelto::store {

struct LunarDay {
    QDate solar;
    QString lunar; // "02-3-21"; a leap month as "01-闰4-3"
};

// Expands the compact table of lunar years (each year's New Year's day and its
// months with their lengths) into one entry per day, in date order.
QList<LunarDay> expandLunarYears(const QString &table, QString *error = nullptr);
// The table shipped with the program (lunar years 1950 to 2049).
QList<LunarDay> shippedLunarDays();

} // namespace mirelto::store
