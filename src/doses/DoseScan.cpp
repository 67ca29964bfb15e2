#include "DoseScan.h"

#include "store/Database.h"
#include "store/RowIds.h"
#include "store/Schema.h"
#include "store/WorkPacer.h"

#include <QSqlError>
#include <QSqlQuery>

#include <QThread>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace mirelto::doses {

class DoseScanner {
public:
    static ScannedCard onStatement(sqlite3_stmt *statement, int columns) {
        ScannedCard card;
        card.m_statement = statement;
        card.m_columns = columns;
        return card;
    }
    static ScannedCard onValues(const std::vector<QByteArray> &dates,
                                const std::vector<QByteArray> &marks,
                                const std::vector<QByteArray> &fields) {
        ScannedCard card;
        card.m_dates = &dates;
        card.m_marks = &marks;
        card.m_fields = &fields;
        return card;
    }
};

const char *ScannedCard::date(int column) const {
    if (m_statement)
        return reinterpret_cast<const char *>(
            sqlite3_column_text(static_cast<sqlite3_stmt *>(m_statement), 2 + 2 * column));
    const QByteArray &date = (*m_dates)[static_cast<size_t>(column)];
    return date.isNull() ? nullptr : date.constData();
}

bool ScannedCard::marked(int column) const {
    if (m_statement) {
        const unsigned char *mark =
            sqlite3_column_text(static_cast<sqlite3_stmt *>(m_statement), 3 + 2 * column);
        return mark && *mark;
    }
    return !(*m_marks)[static_cast<size_t>(column)].isEmpty();
}

const char *ScannedCard::mark(int column) const {
    if (m_statement)
        return reinterpret_cast<const char *>(
            sqlite3_column_text(static_cast<sqlite3_stmt *>(m_statement), 3 + 2 * column));
    const QByteArray &mark = (*m_marks)[static_cast<size_t>(column)];
    return mark.isNull() ? nullptr : mark.constData();
}

const char *ScannedCard::field(int extra) const {
    if (m_statement)
        return reinterpret_cast<const char *>(sqlite3_column_text(
            static_cast<sqlite3_stmt *>(m_statement), 2 + 2 * m_columns + extra));
    const QByteArray &text = (*m_fields)[static_cast<size_t>(extra)];
    return text.isNull() ? nullptr : text.constData();
}

namespace {

// rowid, 编号, then per vaccine its date and its mark, then the further fields.
QString scanStatement(const QList<store::VaccineColumn> &columns, const QStringList &fields) {
    QStringList names{QStringLiteral("rowid"), store::quoted(store::schema::CardNumber)};
    for (const store::VaccineColumn &column : columns)
        names << store::quoted(column.name) << store::quoted(column.markName);
    for (const QString &field : fields)
        names << store::quoted(field);
    return QStringLiteral("SELECT %1 FROM %2")
        .arg(names.join(QStringLiteral(", ")), store::quoted(store::schema::CardTable));
}

QString stoppedText() {
    return QStringLiteral("已取消。");
}

// A run of cards by their row ids, both ends included.
struct RowRange {
    qint64 first = 0;
    qint64 last = 0;
};

// Reads one run of cards (or all of them) on one connection. On the calling
// thread the pacer turns every few dozen cards; on a worker thread the shared
// stop flag is looked at as often. A stop by the pacer tells the other parts.
bool scanOnSqlite(sqlite3 *handle, const QString &sql, int columns,
                  const std::optional<RowRange> &range, int part, const DoseVisit &visit,
                  store::WorkPacer *pacer, std::atomic<bool> &stop, QString *error) {
    sqlite3_stmt *statement = nullptr;
    const QByteArray text =
        (range ? sql + QStringLiteral(" WHERE rowid BETWEEN ? AND ?") : sql).toUtf8();
    if (sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &statement, nullptr) !=
        SQLITE_OK) {
        *error = QString::fromUtf8(sqlite3_errmsg(handle));
        sqlite3_finalize(statement);
        return false;
    }
    if (range) {
        sqlite3_bind_int64(statement, 1, range->first);
        sqlite3_bind_int64(statement, 2, range->last);
    }
    const auto goOn = [&] {
        if (pacer && !pacer->tick())
            stop = true;
        return !stop.load(std::memory_order_relaxed);
    };
    // Straight from SQLite's row, without a QVariant per column: a million
    // cards of 22 vaccines are 44 million values.
    ScannedCard card = DoseScanner::onStatement(statement, columns);
    int step = SQLITE_ROW;
    bool stopped = false;
    qint64 scanned = 0; // the clock is looked at every few dozen cards
    while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
        card.rowid = sqlite3_column_int64(statement, 0);
        card.number = sqlite3_column_int(statement, 1);
        visit(part, card);
        if (++scanned % 64 == 0 && !goOn()) {
            stopped = true;
            break;
        }
    }
    // A stop asked for during the last cards counts too.
    stopped = stopped || (step == SQLITE_DONE && !goOn());
    const bool ok = !stopped && step == SQLITE_DONE;
    if (!ok)
        *error = stopped ? stoppedText()
                         : store::describeSqlError(QString::fromUtf8(sqlite3_errmsg(handle)));
    sqlite3_finalize(statement);
    return ok;
}

bool scanThroughQuery(store::Database &cards, const QString &sql, int columnCount, int fieldCount,
                      const DoseVisit &visit, store::WorkPacer *pacer, QString *error) {
    QSqlQuery query(cards.connection());
    query.setForwardOnly(true);
    if (!query.exec(sql)) {
        *error = store::describeSqlError(query.lastError(), nullptr, {}, cards.connection());
        return false;
    }
    std::vector<QByteArray> dates(static_cast<size_t>(columnCount));
    std::vector<QByteArray> marks(static_cast<size_t>(columnCount));
    std::vector<QByteArray> fields(static_cast<size_t>(fieldCount));
    ScannedCard card = DoseScanner::onValues(dates, marks, fields);
    qint64 scanned = 0;
    while (query.next()) {
        card.rowid = query.value(0).toLongLong();
        card.number = query.value(1).toInt();
        for (int k = 0; k < columnCount; ++k) {
            const QVariant date = query.value(2 + 2 * k);
            dates[static_cast<size_t>(k)] = date.isNull() ? QByteArray() : date.toString().toUtf8();
            const QVariant mark = query.value(3 + 2 * k);
            marks[static_cast<size_t>(k)] = mark.isNull() ? QByteArray() : mark.toString().toUtf8();
        }
        for (int f = 0; f < fieldCount; ++f) {
            const QVariant value = query.value(2 + 2 * columnCount + f);
            // Dates come back as dates from the server: as yyyy-MM-dd, as SQLite keeps them.
            fields[static_cast<size_t>(f)] = value.isNull() ? QByteArray()
                                             : value.metaType().id() == QMetaType::QDate
                                                 ? value.toDate().toString(Qt::ISODate).toUtf8()
                                                 : value.toString().toUtf8();
        }
        visit(0, card);
        if (pacer && ++scanned % 64 == 0 && !pacer->tick()) {
            *error = stoppedText();
            return false;
        }
    }
    if (query.lastError().isValid()) {
        *error = store::describeSqlError(query.lastError(), nullptr, {}, cards.connection());
        return false;
    }
    if (pacer && !pacer->tick()) {
        *error = stoppedText();
        return false;
    }
    return true;
}

// A read-only connection of its own to the card file, without SQLite's
// locking of every call (one thread at a time uses it), which costs a third
// of the pass.
sqlite3 *openForScan(const QString &path) {
    sqlite3 *own = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &own, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        sqlite3_close(own);
        return nullptr;
    }
    sqlite3_busy_timeout(own, 10000);
    // The pages read straight from the file's mapping, not copied in one by
    // one through read calls (most of the pass's time in the system). The
    // scan holds its read lock to the end, so no desk writes or shrinks the
    // file under the mapping meanwhile.
    sqlite3_exec(own, "PRAGMA mmap_size = 2147418112", nullptr, nullptr, nullptr);
    return own;
}

// The cards' row ids cut into at most `parts` runs of about the same size;
// none for an empty table, one for a small one.
std::vector<RowRange> cutIntoRuns(sqlite3 *handle, int parts) {
    std::vector<RowRange> runs;
    sqlite3_stmt *statement = nullptr;
    // Each in a select of its own, which SQLite answers from the ends of the
    // table; both in one would read every row.
    const QByteArray sql =
        QStringLiteral("SELECT (SELECT min(rowid) FROM %1), (SELECT max(rowid) FROM %1)")
            .arg(store::quoted(store::schema::CardTable))
            .toUtf8();
    if (sqlite3_prepare_v2(handle, sql.constData(), int(sql.size()), &statement, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_type(statement, 0) != SQLITE_NULL) {
        const qint64 first = sqlite3_column_int64(statement, 0);
        const qint64 last = sqlite3_column_int64(statement, 1);
        // Below a few thousand cards a thread costs more than it saves.
        constexpr qint64 LeastPerPart = 8192;
        const qint64 span = last - first + 1;
        const qint64 count = std::clamp<qint64>(span / LeastPerPart, 1, parts);
        for (qint64 i = 0; i < count; ++i)
            runs.push_back({first + span * i / count, first + span * (i + 1) / count - 1});
    }
    sqlite3_finalize(statement);
    return runs;
}

// Reads the runs at once, each on a thread of its own, while the calling
// thread only keeps the pacer turning until they are done: a window's turns
// (its progress window, its repaints) then never hold up a run, as they did
// when the calling thread read the first run between them.
bool scanFileInParts(const QString &path, sqlite3 *first, const QString &sql, int columns,
                     const DoseVisit &visit, store::WorkPacer *pacer, QString *error) {
    const std::vector<RowRange> runs = cutIntoRuns(first, doseScanParts());
    if (runs.size() <= 1) {
        std::atomic<bool> stop = false;
        return scanOnSqlite(first, sql, columns,
                            runs.empty() ? std::nullopt : std::optional(runs.front()), 0, visit,
                            pacer, stop, error);
    }
    std::atomic<bool> stop = false;
    std::vector<QString> errors(runs.size());
    std::vector<char> oks(runs.size(), 0);
    std::mutex doneLock;
    std::condition_variable doneSignal;
    size_t running = runs.size();
    std::vector<std::thread> workers;
    for (size_t part = 0; part < runs.size(); ++part) {
        workers.emplace_back([&, part] {
            sqlite3 *own = part == 0 ? first : openForScan(path);
            if (!own)
                errors[part] = QStringLiteral("无法打开数据库文件。");
            else
                oks[part] = scanOnSqlite(own, sql, columns, runs[part], static_cast<int>(part),
                                         visit, nullptr, stop, &errors[part]);
            if (part > 0)
                sqlite3_close(own);
            if (!oks[part])
                stop = true;
            std::lock_guard lock(doneLock);
            --running;
            doneSignal.notify_one();
        });
    }
    for (;;) {
        std::unique_lock lock(doneLock);
        if (doneSignal.wait_for(lock, std::chrono::milliseconds(10), [&] { return running == 0; }))
            break;
        lock.unlock();
        if (pacer && !pacer->tick())
            stop = true;
    }
    for (std::thread &worker : workers)
        worker.join();
    // A stop by the operator is said as such, not as the other parts' ends.
    if (pacer && pacer->stopped()) {
        *error = stoppedText();
        return false;
    }
    for (size_t part = 0; part < runs.size(); ++part) {
        if (!oks[part] && errors[part] != stoppedText()) {
            *error = errors[part];
            return false;
        }
    }
    if (std::find(oks.begin(), oks.end(), 0) != oks.end()) {
        *error = stoppedText();
        return false;
    }
    return true;
}

} // namespace

int doseScanParts() {
    // Two or four cores at a desk; more threads than that only wait on the disk.
    return std::clamp(QThread::idealThreadCount(), 1, 4);
}

bool scanDoses(store::Database &cards, const QList<store::VaccineColumn> &columns,
               const DoseVisit &visit, store::WorkPacer *pacer, QString *error) {
    return scanCards(cards, columns, {}, visit, pacer, error);
}

bool scanCards(store::Database &cards, const QList<store::VaccineColumn> &columns,
               const QStringList &fields, const DoseVisit &visit, store::WorkPacer *pacer,
               QString *error) {
    const QString sql = scanStatement(columns, fields);
    const int count = static_cast<int>(columns.size());
    QString why;
    bool ok = false;
    // Turns come between two cards, never inside SQLite, so the window may
    // read cards through its own connection meanwhile.
    sqlite3 *handle = store::sqliteHandle(cards.connection());
    sqlite3 *own =
        handle && cards.path() != QLatin1String(":memory:") ? openForScan(cards.path()) : nullptr;
    if (own) {
        ok = scanFileInParts(cards.path(), own, sql, count, visit, pacer, &why);
    } else if (handle) {
        std::atomic<bool> stop = false;
        ok = scanOnSqlite(handle, sql, count, std::nullopt, 0, visit, pacer, stop, &why);
    } else {
        ok = scanThroughQuery(cards, sql, count, static_cast<int>(fields.size()), visit, pacer,
                              &why);
    }
    sqlite3_close(own);
    if (!ok && error) {
        const auto def = cards.tableDef(store::schema::CardTable);
        *error = why == stoppedText() ? why : store::describeSqlError(why, def ? &*def : nullptr);
    }
    return ok;
}

} // namespace mirelto::doses
