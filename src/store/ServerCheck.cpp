#include "ServerCheck.h"

#include "Database.h"
#include "ServerConnection.h"

#include <QSqlError>
#include <QSqlQuery>

namespace mirelto::store {

namespace {

// A schema of the database holding tables of some other program: neither a
// system schema nor one that carries our mark.
QString foreignSchema(const QSqlDatabase &db, QString *error) {
    QSqlQuery query(db);
    query.prepare(QStringLiteral(
        "SELECT n.nspname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
        "WHERE c.relkind IN ('r', 'p', 'v', 'm', 'f') AND n.nspname <> 'information_schema' "
        "AND NOT starts_with(n.nspname, 'pg_') "
        "AND coalesce(obj_description(n.oid, 'pg_namespace'), '') <> ? "
        "ORDER BY n.nspname LIMIT 1"));
    query.addBindValue(Database::serverMark());
    if (!query.exec()) {
        *error = describeSqlError(query.lastError().text());
        return {};
    }
    return query.next() ? query.value(0).toString() : QString();
}

// One of the names our schemas take, held by a schema without our mark.
QString takenSchemaName(const QSqlDatabase &db, const ServerAddress &address) {
    QSqlQuery query(db);
    query.prepare(
        QStringLiteral("SELECT nspname FROM pg_namespace WHERE nspname IN (?, ?, ?) "
                       "AND coalesce(obj_description(oid, 'pg_namespace'), '') <> ? LIMIT 1"));
    for (const char *role : {"start", "adjust", "cards"})
        query.addBindValue(address.schemaPrefix + QLatin1String(role));
    query.addBindValue(Database::serverMark());
    return query.exec() && query.next() ? query.value(0).toString() : QString();
}

} // namespace

bool ServerCheck::usable(const ServerAddress &address, QString *error) {
    ServerConnection connection(address);
    QString problem;
    if (!connection.open(&problem)) {
        if (error)
            *error = problem;
        return false;
    }
    const QSqlDatabase db = connection.connection();
    const QString notOurs = QStringLiteral(
        "数据库服务器“%1”上的数据库“%2”中已有不属于本程序的数据（%3）。"
        "为了不影响其他程序的数据，Mirelto 不会在其中建立自己的数据表。\r\n"
        "请在服务器上为 Mirelto 另建一个空数据库，并在设置文件 Mirelto.conf 的 [Server] "
        "一节中写上它的名字。");
    if (const QString taken = takenSchemaName(db, address); !taken.isEmpty()) {
        if (error)
            *error = notOurs.arg(address.describe(), address.database, taken);
        return false;
    }
    const QString foreign = foreignSchema(db, &problem);
    if (!problem.isEmpty()) {
        if (error)
            *error = problem;
        return false;
    }
    if (!foreign.isEmpty()) {
        if (error)
            *error = notOurs.arg(address.describe(), address.database, foreign);
        return false;
    }
    return true;
}

} // namespace mirelto::store
