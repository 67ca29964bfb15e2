#include "Database.h"

#include <QAtomicInt>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace mirelto::store {

namespace {

QString nextConnectionName() {
    static QAtomicInt counter;
    return QStringLiteral("mirelto-store-%1").arg(counter.fetchAndAddRelaxed(1));
}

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
    return QStringLiteral("1");
}

} // namespace

Database::Database(const QString &path, const QString &connectionName)
    : m_path(path), m_connectionName(connectionName) {}

Database::~Database() {
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

QSqlDatabase Database::connection() const {
    return QSqlDatabase::database(m_connectionName, false);
}

bool Database::looksLikeDatabase(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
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
    QSqlQuery pragma(db);
    pragma.exec(QStringLiteral("PRAGMA foreign_keys = OFF"));
    return true;
}

std::unique_ptr<Database> Database::open(const QString &path, QString *error) {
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
    return db;
}

QStringList Database::tables() const {
    QStringList names;
    QSqlQuery query(connection());
    query.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT "
                              "LIKE 'sqlite_%' ORDER BY rowid"));
    while (query.next())
        names << query.value(0).toString();
    return names;
}

bool Database::hasTable(const QString &table) const {
    QSqlQuery query(connection());
    query.prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"));
    query.addBindValue(table);
    return query.exec() && query.next();
}

std::optional<TableDef> Database::tableDef(const QString &table) const {
    if (!hasTable(table))
        return std::nullopt;
    TableDef def;
    def.name = table;
    QSqlQuery columns(connection());
    if (!columns.exec(QStringLiteral("PRAGMA table_info(%1)").arg(quoted(table))))
        return std::nullopt;
    while (columns.next()) {
        FieldDef field;
        field.name = columns.value(1).toString();
        if (!parseDeclaredType(columns.value(2).toString(), field))
            field = FieldDef::text(field.name, 255); // a column we did not declare
        def.fields << field;
    }
    QSqlQuery indexes(connection());
    indexes.exec(QStringLiteral("PRAGMA index_list(%1)").arg(quoted(table)));
    QStringList uniqueIndexes;
    while (indexes.next()) {
        if (indexes.value(2).toInt() == 1)
            uniqueIndexes << indexes.value(1).toString();
    }
    for (const QString &index : uniqueIndexes) {
        QSqlQuery info(connection());
        info.exec(QStringLiteral("PRAGMA index_info(%1)").arg(quoted(index)));
        QStringList indexColumns;
        while (info.next())
            indexColumns << info.value(2).toString();
        if (indexColumns.size() == 1)
            def.uniqueFields << indexColumns.first();
    }
    return def;
}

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
        lowered << field.name.toLower();
        if (field.type == FieldType::Text && field.size <= 0) {
            m_error = QStringLiteral("文本字段“%1”必须有长度。").arg(field.name);
            return false;
        }
        columns << QStringLiteral("%1 %2 CHECK (%3)")
                       .arg(quoted(field.name), declaredType(field), checkFor(field));
    }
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

bool Database::createUniqueIndex(const QString &indexName, const QString &table,
                                 const QString &field) {
    return exec(QStringLiteral("CREATE UNIQUE INDEX %1 ON %2 (%3 ASC)")
                    .arg(quoted(indexName), quoted(table), quoted(field)));
}

bool Database::exec(const QString &sql, const QVariantList &values) {
    QSqlQuery query(connection());
    if (!query.prepare(sql)) {
        m_error = describeSqlError(query.lastError().text(), nullptr, QFileInfo(m_path).fileName());
        return false;
    }
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec()) {
        m_error = describeSqlError(query.lastError().text(), nullptr, QFileInfo(m_path).fileName());
        return false;
    }
    m_error.clear();
    return true;
}

std::optional<qint64> Database::count(const QString &table, const QString &where,
                                      const QVariantList &values) {
    QString sql = QStringLiteral("SELECT count(*) FROM %1").arg(quoted(table));
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    QSqlQuery query(connection());
    query.setForwardOnly(true);
    if (!query.prepare(sql)) {
        m_error = describeSqlError(query.lastError().text(), nullptr, QFileInfo(m_path).fileName());
        return std::nullopt;
    }
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec() || !query.next()) {
        m_error = describeSqlError(query.lastError().text(), nullptr, QFileInfo(m_path).fileName());
        return std::nullopt;
    }
    return query.value(0).toLongLong();
}

bool Database::transaction() {
    return connection().transaction();
}
bool Database::commit() {
    return connection().commit();
}
void Database::rollback() {
    connection().rollback();
}

QString describeSqlError(const QString &driverText, const TableDef *table,
                         const QString &fileName) {
    if (driverText.contains(QLatin1String("UNIQUE constraint failed"))) {
        const qsizetype dot = driverText.lastIndexOf(QLatin1Char('.'));
        QString field =
            dot >= 0 ? driverText.mid(dot + 1).section(QLatin1Char(' '), 0, 0) : QString();
        field = field.trimmed();
        if (!field.isEmpty())
            return QStringLiteral("“%1”的值已经存在，不能重复。").arg(field);
        return QStringLiteral("该记录的值已经存在，不能重复。");
    }
    if (driverText.contains(QLatin1String("CHECK constraint failed")) && table) {
        for (const FieldDef &field : table->fields) {
            if (driverText.contains(quoted(field.name)) || driverText.contains(field.name))
                return QStringLiteral("“%1”只能保存%2。").arg(field.name, describe(field));
        }
    }
    // The rest are troubles of the file or the disk: said in the operator's
    // words, with the engine's own text kept for whoever reads the log.
    qWarning("store: %s%s%s", qUtf8Printable(fileName), fileName.isEmpty() ? "" : ": ",
             qUtf8Printable(driverText));
    const QString file = fileName.isEmpty() ? QStringLiteral("数据文件")
                                            : QStringLiteral("数据文件“%1”").arg(fileName);
    const auto says = [&driverText](const char *text) {
        return driverText.contains(QLatin1String(text), Qt::CaseInsensitive);
    };
    if (says("malformed") || says("not a database") || says("file is encrypted") ||
        says("database corrupt"))
        return QStringLiteral("%1已损坏，无法读取。请从备份中恢复它，或请技术人员检查。").arg(file);
    if (says("disk is full") || says("database or disk is full"))
        return QStringLiteral("磁盘空间不足，%1无法写入。请腾出磁盘空间后再试。").arg(file);
    if (says("database is locked") || says("database table is locked"))
        return QStringLiteral("%1正被另一个程序使用，请稍后再试。").arg(file);
    if (says("readonly") || says("read-only"))
        return QStringLiteral("%1或它所在的文件夹是只读的，无法写入。").arg(file);
    if (says("unable to open"))
        return QStringLiteral("%1无法打开：文件夹可能是只读的，或者没有权限。").arg(file);
    if (says("disk I/O error"))
        return QStringLiteral("读写%1时磁盘出错。").arg(file);
    if (says("no such table"))
        return QStringLiteral("%1中缺少数据表。").arg(file);
    if (says("no such column") || says("has no column"))
        return QStringLiteral("%1中缺少字段。").arg(file);
    return QStringLiteral("%1操作失败。").arg(file);
}

} // namespace mirelto::store
