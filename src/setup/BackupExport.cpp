#include "BackupExport.h"

#include "FileOperations.h"
#include "store/CardFile.h"
#include "store/DataFolder.h"
#include "store/Database.h"
#include "store/Engine.h"
#include "store/Schema.h"
#include "store/ServerConnection.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

namespace mirelto::setup {

namespace {

bool copyTable(store::Database &from, store::Database &to, const store::TableDef &def,
               QString *error) {
    if (!to.createTable(def)) {
        *error = to.errorText();
        return false;
    }
    QStringList columns;
    QStringList marks;
    for (const store::FieldDef &field : def.fields) {
        columns << store::quoted(field.name);
        marks << QStringLiteral("?");
    }
    QSqlQuery read(from.connection());
    read.setForwardOnly(true);
    if (!read.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                       .arg(columns.join(QStringLiteral(", ")), store::quoted(def.name),
                            store::quoted(store::Database::hiddenKey())))) {
        *error = store::describeSqlError(read.lastError().text(), &def);
        return false;
    }
    QSqlQuery write(to.connection());
    if (!write.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                           .arg(store::quoted(def.name), columns.join(QStringLiteral(", ")),
                                marks.join(QStringLiteral(", "))))) {
        *error = store::describeSqlError(write.lastError().text(), &def);
        return false;
    }
    const int count = static_cast<int>(def.fields.size());
    while (read.next()) {
        for (int c = 0; c < count; ++c)
            write.bindValue(c, store::bindable(write, read.value(c)));
        if (!write.exec()) {
            *error = store::describeSqlError(write.lastError().text(), &def);
            return false;
        }
    }
    if (read.lastError().isValid()) {
        *error = store::describeSqlError(read.lastError().text(), &def);
        return false;
    }
    return true;
}

bool copyAll(const QString &serverPath, const QString &temporary, QString *error) {
    auto from = store::Database::open(serverPath, error);
    if (!from)
        return false;
    // The export reads a whole card table at the pace SQLite writes it: on
    // a big file longer than a desk's statement limit, which is not its own.
    if (from->onServer() && !from->exec(QStringLiteral("SET statement_timeout = 0"))) {
        *error = from->errorText();
        return false;
    }
    auto to = store::Database::createFile(temporary, error);
    if (!to)
        return false;
    if (!to->transaction()) {
        *error = store::describeSqlError(to->connection().lastError().text());
        return false;
    }
    bool listed = false;
    const QStringList tables = from->tables(&listed);
    if (!listed) {
        *error = from->errorText();
        return false;
    }
    for (const QString &table : tables) {
        const auto def = from->tableDef(table);
        if (!def) {
            *error = from->errorText();
            return false;
        }
        if (!copyTable(*from, *to, *def, error))
            return false;
    }
    if (to->hasTable(store::schema::CardTable) && !store::ensureSearchIndexes(*to, error))
        return false;
    if (!to->commit()) {
        *error = store::describeSqlError(to->connection().lastError().text());
        return false;
    }
    return true;
}

} // namespace

QString BackupExport::temporaryFor(const QString &filePath) {
    return filePath + QStringLiteral(".exporting");
}

bool BackupExport::write(const QString &serverPath, const QString &filePath, FileOperations &files,
                         QString *error) {
    QString why;
    const QString temporary = temporaryFor(filePath);
    // One left by an export cut off earlier: never a finished file.
    files.remove(temporary);
    bool ok = copyAll(serverPath, temporary, &why);
    ok = ok && files.renameToNew(temporary, filePath, &why);
    if (!ok) {
        files.remove(temporary);
        files.remove(temporary + QStringLiteral("-journal"));
        if (error)
            *error = why;
    }
    return ok;
}

QString BackupExport::writeMissing(const QString &dataFolder, FileOperations &files) {
    if (!store::Engine::onServer())
        return {};
    store::ServerConnection admin(store::Engine::server());
    if (!admin.open(nullptr))
        return {}; // said by whatever needs the server next
    // A backup's schema is its file's name after the folder's prefix.
    const QString ending = QStringLiteral(".old");
    QString prefix = store::Engine::schemaFor(QDir(dataFolder).filePath(ending));
    prefix.chop(ending.size());
    QSqlQuery query(admin.connection());
    query.prepare(QStringLiteral(
        "SELECT nspname FROM pg_namespace WHERE starts_with(nspname, ?) AND nspname LIKE "
        "'%.old' AND coalesce(obj_description(oid, 'pg_namespace'), '') = ? ORDER BY nspname"));
    query.addBindValue(prefix);
    query.addBindValue(store::Database::serverMark());
    if (!query.exec())
        return {};
    QStringList written;
    QStringList failed;
    while (query.next()) {
        const QString name = query.value(0).toString().mid(prefix.size());
        // A backup's name starts with its date; anything else (another
        // clinic's schema under a longer prefix, a name the folder cannot
        // hold) is not this folder's backup.
        if (name.isEmpty() || !name.front().isDigit() || name.contains(QLatin1Char('/')))
            continue;
        const QString path = QDir(dataFolder).filePath(name);
        if (QFileInfo::exists(path))
            continue;
        QString error;
        if (write(path, path, files, &error))
            written << QStringLiteral("“%1”").arg(name);
        else
            failed << QStringLiteral("“%1”（%2）").arg(name, error);
    }
    QStringList said;
    if (!written.isEmpty())
        said << QStringLiteral("数据库服务器上保存的备份%1在数据文件夹中没有同名的文件"
                               "（重建数据库时没有写完），现在已经补写。")
                    .arg(written.join(QStringLiteral("、")));
    if (!failed.isEmpty())
        said << QStringLiteral("数据库服务器上保存的备份%1在数据文件夹中没有同名的文件，"
                               "现在也无法补写。备份仍然保存在数据库服务器上。")
                    .arg(failed.join(QStringLiteral("、")));
    return said.join(QStringLiteral("\r\n"));
}

} // namespace mirelto::setup
