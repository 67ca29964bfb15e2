#include "DoseScan.h"

#include "store/Database.h"
#include "store/RowIds.h"
#include "store/Schema.h"
#include "store/WorkPacer.h"

#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

namespace mirelto::cards {

class DoseScanner {
public:
    static ScannedCard onStatement(sqlite3_stmt *statement) {
        ScannedCard card;
        card.m_statement = statement;
        return card;
    }
    static ScannedCard onValues(const std::vector<QByteArray> &dates,
                                const std::vector<char> &marks) {
        ScannedCard card;
        card.m_dates = &dates;
        card.m_marks = &marks;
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
    return (*m_marks)[static_cast<size_t>(column)] != 0;
}

namespace {

// rowid, 编号, then per vaccine its date and its mark.
QString scanStatement(const QList<store::VaccineColumn> &columns) {
    QStringList names{QStringLiteral("rowid"), store::quoted(store::schema::CardNumber)};
    for (const store::VaccineColumn &column : columns)
        names << store::quoted(column.name) << store::quoted(column.markName);
    return QStringLiteral("SELECT %1 FROM %2")
        .arg(names.join(QStringLiteral(", ")), store::quoted(store::schema::CardTable));
}

QString stoppedText() {
    return QStringLiteral("已取消。");
}

bool scanOnSqlite(sqlite3 *handle, const QString &sql,
                  const std::function<void(const ScannedCard &)> &visit, store::WorkPacer *pacer,
                  QString *error) {
    sqlite3_stmt *statement = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &statement, nullptr) !=
        SQLITE_OK) {
        *error = QString::fromUtf8(sqlite3_errmsg(handle));
        sqlite3_finalize(statement);
        return false;
    }
    // Straight from SQLite's row, without a QVariant per column: a million
    // cards of 22 vaccines are 44 million values.
    ScannedCard card = DoseScanner::onStatement(statement);
    int step = SQLITE_ROW;
    bool stopped = false;
    qint64 scanned = 0; // the clock is looked at every few dozen cards
    while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
        card.rowid = sqlite3_column_int64(statement, 0);
        card.number = sqlite3_column_int(statement, 1);
        visit(card);
        if (pacer && ++scanned % 64 == 0 && !pacer->tick()) {
            stopped = true;
            break;
        }
    }
    // A stop asked for during the last cards counts too.
    stopped = stopped || (step == SQLITE_DONE && pacer && !pacer->tick());
    const bool ok = !stopped && step == SQLITE_DONE;
    if (!ok)
        *error = stopped ? stoppedText() : QString::fromUtf8(sqlite3_errmsg(handle));
    sqlite3_finalize(statement);
    return ok;
}

bool scanThroughQuery(store::Database &cards, const QString &sql, int columnCount,
                      const std::function<void(const ScannedCard &)> &visit,
                      store::WorkPacer *pacer, QString *error) {
    QSqlQuery query(cards.connection());
    query.setForwardOnly(true);
    if (!query.exec(sql)) {
        *error = query.lastError().text();
        return false;
    }
    std::vector<QByteArray> dates(static_cast<size_t>(columnCount));
    std::vector<char> marks(static_cast<size_t>(columnCount));
    ScannedCard card = DoseScanner::onValues(dates, marks);
    qint64 scanned = 0;
    while (query.next()) {
        card.rowid = query.value(0).toLongLong();
        card.number = query.value(1).toInt();
        for (int k = 0; k < columnCount; ++k) {
            const QVariant date = query.value(2 + 2 * k);
            dates[static_cast<size_t>(k)] = date.isNull() ? QByteArray() : date.toString().toUtf8();
            marks[static_cast<size_t>(k)] = query.value(3 + 2 * k).toString().isEmpty() ? 0 : 1;
        }
        visit(card);
        if (pacer && ++scanned % 64 == 0 && !pacer->tick()) {
            *error = stoppedText();
            return false;
        }
    }
    if (query.lastError().isValid()) {
        *error = query.lastError().text();
        return false;
    }
    if (pacer && !pacer->tick()) {
        *error = stoppedText();
        return false;
    }
    return true;
}

} // namespace

bool scanDoses(store::Database &cards, const QList<store::VaccineColumn> &columns,
               const std::function<void(const ScannedCard &)> &visit, store::WorkPacer *pacer,
               QString *error) {
    const QString sql = scanStatement(columns);
    QString why;
    // Turns come between two cards, never inside SQLite, so the window may
    // read cards through the same connection meanwhile.
    sqlite3 *handle = store::sqliteHandle(cards.connection());
    // A file is read on a connection of its own without SQLite's locking of
    // every call, which costs a third of the pass (the scan never leaves
    // this thread); a file in memory is read on the window's connection.
    sqlite3 *own = nullptr;
    if (handle && cards.path() != QLatin1String(":memory:") &&
        sqlite3_open_v2(cards.path().toUtf8().constData(), &own,
                        SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(own, 10000);
        handle = own;
    }
    const bool ok =
        handle ? scanOnSqlite(handle, sql, visit, pacer, &why)
               : scanThroughQuery(cards, sql, static_cast<int>(columns.size()), visit, pacer, &why);
    sqlite3_close(own);
    if (!ok && error) {
        const auto def = cards.tableDef(store::schema::CardTable);
        *error = why == stoppedText() ? why : store::describeSqlError(why, def ? &*def : nullptr);
    }
    return ok;
}

} // namespace mirelto::cards
