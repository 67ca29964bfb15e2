#pragma once

#include "doses/SheetExport.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>

namespace mirelto::store {
class Database;
class WorkPacer;
} // namespace mirelto::store

// The doses given in each month of a year, per vaccine dose (a column of the
// card table: 乙肝1, 乙肝2 …). A dose is one child, one vaccine dose and one
// day, whether the dose records (接种记录) hold it, the card's marked date, or
// both: recording a dose also marks the card, and the two are one dose.
namespace mirelto::reports {

struct MonthlyLine {
    QString vaccine;
    std::array<qint64, 12> months{};
    qint64 total() const;
};

struct MonthlyDoses {
    bool ok = false;
    QString error;
    int year = 0;
    // Every vaccine of the card table in table order, then any vaccine that
    // only the dose records name.
    QList<MonthlyLine> lines;
    std::array<qint64, 12> monthTotals() const;
    qint64 total() const;
};

// One pass over the cards and one read of the year's dose records. The
// pacer gets its ticks and may stop the pass (then !ok).
MonthlyDoses countMonthlyDoses(store::Database &cards, int year, store::WorkPacer *pacer = nullptr);

// 疫苗, 1月 … 12月, 合计; the counts numbers in a spreadsheet.
QList<doses::sheet::Column> monthlyColumns();
// One row per vaccine, then 合计.
QList<QStringList> monthlyRows(const MonthlyDoses &doses);
// "2026年各月接种剂次"
QString monthlyTitle(int year);

} // namespace mirelto::reports
