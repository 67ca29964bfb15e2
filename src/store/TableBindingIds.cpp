// The binding's reading of a result's row ids: a whole table from its count
// and its ends, the ids of one with gaps in slices while the operator looks,
// a query's ids at once (paced beside the window's thread where it may be).
#include "TableBinding.h"

#include "RowIds.h"
#include "StatementWatch.h"
#include "WorkPacer.h"

#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <numeric>

namespace mirelto::store {

namespace {

// Ids read at once when a whole table with gaps is opened (a few screens),
// then per slice of the background reading and the time a slice may take.
constexpr int FirstIds = 1024;
constexpr int IdSlice = 8192;
constexpr int IdSliceMs = 15;

} // namespace

QString TableBinding::idStatement() const {
    QString sql = QStringLiteral("SELECT rowid FROM %1").arg(quoted(m_source.table));
    // No ORDER BY: with it SQLite walks the whole table in rowid order instead
    // of the index a condition could use (a range on 出生日期 reads every card),
    // and a whole table walks its smallest index instead of every page. The
    // ids are put in table order after reading.
    if (!m_source.where.isEmpty())
        sql += QStringLiteral(" WHERE ") + m_source.where;
    return sql;
}

bool TableBinding::readWholeTable(IdList *list) const {
    // Three lookups instead of a million ids: the count and the ends of the
    // table. Each aggregate has its own select, so SQLite answers min and max
    // from the ends of the tree and the count from its smallest index (the
    // server from its key's index and one scan). One statement, so the three
    // agree with each other on the server too while other desks write.
    QSqlQuery query(m_db.connection());
    const StatementWatch::Scope watch(m_db.connection());
    query.setForwardOnly(true);
    const QString table = quoted(m_source.table);
    if (!query.exec(QStringLiteral("SELECT (SELECT count(*) FROM %1), (SELECT min(rowid) FROM %1), "
                                   "(SELECT max(rowid) FROM %1)")
                        .arg(table)) ||
        !query.next())
        return false;
    const qint64 count = query.value(0).toLongLong();
    const qint64 first = query.value(1).toLongLong();
    const qint64 last = query.value(2).toLongLong();
    if (count > std::numeric_limits<int>::max())
        return false;
    *list = IdList{};
    list->count = static_cast<int>(count);
    if (count == 0)
        return true;
    if (last - first + 1 == count) {
        // Nobody deleted from it: the ids are first..last without a gap.
        list->ids.resize(static_cast<size_t>(count));
        std::iota(list->ids.begin(), list->ids.end(), first);
        return true;
    }
    // With gaps the first ids now, the rest in slices while the operator
    // looks (or at once, up to a row asked for).
    list->lastId = last;
    list->complete = false;
    return true;
}

bool TableBinding::readMoreIds(int rows, int budgetMs) const {
    QElapsedTimer clock;
    clock.start();
    QSqlQuery query(m_db.connection());
    const StatementWatch::Scope watch(m_db.connection());
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT rowid FROM %1 WHERE rowid > ? ORDER BY rowid LIMIT ?")
                      .arg(quoted(m_source.table)));
    while (!m_idsComplete && static_cast<int>(m_rowIds.size()) < rows) {
        const int wanted = std::min(IdSlice, m_count - static_cast<int>(m_rowIds.size()));
        query.addBindValue(m_rowIds.empty() ? std::numeric_limits<qint64>::min() : m_rowIds.back());
        query.addBindValue(wanted);
        if (!query.exec())
            return false;
        int read = 0;
        while (query.next()) {
            m_rowIds.push_back(query.value(0).toLongLong());
            ++read;
        }
        // Cut short, the slice is not the end of the table.
        if (query.lastError().isValid())
            return false;
        query.finish();
        // The end of the table, or of the count read with the result (cards
        // another program deleted meanwhile leave their rows empty until the
        // next reading).
        if (read < wanted || static_cast<int>(m_rowIds.size()) >= m_count)
            m_idsComplete = true;
        if (budgetMs >= 0 && clock.elapsed() >= budgetMs)
            break;
    }
    return true;
}

void TableBinding::readIdSlice() {
    readMoreIds(m_count, IdSliceMs);
    if (!m_idsComplete)
        m_idLoader->start();
}

qint64 TableBinding::idAt(int row) const {
    if (row < 0 || row >= m_count)
        return -1;
    if (row < static_cast<int>(m_rowIds.size()))
        return m_rowIds[static_cast<size_t>(row)];
    if (row == m_count - 1 && m_lastId >= 0)
        return m_lastId; // the last card, as the start-up fill asks for it
    readMoreIds(row + 1, -1);
    return row < static_cast<int>(m_rowIds.size()) ? m_rowIds[static_cast<size_t>(row)] : -1;
}

bool TableBinding::readIds(IdList *list, QString *driverError, WorkPacer *pacer) const {
    // The whole table on either engine: one statement answered from the key's
    // ends and a count, far less than carrying a million ids over.
    if (m_source.where.isEmpty() && readWholeTable(list))
        return true;
    if (m_db.onServer()) {
        // Paced beside the window's thread, on a connection of its own; the
        // window's own connection stays free for the grid's turns.
        const bool paced = pacer && pacer->active() && !m_db.inTransaction();
        if (paced ? !readRowIdsAtOncePaced(m_db.schema(), m_source.table, m_source.where,
                                           m_source.values, &list->ids, driverError, *pacer)
                  : !readRowIdsAtOnce(m_db.connection(), m_source.table, m_source.where,
                                      m_source.values, &list->ids, driverError))
            return false;
        list->count = static_cast<int>(list->ids.size());
        return true;
    }
    std::vector<qint64> *ids = &list->ids;
    const bool paced = pacer && pacer->active() && m_db.path() != QLatin1String(":memory:");
    if (paced ? !readRowIdsPaced(m_db.path(), idStatement(), m_source.values, ids, driverError,
                                 *pacer)
              : !readRowIds(m_db.connection(), idStatement(), m_source.values, ids, driverError))
        return false;
    if (!std::is_sorted(ids->begin(), ids->end()))
        std::sort(ids->begin(), ids->end());
    list->count = static_cast<int>(ids->size());
    return true;
}

bool TableBinding::reload(WorkPacer *pacer) {
    IdList list;
    QString driverError;
    if (!readIds(&list, &driverError, pacer)) {
        m_error = describeSqlError(driverError, &m_def);
        return false;
    }
    m_rowIds = std::move(list.ids);
    m_count = list.count;
    m_lastId = list.lastId;
    m_idsComplete = list.complete;
    if (!m_idsComplete) {
        readMoreIds(FirstIds, -1);
        if (!m_idLoader) {
            m_idLoader = new QTimer(this);
            m_idLoader->setSingleShot(true);
            m_idLoader->setInterval(0);
            connect(m_idLoader, &QTimer::timeout, this, &TableBinding::readIdSlice);
        }
        m_idLoader->start();
    } else if (m_idLoader) {
        m_idLoader->stop();
    }
    m_position = m_count == 0 ? -1 : 0;
    m_currentLoaded = false;
    m_error.clear();
    emit resultChanged();
    return true;
}

int TableBinding::rowOf(qint64 rowId) const {
    const auto find = [this, rowId] {
        const auto found = std::find(m_rowIds.begin(), m_rowIds.end(), rowId);
        return found == m_rowIds.end() ? -1 : static_cast<int>(found - m_rowIds.begin());
    };
    int row = find();
    if (row < 0 && !m_idsComplete) {
        // Not among the ids read so far: read the rest first.
        readMoreIds(m_count, -1);
        row = find();
    }
    return row;
}

} // namespace mirelto::store
