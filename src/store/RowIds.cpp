#include "RowIds.h"

#include "Database.h"
#include "Engine.h"
#include "FieldDef.h"
#include "ServerConnection.h"
#include "StatementWatch.h"
#include "WorkPacer.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>

namespace mirelto::store {

namespace {

bool bindValue(sqlite3_stmt *statement, int at, const QVariant &value) {
    if (!value.isValid() || value.isNull())
        return sqlite3_bind_null(statement, at) == SQLITE_OK;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Bool:
        return sqlite3_bind_int64(statement, at, value.toLongLong()) == SQLITE_OK;
    case QMetaType::Double:
        return sqlite3_bind_double(statement, at, value.toDouble()) == SQLITE_OK;
    default: {
        const QByteArray text = value.toString().toUtf8();
        return sqlite3_bind_text(statement, at, text.constData(), int(text.size()),
                                 SQLITE_TRANSIENT) == SQLITE_OK;
    }
    }
}

// Prepares and runs a forward-only statement with the values bound in order;
// false with the driver's text in *error.
bool runBound(QSqlQuery &query, const QString &sql, const QVariantList &values, QString *error) {
    query.setForwardOnly(true);
    if (!query.prepare(sql)) {
        *error = query.lastError().text();
        return false;
    }
    for (const QVariant &value : values)
        query.addBindValue(bindable(query, value));
    if (!query.exec()) {
        *error = query.lastError().text();
        return false;
    }
    return true;
}

bool readThroughQuery(const QSqlDatabase &db, const QString &sql, const QVariantList &values,
                      std::vector<qint64> *ids, QString *error) {
    QSqlQuery query(db);
    if (!runBound(query, sql, values, error))
        return false;
    while (query.next())
        ids->push_back(query.value(0).toLongLong());
    // Cut short, the ids read are not the result.
    if (query.lastError().isValid()) {
        *error = query.lastError().text();
        ids->clear();
        return false;
    }
    return true;
}

// "1,5,3" into its numbers; false on anything else.
bool parseIdList(QStringView text, std::vector<qint64> *ids) {
    ids->reserve(static_cast<size_t>(text.count(u',')) + 1);
    qint64 id = 0;
    bool digits = false;
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9') {
            if (id > (std::numeric_limits<qint64>::max() - 9) / 10)
                return false;
            id = id * 10 + (c.unicode() - u'0');
            digits = true;
        } else if (c == u',' && digits) {
            ids->push_back(id);
            id = 0;
            digits = false;
        } else {
            return false;
        }
    }
    if (!digits)
        return false;
    ids->push_back(id);
    return true;
}

} // namespace

sqlite3 *sqliteHandle(const QSqlDatabase &db) {
    if (!db.driver() || db.driverName() != QLatin1String("QSQLITE"))
        return nullptr;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.data());
}

pg_conn *serverHandle(const QSqlDatabase &db) {
    if (!db.driver() || db.driverName() != QLatin1String("QPSQL"))
        return nullptr;
    const QVariant handle = db.driver()->handle();
    // Qt records the type by libpq's struct name, not by its PGconn typedef.
    if (!handle.isValid() ||
        (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0))
        return nullptr;
    return *static_cast<pg_conn *const *>(handle.data());
}

namespace {

// Runs the statement on an SQLite handle and collects the ids; the pacer,
// when given, watches the statement and gets a tick per id.
bool stepIds(sqlite3 *handle, const QString &sql, const QVariantList &values,
             std::vector<qint64> *ids, QString *error, WorkPacer *pacer) {
    sqlite3_stmt *statement = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &statement, nullptr) !=
        SQLITE_OK) {
        *error = QString::fromUtf8(sqlite3_errmsg(handle));
        sqlite3_finalize(statement);
        return false;
    }
    for (int i = 0; i < values.size(); ++i) {
        if (!bindValue(statement, i + 1, values.at(i))) {
            *error = QString::fromUtf8(sqlite3_errmsg(handle));
            sqlite3_finalize(statement);
            return false;
        }
    }
    if (pacer)
        pacer->watch(handle);
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
        ids->push_back(sqlite3_column_int64(statement, 0));
        if (pacer && ids->size() % 1024 == 0 && !pacer->tick()) {
            step = SQLITE_INTERRUPT;
            break;
        }
    }
    if (pacer)
        pacer->unwatch();
    const bool ok = step == SQLITE_DONE;
    if (!ok) {
        *error = step == SQLITE_INTERRUPT ? QStringLiteral("interrupted")
                                          : QString::fromUtf8(sqlite3_errmsg(handle));
        ids->clear();
    }
    sqlite3_finalize(statement);
    return ok;
}

} // namespace

bool readRowIds(const QSqlDatabase &db, const QString &sql, const QVariantList &values,
                std::vector<qint64> *ids, QString *error) {
    ids->clear();
    sqlite3 *handle = sqliteHandle(db);
    if (!handle)
        return readThroughQuery(db, sql, values, ids, error);
    return stepIds(handle, sql, values, ids, error, nullptr);
}

bool readRowIdsPaced(const QString &path, const QString &sql, const QVariantList &values,
                     std::vector<qint64> *ids, QString *error, WorkPacer &pacer) {
    ids->clear();
    // A connection of its own: the turns paint the grid, which reads cards
    // through the window's connection, and a statement's progress handler
    // must leave its connection alone.
    sqlite3 *handle = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &handle, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK) {
        *error = QString::fromUtf8(handle ? sqlite3_errmsg(handle) : "out of memory");
        sqlite3_close(handle);
        return false;
    }
    sqlite3_busy_timeout(handle, 10000);
    sqlite3_db_config(handle, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(handle, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    const bool ok = stepIds(handle, sql, values, ids, error, &pacer);
    sqlite3_close(handle);
    return ok;
}

bool readRowIdsAtOnce(const QSqlDatabase &db, const QString &table, const QString &where,
                      const QVariantList &values, std::vector<qint64> *ids, QString *error) {
    ids->clear();
    // No ORDER BY: the ids are put in order here, for less than a sort on the server.
    QString sql = QStringLiteral("SELECT string_agg(%1::text, ',') FROM %2")
                      .arg(quoted(Database::hiddenKey()), quoted(table));
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    QSqlQuery query(db);
    const StatementWatch::Scope watch(db);
    if (!runBound(query, sql, values, error))
        return false;
    if (!query.next()) {
        *error = query.lastError().text();
        return false;
    }
    const QVariant list = query.value(0);
    if (list.isNull())
        return true; // no record meets the condition
    if (!parseIdList(list.toString(), ids)) {
        *error = QStringLiteral("unreadable row id list");
        ids->clear();
        return false;
    }
    if (!std::is_sorted(ids->begin(), ids->end()))
        std::sort(ids->begin(), ids->end());
    return true;
}

bool readRowIdsAtOncePaced(const QString &schema, const QString &table, const QString &where,
                           const QVariantList &values, std::vector<qint64> *ids, QString *error,
                           WorkPacer &pacer) {
    ids->clear();
    std::mutex lock;
    std::condition_variable changed;
    bool done = false;
    bool ok = false;
    qint64 backend = 0;       // the worker's server process, once connected
    bool stopAsked = false;   // before the statement began
    QString why;
    std::vector<qint64> read;
    std::thread worker([&] {
        bool readOk = false;
        QString readWhy;
        {
            // Made, used and closed on this thread, as Qt's connections must be.
            ServerConnection connection(Engine::server(), schema);
            if (connection.open(&readWhy)) {
                QSqlQuery who(connection.connection());
                const qint64 pid =
                    who.exec(QStringLiteral("SELECT pg_backend_pid()")) && who.next()
                        ? who.value(0).toLongLong()
                        : 0;
                bool go = false;
                {
                    std::lock_guard guard(lock);
                    backend = pid;
                    go = !stopAsked;
                }
                readOk = go && readRowIdsAtOnce(connection.connection(), table, where, values,
                                                &read, &readWhy);
            }
        }
        std::lock_guard guard(lock);
        ok = readOk;
        why = readWhy;
        done = true;
        changed.notify_one();
    });
    bool cancelled = false;
    for (;;) {
        const bool goOn = pacer.tick();
        std::unique_lock guard(lock);
        if (!goOn && !cancelled) {
            cancelled = true;
            stopAsked = true;
            if (backend != 0 && !done) {
                const qint64 pid = backend;
                guard.unlock();
                // Our own role may cancel its own statement.
                ServerConnection canceller(Engine::server(), schema);
                if (canceller.open(nullptr)) {
                    QSqlQuery cancel(canceller.connection());
                    cancel.prepare(QStringLiteral("SELECT pg_cancel_backend(?)"));
                    cancel.addBindValue(pid);
                    cancel.exec();
                }
                guard.lock();
            }
        }
        if (changed.wait_for(guard, std::chrono::milliseconds(10), [&] { return done; }))
            break;
    }
    worker.join();
    if (cancelled || pacer.stopped()) {
        *error = QStringLiteral("interrupted");
        return false;
    }
    if (!ok) {
        *error = why;
        return false;
    }
    *ids = std::move(read);
    return true;
}

} // namespace mirelto::store
