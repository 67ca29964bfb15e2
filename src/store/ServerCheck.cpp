#include "ServerCheck.h"

#include "Database.h"
#include "ServerConnection.h"

#include <QSqlError>
#include <QSqlQuery>

namespace mirelto::store {

namespace {

// An object of some other program in the database: a table, view, sequence,
// type or function in a schema that is neither the system's nor ours.
// Named "schema.name" for the operator.
QString foreignObject(const QSqlDatabase &db, QString *error) {
    QSqlQuery query(db);
    query.prepare(QStringLiteral(
        "SELECT n.nspname || '.' || o.name FROM ("
        " SELECT relnamespace AS ns, relname::text AS name FROM pg_class "
        "  WHERE relkind IN ('r', 'p', 'v', 'm', 'f', 'S', 'c')"
        " UNION ALL SELECT typnamespace, typname::text FROM pg_type "
        "  WHERE typrelid = 0 AND typcategory <> 'A'"
        " UNION ALL SELECT pronamespace, proname::text FROM pg_proc"
        ") o JOIN pg_namespace n ON n.oid = o.ns "
        "WHERE n.nspname <> 'information_schema' AND NOT starts_with(n.nspname, 'pg_') "
        "AND coalesce(obj_description(n.oid, 'pg_namespace'), '') <> ? "
        "ORDER BY 1 LIMIT 1"));
    query.addBindValue(Database::serverMark());
    if (!query.exec()) {
        *error = describeSqlError(query.lastError().text());
        return {};
    }
    return query.next() ? query.value(0).toString() : QString();
}

// Our schemas are made by the desks themselves, so the user must be allowed
// to create them: the text says what to run when it is not.
QString missingCreateRight(const QSqlDatabase &db, const ServerAddress &address) {
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral(
            "SELECT has_database_privilege(current_user, current_database(), 'CREATE'), "
            "quote_ident(current_user), quote_ident(current_database()), "
            "pg_get_userbyid(d.datdba) FROM pg_database d WHERE d.datname = current_database()")))
        return describeSqlError(query.lastError().text());
    if (!query.next() || query.value(0).toBool())
        return {};
    const QString user = query.value(1).toString();
    const QString database = query.value(2).toString();
    return QStringLiteral("数据库服务器“%1”上的数据库“%2”属于用户“%3”，用户“%4”不能在其中"
                          "建立 Mirelto 的数据（没有 CREATE 权限）。\r\n"
                          "请在服务器上以 postgres 用户（su - postgres）运行：\r\n"
                          "psql -c 'ALTER DATABASE %2 OWNER TO %4'\r\n"
                          "或者只授予这个权限：\r\n"
                          "psql -c 'GRANT CREATE ON DATABASE %2 TO %4'")
        .arg(address.describe(), database, query.value(3).toString(), user);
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
    if (const QString noRight = missingCreateRight(db, address); !noRight.isEmpty()) {
        if (error)
            *error = noRight;
        return false;
    }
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
    const QString foreign = foreignObject(db, &problem);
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
