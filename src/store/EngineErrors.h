#pragma once

#include "FieldDef.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

namespace mirelto::store {

// The store's Chinese wording of an SQLite failure, naming the field where it
// can and the file when given; the engine's own text goes to the log.
QString describeSqlError(const QString &driverText, const TableDef *table = nullptr,
                         const QString &fileName = {});
// The same for an error of a statement: on the server decided on its SQLSTATE
// (and, where there is none, on whether libpq still has its connection),
// whatever language the server writes its messages in.
QString describeSqlError(const QSqlError &error, const TableDef *table = nullptr,
                         const QString &fileName = {}, const QSqlDatabase &db = {});

// The one text for a connection to the server lost or refused midway,
// whatever the statement was doing: never a missing file or table.
QString lostConnectionText(const QString &fileName = {});
// Whether libpq has lost the connection of a server's QSqlDatabase.
bool connectionLost(const QSqlDatabase &db);

} // namespace mirelto::store
