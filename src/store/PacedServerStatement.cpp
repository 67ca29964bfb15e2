#include "PacedServerStatement.h"

#include "RowIds.h"
#include "WorkPacer.h"

#include <QSqlError>
#include <QSqlQuery>

#include <libpq-fe.h>
#include <poll.h>

namespace mirelto::store {

namespace {

// How long one look at the socket waits before the pacer is asked again.
constexpr int WaitMs = 10;

} // namespace

bool execPacedOnServer(const QSqlDatabase &db, const QString &sql, WorkPacer &pacer,
                       QString *error) {
    PGconn *conn = serverHandle(db);
    if (!conn) {
        QSqlQuery query(db);
        if (query.exec(sql))
            return true;
        if (error)
            *error = query.lastError().text();
        return false;
    }
    if (!PQsendQuery(conn, sql.toUtf8().constData())) {
        if (error)
            *error = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
        return false;
    }
    bool ok = true;
    QString why;
    // Every result is read, so the driver finds the connection idle again.
    for (;;) {
        if (!PQconsumeInput(conn)) {
            ok = false;
            why = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
            break;
        }
        if (PQisBusy(conn)) {
            pollfd socket{PQsocket(conn), POLLIN, 0};
            ::poll(&socket, 1, WaitMs);
            pacer.tick();
            continue;
        }
        PGresult *result = PQgetResult(conn);
        if (!result)
            break;
        const ExecStatusType status = PQresultStatus(result);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && ok) {
            ok = false;
            why = QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
        }
        PQclear(result);
    }
    if (!ok && error)
        *error = why;
    return ok;
}

} // namespace mirelto::store
