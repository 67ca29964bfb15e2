#include "ServerConnection.h"

#include "ConnectProblem.h"
#include "Database.h"
#include "FieldDef.h"
#include "Logging.h"
#include "RowIds.h"

#include <QAtomicInt>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>

#include <libpq-fe.h>

namespace mirelto::store {

namespace {

QString nextName() {
    static QAtomicInt counter;
    return QStringLiteral("mirelto-server-%1").arg(counter.fetchAndAddRelaxed(1));
}

} // namespace

ServerConnection::ServerConnection(const ServerAddress &address, const QString &schema)
    : m_address(address), m_schema(schema), m_name(nextName()) {}

ServerConnection::~ServerConnection() {
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

QSqlDatabase ServerConnection::connection() const {
    return QSqlDatabase::database(m_name, false);
}

QString ServerConnection::quotedSchema(const QString &schema) {
    return quoted(schema);
}

bool ServerConnection::open(QString *error) {
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"))) {
        if (error)
            *error = QStringLiteral("本机缺少连接 PostgreSQL 数据库服务器的组件"
                                    "（libqt6sql6-psql），无法使用服务器上的数据。");
        return false;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
    if (!m_address.host.isEmpty())
        db.setHostName(m_address.host);
    db.setPort(m_address.port);
    db.setDatabaseName(m_address.database);
    if (!m_address.user.isEmpty())
        db.setUserName(m_address.user);
    // No password is set: libpq reads ~/.pgpass itself. Over the network,
    // keepalives and a limit on unacknowledged data end a connection whose
    // server went away in some twenty seconds, instead of never.
    db.setConnectOptions(QStringLiteral("connect_timeout=%1;application_name=Mirelto;keepalives=1;"
                                        "keepalives_idle=10;keepalives_interval=3;"
                                        "keepalives_count=3;tcp_user_timeout=20000")
                             .arg(ConnectTimeoutSeconds));
    return connect(error);
}

bool ServerConnection::isLost() const {
    const QSqlDatabase db = connection();
    if (!db.isValid() || !db.isOpen())
        return true;
    PGconn *conn = serverHandle(db);
    return !conn || PQstatus(conn) == CONNECTION_BAD;
}

bool ServerConnection::reopen(QString *error) {
    QSqlDatabase db = connection();
    if (!db.isValid())
        return open(error);
    db.close();
    qCInfo(lcStore, "server %s: connecting again", qUtf8Printable(m_address.describe()));
    return connect(error);
}

bool ServerConnection::connect(QString *error) {
    QSqlDatabase db = connection();
    QElapsedTimer tried;
    tried.start();
    if (!db.open()) {
        qWarning("store: server %s: %s", qUtf8Printable(m_address.describe()),
                 qUtf8Printable(db.lastError().text()));
        // Qt's driver keeps only libpq's words; a second try of our own
        // learns the server's SQLSTATE. A try that waited out the timeout
        // met no server, and a second would only wait as long.
        ConnectProblem problem;
        problem.kind = ConnectProblem::Kind::NoServer;
        if (tried.elapsed() < (ConnectTimeoutSeconds - 1) * 1000)
            problem = ConnectProblem::find(m_address, ConnectTimeoutSeconds);
        // Gone by the second try (the server had just come up): once more.
        if (problem.kind == ConnectProblem::Kind::None && db.open())
            return prepareSession(error);
        if (error)
            *error = problem.describe(m_address);
        return false;
    }
    return prepareSession(error);
}

bool ServerConnection::prepareSession(QString *error) {
    QSqlDatabase db = connection();
    QSqlQuery setup(db);
    // Notices ("schema does not exist, skipping") are not for the operator.
    setup.exec(QStringLiteral("SET client_min_messages = warning"));
    // A desk waits for another's lock (a card, a package's code) ten seconds
    // at most and is then told the data are in use; no statement of ours
    // runs for minutes, so one that does is stopped rather than waited for.
    setup.exec(QStringLiteral("SET lock_timeout = '10s'"));
    setup.exec(QStringLiteral("SET statement_timeout = '5min'"));
    if (!m_schema.isEmpty() &&
        !setup.exec(QStringLiteral("SET search_path TO %1").arg(quotedSchema(m_schema)))) {
        if (error)
            *error = describeSqlError(setup.lastError(), nullptr, {}, db);
        return false;
    }
    return true;
}

bool schemaExists(const QSqlDatabase &db, const QString &schema) {
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT 1 FROM pg_namespace WHERE nspname = ?"));
    query.addBindValue(schema);
    return query.exec() && query.next();
}

} // namespace mirelto::store
