#pragma once

#include <QString>

namespace mirelto::store {

class Database;

// 疫苗批次 in the start-up file: made when missing, so a file of an earlier
// version gains it on its first opening. False with the reason in *error.
bool ensureBatchTable(Database &start, QString *error = nullptr);

// 接种记录 in the card file with its indexes (by code, to count a package's
// doses; by date given, for the export; by card), made when missing.
bool ensureDoseTable(Database &cards, QString *error = nullptr);

} // namespace mirelto::store
