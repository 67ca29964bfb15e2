#pragma once

#include "DueDates.h"
#include "Notice.h"

#include <QList>
#include <QString>

namespace mirelto::store {
class Database;
class TableBinding;
} // namespace mirelto::store

// Gathers the schedule's inputs from the record store, so that the rule itself
// never touches a table.
namespace mirelto::schedule {

// The rows of 疫苗名称表 in table order, read through a binding on that table
// without moving it. A binding that is not open gives no rows and its error in
// *error; so does a damaged table (a field missing, a row without a name),
// whose message names Start.sjk and the table.
QList<VaccineRow> readVaccineRows(const store::TableBinding &binding, QString *error = nullptr);
QList<VaccineRow> readVaccineRows(store::Database &start, QString *error = nullptr);

// The header and footer of the notice from the first record of 添加文本表;
// without a record both are empty.
NoticeTexts readNoticeTexts(const store::TableBinding &binding, QString *error = nullptr);
NoticeTexts readNoticeTexts(store::Database &start, QString *error = nullptr);

} // namespace mirelto::schedule
