#include "ServerConnection.h"

#include "FieldDef.h"
#include "Logging.h"

#include <QAtomicInt>
#include <QSqlError>
#include <QSqlQuery>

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
    // No password is set: libpq reads ~/.pgpass itself.
    db.setConnectOptions(QStringLiteral("connect_timeout=10;application_name=Mirelto"));
    if (!db.open()) {
        if (error)
            *error = describeConnectError(m_address, db.lastError().text());
        return false;
    }
    QSqlQuery setup(db);
    // Notices ("schema does not exist, skipping") are not for the operator.
    setup.exec(QStringLiteral("SET client_min_messages = warning"));
    if (!m_schema.isEmpty() &&
        !setup.exec(QStringLiteral("SET search_path TO %1").arg(quotedSchema(m_schema)))) {
        if (error)
            *error = describeConnectError(m_address, setup.lastError().text());
        return false;
    }
    return true;
}

QString ServerConnection::describeConnectError(const ServerAddress &address,
                                               const QString &driverText) {
    qCWarning(lcStore, "server %s: %s", qUtf8Printable(address.describe()),
             qUtf8Printable(driverText));
    const auto says = [&driverText](const char *text) {
        return driverText.contains(QLatin1String(text), Qt::CaseInsensitive);
    };
    const QString where = address.describe();
    if (says("password authentication failed") || says("no password supplied") ||
        says("authentication failed"))
        return QStringLiteral("数据库服务器“%1”拒绝了用户“%2”的登录：密码不对或没有提供密码。"
                              "请检查本用户 ~/.pgpass 文件中的密码。")
            .arg(where, address.user.isEmpty() ? QStringLiteral("（本机用户名）") : address.user);
    if (says("role") && says("does not exist"))
        return QStringLiteral("数据库服务器“%1”上没有用户“%2”。").arg(where, address.user);
    if (says("database") && says("does not exist"))
        return QStringLiteral("数据库服务器上没有数据库“%1”。请先在服务器上建立它。")
            .arg(address.database);
    if (says("permission denied") || says("not permitted") || says("pg_hba.conf"))
        return QStringLiteral("数据库服务器“%1”不允许本机或这个用户连接。").arg(where);
    return QStringLiteral(
               "无法连接数据库服务器“%1”：服务器没有开启，或网络不通。请检查服务器和网络，"
               "以及设置文件 Mirelto.conf 中 [Server] 一节的地址。")
        .arg(where);
}

bool schemaExists(const QSqlDatabase &db, const QString &schema) {
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT 1 FROM pg_namespace WHERE nspname = ?"));
    query.addBindValue(schema);
    return query.exec() && query.next();
}

} // namespace mirelto::store
