#pragma once

#include "SheetExport.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace mirelto::store {
class Database;
class WorkPacer;
} // namespace mirelto::store

// How many doses of each vaccine were marked given in one month.
namespace mirelto::doses {

struct TallyLine {
    QString vaccine;
    qint64 doses = 0;
};

struct DoseTallyResult {
    bool ok = false;
    QString error;
    QList<TallyLine> lines; // every vaccine of the card table, in table order
    qint64 total = 0;
};

// Counts the doses whose mark is not empty and whose date lies in the month,
// first and last day included, in one pass over the card table (the pacer
// gets its ticks and may stop it, then !ok).
DoseTallyResult tallyDoses(store::Database &cards, int year, int month,
                           store::WorkPacer *pacer = nullptr);

QStringList tallyHeader();
// The header with the count a number in a spreadsheet.
QList<sheet::Column> tallyColumns();
// The lines as texts, the total last.
QList<QStringList> tallyRows(const DoseTallyResult &tally);
// "2005年3月接种统计"
QString tallyTitle(int year, int month);

} // namespace mirelto::doses
