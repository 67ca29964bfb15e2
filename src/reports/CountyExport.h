#pragma once

#include "doses/SheetExport.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace mirelto::store {
class Database;
}

namespace mirelto::programme {
struct ProgrammeLinks;
}

// The dose records of a period in the fields a provincial platform takes:
// one line per dose with the child, the national vaccine code, the dose
// number, the maker, the batch and the code. The fields a card does not
// hold (the child's papers, the neighbourhood, the unit's codes) stay empty.
namespace mirelto::reports {

// 预防接种档案编号 … 地市, 19 fields.
QStringList countyHeader();
QList<doses::sheet::Column> countyColumns();

struct CountyRows {
    bool ok = false;
    QList<QStringList> rows;
    QString error;
};

// The records given from `from` to `to`, both included, by date given. The
// national code and the dose number are those the clinic linked its
// vaccine-table row to (or the link the row's name suggests); a row of no
// programme vaccine has no code and its place among its vaccine's rows.
CountyRows countyRows(store::Database &cards, const QStringList &vaccineNames,
                      const programme::ProgrammeLinks &links, QDate from, QDate to);

// 2026年12月1日至2026年12月31日接种信息上报
QString countyTitle(QDate from, QDate to);

} // namespace mirelto::reports
