#include "ServerSchemas.h"

#include "Database.h"
#include "ServerConnection.h"

#include <QSqlError>
#include <QSqlQuery>

namespace mirelto::store {

// The server's two types of our own, made in every schema of ours: a day kept
// as yyyy-MM-dd text (so it sorts and compares as in the SQLite files) that
// must be a real calendar day, and a yes/no kept as 0 or 1.
static const char *const ServerDomains[] = {
    "CREATE DOMAIN mirelto_date AS varchar(10) COLLATE \"C\" CHECK (VALUE ~ "
    "'^[0-9]{4}-[0-9]{2}-[0-9]{2}$' AND to_char(to_date(VALUE, 'YYYY-MM-DD'), 'YYYY-MM-DD') = "
    "VALUE)",
    "CREATE DOMAIN mirelto_yes_no AS smallint CHECK (VALUE IN (0, 1))",
};

// The connection the server-side file operations (exists, create, rename,
// remove) use: one per thread, kept open between them. A new connection costs
// the server a process of its own, some 20 ms even on this machine, and
// opening a data folder makes a dozen such checks. It holds no state between
// uses: each operation ends its own transaction. A connection the server
// dropped (a restart) is replaced.
ServerConnection *adminConnection(QString *error) {
    struct Kept {
        ServerAddress address;
        std::unique_ptr<ServerConnection> connection;
    };
    thread_local Kept kept;
    const ServerAddress &address = Engine::server();
    if (kept.connection) {
        const bool sameServer =
            kept.address.host == address.host && kept.address.port == address.port &&
            kept.address.database == address.database && kept.address.user == address.user;
        bool alive = false;
        if (sameServer) {
            QSqlQuery probe(kept.connection->connection());
            alive = probe.exec(QStringLiteral("SELECT 1"));
        }
        if (alive)
            return kept.connection.get();
        kept.connection.reset();
    }
    auto connection = std::make_unique<ServerConnection>(address);
    if (!connection->open(error))
        return nullptr;
    kept = {address, std::move(connection)};
    return kept.connection.get();
}

QString schemaComment(const QSqlDatabase &db, const QString &schema) {
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT coalesce(obj_description(oid, 'pg_namespace'), '') FROM "
                                 "pg_namespace WHERE nspname = ?"));
    query.addBindValue(schema);
    if (!query.exec() || !query.next())
        return {};
    return query.value(0).toString();
}

// Makes a schema of ours on a connection inside its open transaction, and
// points the connection's search_path at it.
bool makeServerSchema(const QSqlDatabase &db, const QString &schema, QString *driverText) {
    // The server would cut a longer name short and so lose track of it.
    if (schema.toUtf8().size() > MaxServerNameBytes) {
        if (driverText)
            *driverText = QStringLiteral("name too long: %1").arg(schema);
        return false;
    }
    QSqlQuery query(db);
    bool made = query.exec(QStringLiteral("CREATE SCHEMA %1").arg(quoted(schema))) &&
                query.exec(QStringLiteral("COMMENT ON SCHEMA %1 IS '%2'")
                               .arg(quoted(schema), Database::serverMark())) &&
                query.exec(QStringLiteral("SET LOCAL search_path TO %1").arg(quoted(schema)));
    for (const char *domain : ServerDomains)
        made = made && query.exec(QString::fromUtf8(domain));
    if (!made && driverText)
        *driverText = query.lastError().text();
    return made;
}

} // namespace mirelto::store
