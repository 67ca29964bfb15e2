#pragma once

#include "Engine.h"

#include <QSqlDatabase>
#include <QString>

namespace mirelto::store {

// One connection of ours to the clinic's PostgreSQL server, closed and
// removed with the object. With a schema, unqualified table names mean the
// tables of that schema only, so the statements written for the SQLite files
// run unchanged on it.
class ServerConnection {
public:
    explicit ServerConnection(const ServerAddress &address, const QString &schema = {});
    ~ServerConnection();
    ServerConnection(const ServerConnection &) = delete;
    ServerConnection &operator=(const ServerConnection &) = delete;

    // False with a Chinese text in *error when the server cannot be reached
    // or refuses the user.
    bool open(QString *error);
    QSqlDatabase connection() const;
    // Whether libpq has lost the connection (the server restarted, ended its
    // process, or the network broke): it then answers nothing ever again.
    bool isLost() const;
    // Opens a lost connection again under the same name, with its schema;
    // false with *error while the server cannot be reached.
    bool reopen(QString *error);
    QString name() const { return m_name; }

    // A schema name quoted as an identifier.
    static QString quotedSchema(const QString &schema);
    static constexpr int ConnectTimeoutSeconds = 10;

private:
    bool connect(QString *error);
    bool prepareSession(QString *error);

    ServerAddress m_address;
    QString m_schema;
    QString m_name;
};

// Whether a schema exists in the server's database.
bool schemaExists(const QSqlDatabase &db, const QString &schema);

} // namespace mirelto::store
