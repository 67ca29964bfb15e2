#pragma once

#include "doses/SheetExport.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace mirelto::store {
class Database;
}

// The dose records of a period in the fields a provincial platform takes:
// one line per dose with the child, the national vaccine code, the dose
// number, the maker, the batch and the code. The fields a card does not
// hold (the child's papers, the neighbourhood, the unit's codes) stay empty.
namespace mirelto::reports {

// 预防接种档案编号 … 地市, 19 fields.
QStringList countyHeader();
QList<doses::sheet::Column> countyColumns();

// The national four-digit code of a vaccine dose of the clinic's vaccine
// table, by its name (乙肝2) and its place among that vaccine's doses;
// empty when none is known.
using VaccineCode = std::function<QString(const QString &vaccine, int dose)>;
// The codes of the national programme's products the clinic's usual
// vaccine names stand for (卡介苗 0101, 乙肝 0202, 脊灰 1–2 sIPV 0306 and 3–4
// bOPV 0311, 百白破 0402 …).
QString usualVaccineCode(const QString &vaccine, int dose);

struct CountyRows {
    bool ok = false;
    QList<QStringList> rows;
    QString error;
};

// The records given from `from` to `to`, both included, by date given.
CountyRows countyRows(store::Database &cards, const QStringList &vaccineNames, QDate from, QDate to,
                      const VaccineCode &code = usualVaccineCode);

// 2026年12月1日至2026年12月31日接种信息上报
QString countyTitle(QDate from, QDate to);

} // namespace mirelto::reports
