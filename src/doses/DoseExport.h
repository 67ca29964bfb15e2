#pragma once

#include "SheetExport.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace mirelto::store {
class Database;
}

// The dose records of a range of days as the county platform takes them:
// one line per dose with the child, the vaccine and its dose number, the
// batch and the code.
namespace mirelto::doses {

// 编号, 姓名, 性别, 出生日期, 疫苗, 剂次, 接种日期, 生产企业, 批号, 有效期, 追溯码, 接种人,
// and 例外原因 last for a clinic that follows the national programme (only
// there is a dose given against it); other clinics' files keep their columns.
QStringList doseExportHeader(bool withException = false);
// The same columns with what their cells are in a spreadsheet: the code, the
// batch and the card number as text, the dates as dates.
QList<sheet::Column> doseExportColumns(bool withException = false);

// The vaccine a dose column belongs to and the dose's place among that
// vaccine's doses in the vaccine table: 乙肝2 of 乙肝1, 乙肝2, 乙肝3 is 乙肝,
// 2; a vaccine of one dose (卡介苗) is itself, 1. A name the table no longer
// holds keeps the number it ends in.
struct VaccineDose {
    QString vaccine;
    int dose = 1;
};
VaccineDose vaccineDose(const QString &column, const QStringList &vaccineNames);

struct DoseExportRows {
    bool ok = false;
    QList<QStringList> rows;
    QString error;
};

// The records given from `from` to `to`, both included, by date given and
// then in the order written. Dates as yyyy-MM-dd; a dose without a code has
// "无追溯码：" and its reason in the code's column.
DoseExportRows doseExportRows(store::Database &cards, const QStringList &vaccineNames, QDate from,
                              QDate to, bool withException = false);

// The title and file name of an export: 2026年12月1日至2026年12月31日接种记录.
QString doseExportTitle(QDate from, QDate to);

} // namespace mirelto::doses
