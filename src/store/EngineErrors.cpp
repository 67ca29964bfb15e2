#include "EngineErrors.h"

#include "Logging.h"
#include "RowIds.h"

#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>

#include <libpq-fe.h>

namespace mirelto::store {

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
    // The server names the unique index and repeats the key: Key ("编号")=(17).
    if (driverText.contains(QLatin1String("duplicate key value violates unique constraint"))) {
        static const QRegularExpression key(QStringLiteral("Key \\(\"?([^\")]+)\"?\\)="));
        const QString field = key.match(driverText).captured(1);
        if (!field.isEmpty())
            return QStringLiteral("“%1”的值已经存在，不能重复。").arg(field);
        return QStringLiteral("该记录的值已经存在，不能重复。");
    }
    if (table && driverText.contains(QLatin1String("value too long for type character varying("))) {
        static const QRegularExpression size(QStringLiteral("character varying\\((\\d+)\\)"));
        const int limit = size.match(driverText).captured(1).toInt();
        for (const FieldDef &field : table->fields) {
            if (field.type == FieldType::Text && field.size == limit)
                return QStringLiteral("“%1”只能保存%2。").arg(field.name, describe(field));
        }
        return QStringLiteral("文本太长，超过了字段能保存的字数。");
    }
    if (table && (driverText.contains(QLatin1String("violates check constraint")) ||
                  driverText.contains(QLatin1String("out of range")) ||
                  driverText.contains(QLatin1String("invalid input syntax")))) {
        for (const FieldDef &field : table->fields) {
            if (driverText.contains(quoted(field.name)))
                return QStringLiteral("“%1”只能保存%2。").arg(field.name, describe(field));
        }
        return QStringLiteral("数据的类型或范围不符合字段的要求。");
    }
    if (driverText.contains(QLatin1String("CHECK constraint failed")) && table) {
        for (const FieldDef &field : table->fields) {
            if (driverText.contains(quoted(field.name)) || driverText.contains(field.name))
                return QStringLiteral("“%1”只能保存%2。").arg(field.name, describe(field));
        }
    }
    // The rest are troubles of the file or the disk: said in the operator's
    // words, with the engine's own text kept for whoever reads the log.
    qCWarning(lcStore, "%s%s%s", qUtf8Printable(fileName), fileName.isEmpty() ? "" : ": ",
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
    // The server's own troubles: libpq's words for a connection lost or refused.
    for (const char *lost :
         {"server closed the connection", "no connection to the server", "terminating connection",
          "could not connect", "connection to server", "could not receive data from server",
          "could not send data to server", "connection refused", "connection reset", "broken pipe",
          "EOF detected", "timeout expired", "connection timed out",
          "the database system is shutting down", "the database system is starting up",
          "the database system is in recovery mode", "lost synchronization with server"}) {
        if (says(lost))
            return lostConnectionText(fileName);
    }
    if (says("could not obtain lock") || says("deadlock detected") || says("could not serialize"))
        return QStringLiteral("%1正被另一处使用，请稍后再试。").arg(file);
    if (says("permission denied"))
        return QStringLiteral("数据库服务器不允许这个用户读写%1。").arg(file);
    if (says("relation") && says("does not exist"))
        return QStringLiteral("%1中缺少数据表。").arg(file);
    if (says("column") && says("does not exist"))
        return QStringLiteral("%1中缺少字段。").arg(file);
    if (says("could not extend file") || says("No space left"))
        return QStringLiteral("数据库服务器的磁盘空间不足，%1无法写入。").arg(file);
    if (says("no such table"))
        return QStringLiteral("%1中缺少数据表。").arg(file);
    if (says("no such column") || says("has no column"))
        return QStringLiteral("%1中缺少字段。").arg(file);
    return QStringLiteral("%1操作失败。").arg(file);
}

QString lostConnectionText(const QString &fileName) {
    const QString file = fileName.isEmpty() ? QStringLiteral("数据文件")
                                            : QStringLiteral("数据文件“%1”").arg(fileName);
    return QStringLiteral("与数据库服务器的连接断开了，%1无法读写。请检查服务器和网络后再试。")
        .arg(file);
}

bool connectionLost(const QSqlDatabase &db) {
    if (!db.isValid() || db.driverName() != QLatin1String("QPSQL") || !db.driver())
        return false;
    PGconn *conn = serverHandle(db);
    return !conn || PQstatus(conn) == CONNECTION_BAD;
}

namespace {

QString fieldNamed(const QString &text, const TableDef *table) {
    if (!table)
        return {};
    for (const FieldDef &field : table->fields) {
        if (text.contains(quoted(field.name)))
            return field.name;
    }
    return {};
}

} // namespace

QString describeSqlError(const QSqlError &error, const TableDef *table, const QString &fileName,
                         const QSqlDatabase &db) {
    const QString state = error.nativeErrorCode();
    const QString text = error.text();
    static const QRegularExpression sqlState(QStringLiteral("^[0-9A-Z]{5}$"));
    // SQLite's codes are numbers of up to four digits; the server's are five characters.
    if (!sqlState.match(state).hasMatch()) {
        if (connectionLost(db))
            return describeSqlError(QStringLiteral("server closed the connection"), table,
                                    fileName);
        return describeSqlError(text, table, fileName);
    }
    qWarning("store: %s%s%s", qUtf8Printable(fileName), fileName.isEmpty() ? "" : ": ",
             qUtf8Printable(text));
    const QString file = fileName.isEmpty() ? QStringLiteral("数据文件")
                                            : QStringLiteral("数据文件“%1”").arg(fileName);
    if (state == QLatin1String("23505")) {
        // The detail repeats the key as (field)=(value) in every language.
        static const QRegularExpression key(QStringLiteral("\\(\"?([^\")]+)\"?\\)=\\("));
        const QString field = key.match(text).captured(1);
        if (!field.isEmpty())
            return QStringLiteral("“%1”的值已经存在，不能重复。").arg(field);
        return QStringLiteral("该记录的值已经存在，不能重复。");
    }
    if (state == QLatin1String("22001")) {
        // The message names the size of the type, as (8), in every language.
        static const QRegularExpression size(QStringLiteral("\\((\\d+)\\)"));
        const int limit = size.match(text).captured(1).toInt();
        for (const FieldDef &field : table ? table->fields : QList<FieldDef>()) {
            if (field.type == FieldType::Text && field.size == limit)
                return QStringLiteral("“%1”只能保存%2。").arg(field.name, describe(field));
        }
        return QStringLiteral("文本太长，超过了字段能保存的字数。");
    }
    if (state == QLatin1String("23514") || state == QLatin1String("23502") ||
        state.startsWith(QLatin1String("22"))) {
        const QString field = fieldNamed(text, table);
        if (!field.isEmpty())
            return QStringLiteral("“%1”只能保存%2。")
                .arg(field, describe(table->fields.at(table->indexOf(field))));
        return QStringLiteral("数据的类型或范围不符合字段的要求。");
    }
    // 57P01-57P03: the server ends or refuses sessions (shut down, restarting).
    if (state.startsWith(QLatin1String("08")) || state.startsWith(QLatin1String("57P")) ||
        connectionLost(db))
        return lostConnectionText(fileName);
    if (state == QLatin1String("57014"))
        return QStringLiteral("数据库服务器没有及时完成，%1的这次读写已停止。请稍后再试。")
            .arg(file);
    if (state == QLatin1String("55P03") || state == QLatin1String("40P01") ||
        state == QLatin1String("40001"))
        return QStringLiteral("%1正被另一处使用，请稍后再试。").arg(file);
    if (state == QLatin1String("42501"))
        return QStringLiteral("数据库服务器不允许这个用户读写%1。").arg(file);
    if (state == QLatin1String("42P01") || state == QLatin1String("3F000"))
        return QStringLiteral("%1中缺少数据表。").arg(file);
    if (state == QLatin1String("42703"))
        return QStringLiteral("%1中缺少字段。").arg(file);
    if (state == QLatin1String("53100"))
        return QStringLiteral("数据库服务器的磁盘空间不足，%1无法写入。").arg(file);
    return QStringLiteral("%1操作失败。").arg(file);
}

} // namespace mirelto::store
