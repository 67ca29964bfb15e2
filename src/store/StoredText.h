#pragma once

#include "FieldDef.h"

#include <QString>
#include <QVariant>

class QSqlQuery;

namespace mirelto::store {

class Database;

// The form in which a value is bound to query. SQLite drops a byte-order mark
// at the start of a text bound as UTF-16 (as Qt binds every text), so
// "\uFEFF王" would be stored as "王"; on SQLite such a text gets one more mark
// for it to drop, and is stored and compared unchanged.
QVariant bindable(const QSqlQuery &query, const QVariant &value);

// A field as a query reads it. The server's Qt driver drops a byte-order
// mark at the start of a text it reads back (it decodes with
// QString::fromUtf8), so on the server such a text is read with one more
// mark for it to drop, and arrives unchanged.
QString readableField(const Database &db, const FieldDef &field);
// The same for any text column or expression a query reads (a joined
// table's "c.姓名"): every query that reads text reads it through this.
QString readableText(const Database &db, const QString &column);

} // namespace mirelto::store
