#include "Database.h"

#include "Engine.h"
#include "EngineErrors.h"
#include "FieldDef.h"
#include "ServerConnection.h"
#include "ServerSchemas.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

// A data file as a whole: whether it is there, removing it and renaming it,
// as a file on this machine or as a schema on the server.
namespace mirelto::store {

namespace {

QString fileNameOf(const QString &path) {
    return QFileInfo(path).fileName();
}

} // namespace

bool Database::exists(const QString &path) {
    if (!Engine::onServer() || Engine::isInMemory(path))
        return QFileInfo::exists(path);
    auto admin = adminConnection(nullptr);
    return admin && schemaExists(admin->connection(), Engine::schemaFor(path));
}

bool Database::remove(const QString &path) {
    if (!Engine::onServer() || Engine::isInMemory(path))
        return QFile::remove(path);
    auto admin = adminConnection(nullptr);
    if (!admin)
        return false;
    const QString schema = Engine::schemaFor(path);
    if (schemaComment(admin->connection(), schema) != serverMark())
        return false; // missing, or not ours to drop
    QSqlQuery drop(admin->connection());
    return drop.exec(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(quoted(schema)));
}

bool Database::rename(const QString &from, const QString &to, QString *error) {
    if (!Engine::onServer()) {
        if (QFile::rename(from, to))
            return true;
        if (error)
            *error = QStringLiteral("无法把“%1”改名为“%2”。").arg(fileNameOf(from), fileNameOf(to));
        return false;
    }
    if (Engine::schemaFor(to).toUtf8().size() > MaxServerNameBytes) {
        if (error)
            *error =
                QStringLiteral("名称“%1”太长，数据库服务器无法保存。").arg(Engine::schemaFor(to));
        return false;
    }
    auto admin = adminConnection(error);
    if (!admin)
        return false;
    QSqlQuery query(admin->connection());
    if (!query.exec(QStringLiteral("ALTER SCHEMA %1 RENAME TO %2")
                        .arg(quoted(Engine::schemaFor(from)), quoted(Engine::schemaFor(to))))) {
        if (error)
            *error = describeSqlError(query.lastError().text(), nullptr, fileNameOf(to));
        return false;
    }
    return true;
}

} // namespace mirelto::store
