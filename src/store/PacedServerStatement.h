#pragma once

#include <QSqlDatabase>
#include <QString>

namespace mirelto::store {

class WorkPacer;

// Runs one statement without values on a server connection, sent through the
// connection's own libpq handle without waiting for it, and gives the pacer
// its turns while the server works (making an index of millions of rows
// takes seconds). The statement stays part of the connection's transaction.
// The connection must be idle, and nothing the turns run may use it. The
// statement runs to its end whatever the turns answer. False with the
// server's text in *error when it fails; on any other driver the statement
// simply runs.
bool execPacedOnServer(const QSqlDatabase &db, const QString &sql, WorkPacer &pacer,
                       QString *error);

} // namespace mirelto::store
