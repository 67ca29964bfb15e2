#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

#include <vector>

struct sqlite3;
struct pg_conn;

namespace mirelto::store {

// SQLite's own handle behind a Qt connection, or null on any other driver.
sqlite3 *sqliteHandle(const QSqlDatabase &db);
// libpq's handle (PGconn) behind a Qt connection to the server, or null on any
// other driver.
pg_conn *serverHandle(const QSqlDatabase &db);

// Runs a statement whose first column is a row id and collects the ids, with
// the values bound in order. A card binding reads a million of them when it
// opens the whole card table, so this goes straight to SQLite, without a
// QVariant per row; it falls back to QSqlQuery on any other driver.
// False with the driver's text in *error when the statement fails.
bool readRowIds(const QSqlDatabase &db, const QString &sql, const QVariantList &values,
                std::vector<qint64> *ids, QString *error);

class WorkPacer;
// The same on a connection of its own to the file at path, read only, paced:
// the pacer's turns run while the statement does, and a turn that says stop
// ends it as failed ("interrupted").
bool readRowIdsPaced(const QString &path, const QString &sql, const QVariantList &values,
                     std::vector<qint64> *ids, QString *error, WorkPacer &pacer);

// The ids of a table's records that meet a condition (every record when
// where is empty), in ascending order, with the values bound in order. For
// the server: they come back as one text instead of a row each, as QPSQL
// reads a forward-only result a row at a time (a PGresult and a QVariant per
// id, which is most of the time a binding takes to open a big card table).
// False with the driver's text in *error when the statement fails.
bool readRowIdsAtOnce(const QSqlDatabase &db, const QString &table, const QString &where,
                      const QVariantList &values, std::vector<qint64> *ids, QString *error);

// The same on the server, paced: the statement runs on a connection of its
// own in a thread of its own while the pacer's turns run here, and a turn
// that says stop cancels it on the server and ends it as failed.
bool readRowIdsAtOncePaced(const QString &schema, const QString &table, const QString &where,
                           const QVariantList &values, std::vector<qint64> *ids, QString *error,
                           WorkPacer &pacer);

} // namespace mirelto::store
