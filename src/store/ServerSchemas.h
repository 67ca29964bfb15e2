#pragma once

#include "Engine.h"

#include <QSqlDatabase>
#include <QString>

// The server's side of the data files kept as schemas, for Database alone.
namespace mirelto::store {

class ServerConnection;

// A name longer than this many bytes the server would cut short.
constexpr int MaxServerNameBytes = 63;

// The kept connection of this thread for the file operations; null (with
// *error) when the server cannot be reached.
ServerConnection *adminConnection(QString *error);
// The comment a schema carries, empty when none or no such schema.
QString schemaComment(const QSqlDatabase &db, const QString &schema);
// Makes a schema of ours on a connection inside its open transaction, and
// points the connection's search_path at it.
bool makeServerSchema(const QSqlDatabase &db, const QString &schema, QString *driverText);

} // namespace mirelto::store
