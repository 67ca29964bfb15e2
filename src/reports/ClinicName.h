#pragma once

#include <QString>

namespace mirelto::store {
class Database;
}

namespace mirelto::reports {

// The clinic's name as its printouts carry it: the first line of the text
// the notice opens with (文本前加), where a clinic names itself; empty when
// that text is empty or cannot be read.
QString clinicName(store::Database &start);
QString clinicNameOf(const QString &noticeHeader);

} // namespace mirelto::reports
