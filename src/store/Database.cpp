/*
 * Wraps one data store behind a single interface: a SQLite file on a named Qt connection, a schema
 * on a database server through ServerConnection, or a server connection owned by the caller
 * (borrowing). open and create pick the SQLite or server path from Engine; the Within variants
 * work inside a connection and transaction the caller already holds. Every statement goes through
 * connection(), which reopens a lost server connection only outside a transaction. Failures leave
 * their text in m_error and set m_unreachable, which lets hasTable and count retry once. Table
 * definitions are written with CHECK clauses on SQLite and with typed columns plus a hidden
 * identity key on the server, and tableDef reads either form back into a TableDef.
 */
#include "Database.h"

#include "CardFileLock.h"
#include "Engine.h"
#include "Logging.h"
#include "RowIds.h"
#include "ServerConnection.h"
#include "ServerProbe.h"
#include "ServerSchemas.h"

#include <QAtomicInt>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <sqlite3.h>
#include <sys/stat.h>

namespace mirelto::store {

namespace {

// Qt keys connections by name, so every local Database needs its own, for example mirelto-store-0,
// then mirelto-store-1. A relaxed atomic is enough, because only uniqueness matters.
QString nextConnectionName() {
    static QAtomicInt counter;
    return QStringLiteral("mirelto-store-%1").arg(counter.fetchAndAddRelaxed(1));
}

// SQLite column types do not restrict what is stored, so each field gets a CHECK that does. A
// LongInteger must be stored as an integer within the signed 32-bit range. A Text is limited by
// length in characters. A Date must be text that SQLite's date() returns unchanged. A YesNo must
// be 0 or 1. NULL always passes.
QString checkFor(const FieldDef &field) {
    const QString column = quoted(field.name);
    switch (field.type) {
    case FieldType::LongInteger:
        return QStringLiteral("%1 IS NULL OR (typeof(%1) = 'integer' AND %1 BETWEEN -2147483648 "
                              "AND 2147483647)")
            .arg(column);
    case FieldType::Text:
        return QStringLiteral("%1 IS NULL OR length(%1) <= %2").arg(column).arg(field.size);
    case FieldType::Date:
        return QStringLiteral("%1 IS NULL OR (typeof(%1) = 'text' AND date(%1, '+0 days') IS %1)")
            .arg(column);
    case FieldType::YesNo:
        return QStringLiteral("%1 IS NULL OR %1 IN (0, 1)").arg(column);
    }
    // A type not handled above gets a check that always holds.
    return QStringLiteral("1");
}

QString fileNameOf(const QString &path) {
    return QFileInfo(path).fileName();
}

// Spliced into the catalog queries so that they see only the schema the connection's search path
// currently points at.
const char *const CurrentSchemaOid =
    "(SELECT oid FROM pg_namespace WHERE nspname = current_schema())";

} // namespace

// Compared against the schema comment, so a schema is read only if this program made it.
QString Database::serverMark() {
    return QStringLiteral("Mirelto data");
}

Database::Database(const QString &path, const QString &connectionName)
    : m_path(path), m_connectionName(connectionName) {}

// A borrowed connection belongs to the caller and is left alone. The local handle is closed and
// released in its own scope before removeDatabase, because Qt warns when a connection is removed
// while a handle to it is still alive.
Database::~Database() {
    if (m_borrowed)
        return;
    if (m_server) {
        m_server.reset();
        return;
    }
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

// The local connection is looked up by name without being opened again.
QSqlDatabase Database::connection() const {
    if (!m_server)
        return QSqlDatabase::database(m_connectionName, false);
    // Inside a transaction the statements would go on outside it.
    if (!m_inTransaction && m_server->isLost())
        reconnect();
    return m_server->connection();
}

// Const, yet it updates the error, unreachable and retry-time members. The order is: the throttle,
// a bounded probe of the server, the desk lock when it guards this schema, and only then the
// reopening. If the last failure was at 10,000 ms, a call at 11,500 returns false at once, and one
// at 12,100 tries again. A failure time later than now, after the clock went back, does not block.
bool Database::reconnect() const {
    // A server that is away is tried again every two seconds, not at every statement.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (m_failedReconnect > 0 && now - m_failedReconnect < 2000 && m_failedReconnect <= now)
        return false;
    QString why;
    // Asked on another thread first, so a server that does not answer holds
    // the window a second at most, not for the whole connect_timeout: this
    // is an operator's action, which a busy server may take that long to admit.
    if (!ServerProbe::answers(Engine::server(), 1000)) {
        m_error = lostConnectionText(fileNameOf(m_path));
        m_unreachable = true;
        m_failedReconnect = now;
        return false;
    }
    CardFileLock *desk = CardFileLock::deskLock();
    const bool held =
        !desk || !desk->guards(m_schema) || desk->keepHeld(&why) == CardFileLock::Outcome::Locked;
    if (!held || !m_server->reopen(&why)) {
        m_error = why;
        m_unreachable = true;
        m_failedReconnect = now;
        return false;
    }
    // Success clears the throttle and counts one more reopening in m_generation.
    m_failedReconnect = 0;
    ++m_generation;
    return true;
}

// Marks the store unreachable only when it is on the server and the connection is lost. A local
// error never triggers the retries.
void Database::noteFailure(const QSqlError &error) const {
    const QSqlDatabase db =
        m_server ? m_server->connection() : QSqlDatabase::database(m_connectionName, false);
    m_unreachable = m_server && m_server->isLost();
    m_error = describeSqlError(error, nullptr, fileNameOf(m_path), db);
}

bool Database::looksLikeDatabase(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Compares the 16-byte SQLite header, terminating NUL included. An empty or shorter file
    // fails.
    return file.read(16) == QByteArray("SQLite format 3\0", 16);
}

bool Database::openConnection(QString *error) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    db.setDatabaseName(m_path);
    // Both programs may have a file open at once: wait for a lock rather than fail.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    if (!db.open()) {
        if (error)
            *error = describeSqlError(db.lastError().text(), nullptr, QFileInfo(m_path).fileName());
        return false;
    }
    // Foreign keys are switched off explicitly, whatever the library default.
    QSqlQuery pragma(db);
    pragma.exec(QStringLiteral("PRAGMA foreign_keys = OFF"));
    // A double-quoted name that is not a column must fail, not turn into a
    // text, as it does on the server.
    if (sqlite3 *handle = sqliteHandle(db)) {
        sqlite3_db_config(handle, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
        sqlite3_db_config(handle, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    }
    return true;
}

// The lock is checked before anything is opened. The comment is read before the existence test,
// and a lost connection is checked after it, because a dropped connection can make the schema look
// missing or unmarked.
std::unique_ptr<Database> Database::openOnServer(const QString &path, QString *error) {
    const QString name = fileNameOf(path);
    const QString schema = Engine::schemaFor(path);
    // A running Mirelto touches the cards only under its lock, which a
    // restart of the server or a broken network may have taken from it.
    if (CardFileLock *desk = CardFileLock::deskLock(); desk && desk->guards(schema)) {
        QString why;
        if (desk->keepHeld(&why) != CardFileLock::Outcome::Locked) {
            if (error)
                *error = why;
            return nullptr;
        }
    }
    std::unique_ptr<Database> db(new Database(path, QString()));
    db->m_onServer = true;
    db->m_schema = schema;
    db->m_server = std::make_unique<ServerConnection>(Engine::server(), schema);
    if (!db->m_server->open(error))
        return nullptr;
    const QString comment = schemaComment(db->connection(), schema);
    if (!schemaExists(db->connection(), schema)) {
        if (error)
            *error = db->m_server->isLost()
                         ? lostConnectionText(name)
                         : QStringLiteral("数据库服务器上没有数据“%1”（%2）。").arg(name, schema);
        return nullptr;
    }
    if (db->m_server->isLost()) {
        if (error)
            *error = lostConnectionText(name);
        return nullptr;
    }
    if (comment != serverMark()) {
        if (error)
            *error = QStringLiteral("数据库服务器上的“%1”不是本程序的数据，无法读取。").arg(schema);
        return nullptr;
    }
    return db;
}

// The schema is made on the admin connection inside its own transaction and rolled back on
// failure. A message from makeServerSchema is preferred over the driver's last error. The store is
// then opened through openOnServer, so the new schema passes the same lock and mark checks.
std::unique_ptr<Database> Database::createOnServer(const QString &path, QString *error) {
    const QString schema = Engine::schemaFor(path);
    {
        ServerConnection *kept = adminConnection(error);
        if (!kept)
            return nullptr;
        ServerConnection &admin = *kept;
        if (schemaExists(admin.connection(), schema)) {
            if (error)
                *error = QStringLiteral("数据“%1”已经存在。").arg(fileNameOf(path));
            return nullptr;
        }
        // The schema, its mark and our types come into being together or not at all.
        QSqlDatabase db = admin.connection();
        QString why;
        if (!db.transaction() || !makeServerSchema(db, schema, &why) || !db.commit()) {
            if (error)
                *error = describeSqlError(why.isEmpty() ? db.lastError().text() : why, nullptr,
                                          fileNameOf(path));
            db.rollback();
            return nullptr;
        }
    }
    return openOnServer(path, error);
}

// Holds only the name of the caller's connection. m_borrowed keeps the destructor from closing it
// and makes inTransaction report true.
std::unique_ptr<Database> Database::borrowing(const QSqlDatabase &connection, const QString &path) {
    std::unique_ptr<Database> db(new Database(path, connection.connectionName()));
    db->m_borrowed = true;
    db->m_onServer = true;
    db->m_schema = Engine::schemaFor(path);
    return db;
}

// SET LOCAL lasts only until the caller's transaction ends, so the switch of schema does not
// outlive that transaction.
std::unique_ptr<Database> Database::openWithin(const QSqlDatabase &connection, const QString &path,
                                               QString *error) {
    const QString schema = Engine::schemaFor(path);
    if (!schemaExists(connection, schema)) {
        if (error)
            *error = connectionLost(connection)
                         ? lostConnectionText(fileNameOf(path))
                         : QStringLiteral("数据库服务器上没有数据“%1”（%2）。")
                               .arg(fileNameOf(path), schema);
        return nullptr;
    }
    if (schemaComment(connection, schema) != serverMark()) {
        if (error)
            *error = QStringLiteral("数据库服务器上的“%1”不是本程序的数据，无法读取。").arg(schema);
        return nullptr;
    }
    QSqlQuery query(connection);
    if (!query.exec(QStringLiteral("SET LOCAL search_path TO %1").arg(quoted(schema)))) {
        if (error)
            *error = describeSqlError(query.lastError().text(), nullptr, fileNameOf(path));
        return nullptr;
    }
    return borrowing(connection, path);
}

// No transaction of its own: the schema is made inside whatever transaction the caller has open,
// and stands or falls with it.
std::unique_ptr<Database> Database::createWithin(const QSqlDatabase &connection,
                                                 const QString &path, QString *error) {
    const QString schema = Engine::schemaFor(path);
    if (schemaExists(connection, schema)) {
        if (error)
            *error = QStringLiteral("数据“%1”已经存在。").arg(fileNameOf(path));
        return nullptr;
    }
    QString why;
    if (!makeServerSchema(connection, schema, &why)) {
        if (error)
            *error = describeSqlError(why, nullptr, fileNameOf(path));
        return nullptr;
    }
    return borrowing(connection, path);
}

// In-memory paths stay on SQLite even when the engine is the server; create chooses the same way.
std::unique_ptr<Database> Database::open(const QString &path, QString *error) {
    if (Engine::onServer() && !Engine::isInMemory(path))
        return openOnServer(path, error);
    return openFile(path, error);
}

// The checks run from the cheapest to the costliest, and each one has its own message. The final
// query on sqlite_master catches a file whose header passes but whose contents SQLite cannot read.
std::unique_ptr<Database> Database::openFile(const QString &path, QString *error) {
    const QString name = QFileInfo(path).fileName();
    if (!QFileInfo::exists(path)) {
        if (error)
            *error = QStringLiteral("找不到数据文件“%1”。").arg(name);
        return nullptr;
    }
    if (QFileInfo(path).isDir()) {
        if (error)
            *error = QStringLiteral("“%1”是一个文件夹，不是数据文件。请把这个文件夹改名或移走。")
                         .arg(name);
        return nullptr;
    }
    if (!QFileInfo(path).isReadable()) {
        if (error)
            *error = QStringLiteral("数据文件“%1”无法读取：没有读取权限。").arg(name);
        return nullptr;
    }
    if (!looksLikeDatabase(path)) {
        if (error)
            *error = QStringLiteral("数据文件“%1”已损坏或不是本程序的数据库文件"
                                    "（可能是旧版本的文件或空文件），无法读取。")
                         .arg(name);
        return nullptr;
    }
    std::unique_ptr<Database> db(new Database(path, nextConnectionName()));
    if (!db->openConnection(error))
        return nullptr;
    QSqlQuery probe(db->connection());
    if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))) {
        if (error)
            *error = describeSqlError(probe.lastError().text(), nullptr, name);
        return nullptr;
    }
    return db;
}

std::unique_ptr<Database> Database::create(const QString &path, QString *error) {
    if (Engine::onServer() && !Engine::isInMemory(path))
        return createOnServer(path, error);
    return createFile(path, error);
}

// Refuses any existing path, so a data file is never replaced.
std::unique_ptr<Database> Database::createFile(const QString &path, QString *error) {
    if (QFileInfo::exists(path)) {
        if (error)
            *error = QStringLiteral("数据文件“%1”已经存在。").arg(QFileInfo(path).fileName());
        return nullptr;
    }
    std::unique_ptr<Database> db(new Database(path, nextConnectionName()));
    if (!db->openConnection(error))
        return nullptr;
    // SQLite writes nothing until the first statement; make the file real now.
    if (!db->exec(QStringLiteral("PRAGMA user_version = 1"))) {
        if (error)
            *error = db->errorText();
        return nullptr;
    }
    // SQLite makes a new file 0644 whatever the file-creation mask allows; the
    // mask says private or group-writable (FolderPrivacy), and the file's
    // journals follow the file's mode.
    if (!Engine::isInMemory(path)) {
        // umask can only be read by setting it, so the old mask is put back at once. A mask of 027
        // gives 0640, and 002 gives 0664.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::chmod(QFile::encodeName(path).constData(), 0666 & ~mask);
    }
    return db;
}

// Lists ordinary and partitioned tables on the server, and skips SQLite's internal tables locally,
// in the order of their catalog rows. *ok tells an error apart from an empty store.
QStringList Database::tables(bool *ok) const {
    QStringList names;
    QSqlQuery query(connection());
    if (m_onServer)
        query.exec(QStringLiteral("SELECT relname FROM pg_class WHERE relkind IN ('r', 'p') AND "
                                  "relnamespace = %1 ORDER BY oid")
                       .arg(QLatin1String(CurrentSchemaOid)));
    else
        query.exec(
            QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT "
                           "LIKE 'sqlite_%' ORDER BY rowid"));
    while (query.next())
        names << query.value(0).toString();
    const bool read = !query.lastError().isValid();
    if (!read) {
        noteFailure(query.lastError());
        names.clear(); // never some of the tables as if they were all
    }
    if (ok)
        *ok = read;
    return names;
}

// Success clears m_unreachable. After a failure that lost the server, it calls itself once with
// retried set. That call goes through connection(), which reopens the connection. The flag keeps
// it to a single retry.
bool Database::hasTable(const QString &table, bool retried) const {
    QSqlQuery query(connection());
    if (m_onServer)
        query.prepare(QStringLiteral("SELECT 1 FROM pg_class WHERE relkind IN ('r', 'p') AND "
                                     "relnamespace = %1 AND relname = ?")
                          .arg(QLatin1String(CurrentSchemaOid)));
    else
        query.prepare(
            QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"));
    query.addBindValue(table);
    if (query.exec()) {
        m_unreachable = false;
        return query.next();
    }
    noteFailure(query.lastError());
    // A lost connection is opened again and asked once more.
    return m_unreachable && !m_inTransaction && !retried && hasTable(table, true);
}

// A missing table gives nullopt, as does any failed read.
std::optional<TableDef> Database::tableDef(const QString &table) const {
    if (!hasTable(table))
        return std::nullopt;
    TableDef def;
    def.name = table;
    if (m_onServer) {
        const QString tableOid = QStringLiteral("(SELECT oid FROM pg_class WHERE relname = ? AND "
                                                "relkind IN ('r', 'p') AND relnamespace = %1)")
                                     .arg(QLatin1String(CurrentSchemaOid));
        QSqlQuery columns(connection());
        columns.prepare(QStringLiteral("SELECT a.attname, t.typname, a.atttypmod FROM pg_attribute "
                                       "a JOIN pg_type t ON t.oid = a.atttypid WHERE a.attrelid = "
                                       "%1 AND a.attnum > 0 AND NOT a.attisdropped ORDER BY "
                                       "a.attnum")
                            .arg(tableOid));
        columns.addBindValue(table);
        if (!columns.exec()) {
            noteFailure(columns.lastError());
            return std::nullopt;
        }
        while (columns.next()) {
            const QString name = columns.value(0).toString();
            // The hidden order column is not part of the definition.
            if (name == hiddenKey())
                continue;
            const QString type = columns.value(1).toString();
            FieldDef field = FieldDef::text(name, 255); // a column we did not declare
            if (type == QLatin1String("int4"))
                field = FieldDef::longInteger(name);
            else if (type == QLatin1String("varchar") && columns.value(2).toInt() > 4)
                field = FieldDef::text(name, columns.value(2).toInt() - 4);
            else if (type == QLatin1String("mirelto_date"))
                field = FieldDef::date(name);
            else if (type == QLatin1String("mirelto_yes_no"))
                field = FieldDef::yesNo(name);
            def.fields << field;
        }
        if (columns.lastError().isValid()) {
            noteFailure(columns.lastError());
            return std::nullopt;
        }
        QSqlQuery unique(connection());
        // Only unique indexes on a single column that are not the primary key are collected.
        // indkey[0] is their one column.
        unique.prepare(QStringLiteral("SELECT a.attname FROM pg_index x JOIN pg_attribute a ON "
                                      "a.attrelid = x.indrelid AND a.attnum = x.indkey[0] WHERE "
                                      "x.indrelid = %1 AND x.indisunique AND NOT x.indisprimary "
                                      "AND x.indnatts = 1 ORDER BY x.indexrelid")
                           .arg(tableOid));
        unique.addBindValue(table);
        if (unique.exec()) {
            while (unique.next())
                def.uniqueFields << unique.value(0).toString();
        }
        if (unique.lastError().isValid()) {
            noteFailure(unique.lastError());
            return std::nullopt;
        }
        return def;
    }
    // Each read below is checked after its last row: a definition short of
    // a field or a unique index is no definition.
    const auto failed = [this](const QSqlQuery &query) {
        noteFailure(query.lastError());
        return std::nullopt;
    };
    QSqlQuery columns(connection());
    if (!columns.exec(QStringLiteral("PRAGMA table_info(%1)").arg(quoted(table))))
        return failed(columns);
    while (columns.next()) {
        FieldDef field;
        field.name = columns.value(1).toString();
        if (!parseDeclaredType(columns.value(2).toString(), field))
            field = FieldDef::text(field.name, 255); // a column we did not declare
        def.fields << field;
    }
    if (columns.lastError().isValid())
        return failed(columns);
    QSqlQuery indexes(connection());
    indexes.exec(QStringLiteral("PRAGMA index_list(%1)").arg(quoted(table)));
    QStringList uniqueIndexes;
    while (indexes.next()) {
        // Column 2 of index_list says whether the index is unique.
        if (indexes.value(2).toInt() == 1)
            uniqueIndexes << indexes.value(1).toString();
    }
    if (indexes.lastError().isValid())
        return failed(indexes);
    for (const QString &index : uniqueIndexes) {
        QSqlQuery info(connection());
        info.exec(QStringLiteral("PRAGMA index_info(%1)").arg(quoted(index)));
        QStringList indexColumns;
        while (info.next())
            indexColumns << info.value(2).toString();
        if (info.lastError().isValid())
            return failed(info);
        if (indexColumns.size() == 1)
            def.uniqueFields << indexColumns.first();
    }
    return def;
}

// The table and field names are validated before any SQL is built. A Text field needs a positive
// size. On the server, each unique index takes the name of its field.
bool Database::createTable(const TableDef &def) {
    if (!isAcceptableName(def.name)) {
        m_error = QStringLiteral("“%1”不能用作数据表的名称。").arg(def.name);
        return false;
    }
    QStringList lowered;
    QStringList columns;
    for (const FieldDef &field : def.fields) {
        if (!isAcceptableName(field.name)) {
            m_error = QStringLiteral("“%1”不能用作字段名称。").arg(field.name);
            return false;
        }
        // SQLite compares column names without regard to the case of Latin letters.
        if (lowered.contains(field.name.toLower())) {
            m_error = QStringLiteral("字段名称“%1”重复。").arg(field.name);
            return false;
        }
        // The server keeps record order in a column of this name.
        if (field.name.compare(hiddenKey(), Qt::CaseInsensitive) == 0) {
            m_error = QStringLiteral("“%1”是数据库保留的名称，不能用作字段名称。").arg(field.name);
            return false;
        }
        lowered << field.name.toLower();
        if (field.type == FieldType::Text && field.size <= 0) {
            m_error = QStringLiteral("文本字段“%1”必须有长度。").arg(field.name);
            return false;
        }
        if (m_onServer)
            columns << serverColumn(field);
        else
            columns << QStringLiteral("%1 %2 CHECK (%3)")
                           .arg(quoted(field.name), declaredType(field), checkFor(field));
    }
    // Last, so statements that list values without naming fields still fit.
    if (m_onServer)
        columns << QStringLiteral("%1 bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY")
                       .arg(quoted(hiddenKey()));
    const QString sql = QStringLiteral("CREATE TABLE %1 (%2)")
                            .arg(quoted(def.name), columns.join(QStringLiteral(", ")));
    if (!exec(sql))
        return false;
    for (const QString &unique : def.uniqueFields) {
        if (!createUniqueIndex(unique, def.name, unique))
            return false;
    }
    return true;
}

// Maps each field type to the server's column types. varchar(n) limits length in characters.
// COLLATE "C" orders text by code point. Any other type gets varchar(255).
QString Database::serverColumn(const FieldDef &field) const {
    const QString name = quoted(field.name);
    switch (field.type) {
    case FieldType::LongInteger:
        return name + QStringLiteral(" integer");
    case FieldType::Text:
        // Characters, as the files count them; compared by code point, as the files do.
        return QStringLiteral("%1 varchar(%2) COLLATE \"C\"").arg(name).arg(field.size);
    case FieldType::Date:
        return name + QStringLiteral(" mirelto_date");
    case FieldType::YesNo:
        return name + QStringLiteral(" mirelto_yes_no");
    }
    return name + QStringLiteral(" varchar(255)");
}

// Builds the same column text as createTable, CHECK clause included on SQLite.
bool Database::addField(const QString &table, const FieldDef &field) {
    if (!isAcceptableName(field.name)) {
        m_error = QStringLiteral("“%1”不能用作字段名称。").arg(field.name);
        return false;
    }
    const QString column = m_onServer
                               ? serverColumn(field)
                               : QStringLiteral("%1 %2 CHECK (%3)")
                                     .arg(quoted(field.name), declaredType(field), checkFor(field));
    return exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(quoted(table), column));
}

bool Database::createUniqueIndex(const QString &indexName, const QString &table,
                                 const QString &field) {
    return exec(QStringLiteral("CREATE UNIQUE INDEX %1 ON %2 (%3 ASC)")
                    .arg(quoted(indexName), quoted(table), quoted(field)));
}

// m_error is cleared on success, so errorText always describes the most recent statement.
bool Database::exec(const QString &sql, const QVariantList &values) {
    QSqlQuery query(connection());
    // The server prepares only queries and changes of records, not
    // definitions; a statement without values needs no preparing.
    if (values.isEmpty()) {
        if (!query.exec(sql)) {
            noteFailure(query.lastError());
            return false;
        }
        m_error.clear();
        return true;
    }
    if (!query.prepare(sql)) {
        noteFailure(query.lastError());
        return false;
    }
    for (const QVariant &value : values)
        query.addBindValue(bindable(query, value));
    if (!query.exec()) {
        noteFailure(query.lastError());
        return false;
    }
    m_error.clear();
    return true;
}

// The where text is spliced in as it is, and its placeholders are filled from values. The second
// pass runs only when the first failure marked the server lost and no transaction is open.
// connection() reopens the connection for that pass.
std::optional<qint64> Database::count(const QString &table, const QString &where,
                                      const QVariantList &values) {
    QString sql = QStringLiteral("SELECT count(*) FROM %1").arg(quoted(table));
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    // A lost connection is opened again and asked once more.
    for (int tries = 0; tries < 2 && (tries == 0 || (m_unreachable && !m_inTransaction)); ++tries) {
        QSqlQuery query(connection());
        query.setForwardOnly(true);
        bool read = query.prepare(sql);
        for (const QVariant &value : values)
            query.addBindValue(bindable(query, value));
        read = read && query.exec() && query.next();
        if (read) {
            m_unreachable = false;
            return query.value(0).toLongLong();
        }
        noteFailure(query.lastError());
    }
    return std::nullopt;
}

// Sets m_inTransaction only when the begin succeeded. That flag stops connection() from
// reconnecting in the middle of a transaction.
bool Database::transaction() {
    QSqlDatabase db = connection();
    bool begun = false;
    if (!m_onServer && sqliteHandle(db)) {
        // The write lock first: a transaction that has read before it writes
        // is refused at once when another desk writes meanwhile (SQLite will
        // not wait there, lest the two wait for each other), where asking for
        // the lock at the start waits out the busy timeout.
        QSqlQuery begin(db);
        begun = begin.exec(QStringLiteral("BEGIN IMMEDIATE"));
        if (!begun)
            noteFailure(begin.lastError());
    } else {
        begun = db.transaction();
        if (!begun)
            noteFailure(db.lastError());
    }
    if (begun)
        m_inTransaction = true;
    return begun;
}
// A failed commit leaves m_inTransaction set, so no reconnect happens until rollback.
bool Database::commit() {
    QSqlDatabase db = connection();
    const bool committed = db.commit();
    if (committed)
        m_inTransaction = false;
    else
        noteFailure(db.lastError());
    return committed;
}
// Clears the flag whether or not the rollback reached the store.
void Database::rollback() {
    connection().rollback();
    m_inTransaction = false;
}

// On SQLite the library's autocommit state decides, which also sees a transaction begun by a plain
// statement. A borrowed store assumes the caller's transaction is open.
bool Database::inTransaction() const {
    if (m_borrowed)
        return true;
    if (sqlite3 *handle = sqliteHandle(connection()))
        return sqlite3_get_autocommit(handle) == 0;
    return m_inTransaction;
}

} // namespace mirelto::store
