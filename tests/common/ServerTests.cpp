#include "ServerTests.h"

#include "store/ServerConnection.h"

#include <QCoreApplication>
#include <QSqlQuery>

namespace testserver {

void dropSchemas(const QString &prefix) {
    mirelto::store::ServerConnection admin(address(prefix));
    QString error;
    if (!admin.open(&error))
        return;
    QSqlQuery list(admin.connection());
    list.prepare(QStringLiteral("SELECT nspname FROM pg_namespace WHERE starts_with(nspname, ?)"));
    list.addBindValue(prefix);
    QStringList names;
    if (list.exec()) {
        while (list.next())
            names << list.value(0).toString();
    }
    for (const QString &name : names) {
        QSqlQuery drop(admin.connection());
        drop.exec(QStringLiteral("DROP SCHEMA %1 CASCADE")
                      .arg(mirelto::store::ServerConnection::quotedSchema(name)));
    }
}

void PerTestSchemas::OnTestStart(const ::testing::TestInfo &) {
    m_prefix = QStringLiteral("t%1_%2_").arg(QCoreApplication::applicationPid()).arg(++m_count);
    mirelto::store::Engine::useServer(address(m_prefix));
}

void PerTestSchemas::OnTestEnd(const ::testing::TestInfo &) {
    dropSchemas(m_prefix);
}

} // namespace testserver
