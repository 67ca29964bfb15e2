#include "DueListOrder.h"

#include "store/Database.h"
#include "store/RowIds.h"
#include "store/Schema.h"
#include "store/WorkPacer.h"
#include "text/ChineseOrder.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

namespace mirelto::doses {

namespace schema = store::schema;

namespace {

constexpr int NumberColumn = 0;
constexpr int ChildColumn = 1;
constexpr int FatherColumn = 2;
constexpr int AddressColumn = 3;
constexpr int VaccineColumn = 4;
constexpr int DueColumn = 5;
constexpr int OverdueColumn = 6;

QString stoppedText() {
    return QStringLiteral("已取消。");
}

// The field of each of some cards, by row id: the texts kept once each, and
// per card the place of its text among them.
struct CardTexts {
    std::vector<qint64> rowids; // ascending, each once
    // Where a row id is in rowids: a table over the ids from the first,
    // when they are not spread too thin, else a search.
    qint64 base = 0;
    std::vector<qint32> placeOf;

    // The place of rowid in rowids, or -1.
    qint64 find(qint64 rowid) const {
        if (!placeOf.empty()) {
            const qint64 at = rowid - base;
            return at >= 0 && at < qint64(placeOf.size()) ? placeOf[size_t(at)] : -1;
        }
        const auto at = std::lower_bound(rowids.begin(), rowids.end(), rowid);
        return at != rowids.end() && *at == rowid ? qint64(at - rowids.begin()) : -1;
    }
    std::vector<int> textOf; // per row id; -1 for a card gone or a field empty
    std::vector<QByteArray> texts;
    QHash<QByteArray, int> seen;

    void take(size_t card, const char *text, int size) {
        if (!text || size <= 0)
            return;
        const QByteArray key = QByteArray::fromRawData(text, size);
        const auto found = seen.constFind(key);
        if (found != seen.cend()) {
            textOf[card] = found.value();
            return;
        }
        const int id = static_cast<int>(texts.size());
        texts.emplace_back(text, size);
        seen.insert(texts.back(), id);
        textOf[card] = id;
    }
};

// Reads the field straight from SQLite: a walk through the cards' row ids
// from the first of the list to its last, or one look-up a card when the
// list's cards are few among them.
// A field the search keeps an index of (the names) is read from that index,
// in the texts' order: a twentieth of the cards' pages, and equal names come
// one after another.
bool readOnSqlite(sqlite3 *handle, const QString &field, bool indexed, CardTexts &cards,
                  store::WorkPacer *pacer, QString *error) {
    const qint64 first = cards.rowids.front();
    const qint64 last = cards.rowids.back();
    const bool walk = static_cast<qint64>(cards.rowids.size()) * 32 >= last - first + 1;
    const QByteArray sql =
        QStringLiteral("SELECT rowid, %1 FROM %2 WHERE %3")
            .arg(store::quoted(field), store::quoted(schema::CardTable),
                 indexed && walk
                     ? QStringLiteral("%1 IS NOT NULL ORDER BY %1").arg(store::quoted(field))
                 : walk ? QStringLiteral("rowid >= ?1 AND rowid <= ?2 ORDER BY rowid")
                        : QStringLiteral("rowid = ?1"))
            .toUtf8();
    sqlite3_stmt *raw = nullptr;
    if (sqlite3_prepare_v2(handle, sql.constData(), int(sql.size()), &raw, nullptr) != SQLITE_OK) {
        *error = store::describeSqlError(QString::fromUtf8(sqlite3_errmsg(handle)));
        sqlite3_finalize(raw);
        return false;
    }
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> statement(raw, sqlite3_finalize);
    const auto text = [&](size_t card) {
        cards.take(card, reinterpret_cast<const char *>(sqlite3_column_text(raw, 1)),
                   sqlite3_column_bytes(raw, 1));
    };
    int step = SQLITE_DONE;
    if (indexed && walk) {
        qint64 rows = 0;
        int lastText = -1;
        while ((step = sqlite3_step(raw)) == SQLITE_ROW) {
            const qint64 rowid = sqlite3_column_int64(raw, 0);
            if (const qint64 place = cards.find(rowid); place >= 0) {
                const auto *chars = reinterpret_cast<const char *>(sqlite3_column_text(raw, 1));
                const int size = sqlite3_column_bytes(raw, 1);
                const auto card = size_t(place);
                if (lastText >= 0 && cards.texts[size_t(lastText)] == QByteArrayView(chars, size)) {
                    cards.textOf[card] = lastText;
                } else if (chars && size > 0) {
                    lastText = static_cast<int>(cards.texts.size());
                    cards.texts.emplace_back(chars, size);
                    cards.textOf[card] = lastText;
                }
            }
            if (++rows % 4096 == 0 && pacer && !pacer->tick()) {
                *error = stoppedText();
                return false;
            }
        }
    } else if (walk) {
        sqlite3_bind_int64(raw, 1, first);
        sqlite3_bind_int64(raw, 2, last);
        size_t next = 0;
        qint64 rows = 0;
        while ((step = sqlite3_step(raw)) == SQLITE_ROW) {
            const qint64 rowid = sqlite3_column_int64(raw, 0);
            while (next < cards.rowids.size() && cards.rowids[next] < rowid)
                ++next;
            if (next < cards.rowids.size() && cards.rowids[next] == rowid)
                text(next);
            if (++rows % 4096 == 0 && pacer && !pacer->tick()) {
                *error = stoppedText();
                return false;
            }
        }
    } else {
        for (size_t card = 0; card < cards.rowids.size(); ++card) {
            sqlite3_bind_int64(raw, 1, cards.rowids[card]);
            step = sqlite3_step(raw);
            if (step == SQLITE_ROW) {
                text(card);
                step = SQLITE_DONE;
            }
            sqlite3_reset(raw);
            if (step != SQLITE_DONE)
                break;
            if (card % 1024 == 0 && pacer && !pacer->tick()) {
                *error = stoppedText();
                return false;
            }
        }
    }
    if (step != SQLITE_DONE) {
        *error = store::describeSqlError(QString::fromUtf8(sqlite3_errmsg(handle)));
        return false;
    }
    return true;
}

// The same through Qt's driver, for a server.
bool readOnDriver(store::Database &db, const QString &field, CardTexts &cards,
                  store::WorkPacer *pacer, QString *error) {
    QSqlQuery query(db.connection());
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT rowid, %1 FROM %2 WHERE rowid >= ? AND rowid <= ? "
                                 "ORDER BY rowid")
                      .arg(store::quoted(field), store::quoted(schema::CardTable)));
    query.addBindValue(cards.rowids.front());
    query.addBindValue(cards.rowids.back());
    if (!query.exec()) {
        *error = store::describeSqlError(query.lastError());
        return false;
    }
    size_t next = 0;
    qint64 rows = 0;
    while (query.next()) {
        const qint64 rowid = query.value(0).toLongLong();
        while (next < cards.rowids.size() && cards.rowids[next] < rowid)
            ++next;
        if (next < cards.rowids.size() && cards.rowids[next] == rowid) {
            const QByteArray text = query.value(1).toString().toUtf8();
            cards.take(next, text.constData(), int(text.size()));
        }
        if (++rows % 4096 == 0 && pacer && !pacer->tick()) {
            *error = stoppedText();
            return false;
        }
    }
    // A read cut off by a lost connection looks like the end of the cards.
    if (query.lastError().isValid()) {
        *error = store::describeSqlError(query.lastError());
        return false;
    }
    return true;
}

// Each distinct text's place in Chinese order (pinyin for the characters,
// then the strokes), through the collation keys, each made once.
std::vector<quint32> ranksOf(const std::vector<QByteArray> &texts, QString *error) {
    const text::ChineseOrder chinese;
    if (!chinese.ok()) {
        *error = chinese.error();
        return {};
    }
    std::vector<QByteArray> keys(texts.size());
    for (size_t i = 0; i < texts.size(); ++i)
        keys[i] = chinese.key(QString::fromUtf8(texts[i]));
    std::vector<quint32> order(texts.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = quint32(i);
    std::sort(order.begin(), order.end(), [&](quint32 a, quint32 b) {
        if (keys[a] != keys[b])
            return keys[a] < keys[b];
        return texts[a] < texts[b]; // texts the collation holds equal still keep one place
    });
    std::vector<quint32> rank(texts.size());
    for (size_t place = 0; place < order.size(); ++place)
        rank[order[place]] = quint32(place + 1); // 0 is an empty field, before all
    return rank;
}

// Per entry, its place by the text field of its card.
bool textKeys(store::Database &db, const DueEntries &list, const QString &field,
              std::vector<quint64> &keys, store::WorkPacer *pacer, QString *error) {
    CardTexts cards;
    qint64 first = list.entries.front().rowid;
    qint64 last = first;
    for (const DueEntry &entry : list.entries) {
        first = std::min<qint64>(first, entry.rowid);
        last = std::max<qint64>(last, entry.rowid);
    }
    const qint64 span = last - first + 1;
    constexpr size_t Slice = 65536;
    if (span <= std::max<qint64>(qint64(list.entries.size()) * 4, 1 << 20)) {
        // The list's cards marked in a table over their ids, then numbered in
        // the ids' order: no sort of millions of ids.
        cards.base = first;
        cards.placeOf.assign(size_t(span), -1);
        for (size_t i = 0; i < list.entries.size(); ++i) {
            cards.placeOf[size_t(list.entries[i].rowid - first)] = 0;
            if (i % Slice == Slice - 1 && pacer && !pacer->tick()) {
                *error = stoppedText();
                return false;
            }
        }
        for (size_t at = 0; at < cards.placeOf.size(); ++at) {
            if (cards.placeOf[at] == 0) {
                cards.placeOf[at] = qint32(cards.rowids.size());
                cards.rowids.push_back(first + qint64(at));
            }
        }
    } else {
        cards.rowids.reserve(list.entries.size());
        for (const DueEntry &entry : list.entries)
            cards.rowids.push_back(entry.rowid);
        std::sort(cards.rowids.begin(), cards.rowids.end());
        cards.rowids.erase(std::unique(cards.rowids.begin(), cards.rowids.end()),
                           cards.rowids.end());
    }
    cards.textOf.assign(cards.rowids.size(), -1);
    if (pacer && !pacer->tick()) {
        *error = stoppedText();
        return false;
    }
    if (sqlite3 *handle = store::sqliteHandle(db.connection())) {
        const bool indexed = field == schema::CardChild || field == schema::CardFather;
        if (!readOnSqlite(handle, field, indexed, cards, pacer, error))
            return false;
    } else if (!readOnDriver(db, field, cards, pacer, error)) {
        return false;
    }
    const std::vector<quint32> rank = ranksOf(cards.texts, error);
    if (rank.size() != cards.texts.size())
        return false;
    if (pacer && !pacer->tick()) {
        *error = stoppedText();
        return false;
    }
    for (size_t i = 0; i < list.entries.size(); ++i) {
        const int text = cards.textOf[size_t(cards.find(list.entries[i].rowid))];
        keys[i] = text < 0 ? 0 : rank[size_t(text)];
        if (i % Slice == Slice - 1 && pacer && !pacer->tick()) {
            *error = stoppedText();
            return false;
        }
    }
    return true;
}

QString fieldOf(int column) {
    switch (column) {
    case ChildColumn:
        return schema::CardChild;
    case FatherColumn:
        return schema::CardFather;
    case AddressColumn:
        return schema::CardAddress;
    default:
        return {};
    }
}

// The places of the keys in ascending order (descending: the other way),
// equal keys in their places' order: a radix sort of eleven bits a pass over
// the keys less the least, so a list of millions sorts in a few passes, each
// in slices between the pacer's turns. False when the pacer said stop.
bool stableOrder(std::vector<quint64> &keys, bool descending, std::vector<quint32> *rows,
                 store::WorkPacer *pacer) {
    constexpr int Bits = 11;
    constexpr size_t Slice = 65536;
    const size_t size = keys.size();
    quint64 least = ~quint64(0);
    quint64 most = 0;
    for (const quint64 key : keys) {
        least = std::min(least, key);
        most = std::max(most, key);
    }
    for (quint64 &key : keys)
        key = descending ? most - key : key - least;
    const quint64 range = size ? most - least : 0;
    int passes = 0;
    while (passes * Bits < 64 && (range >> (passes * Bits)) != 0)
        ++passes;
    std::vector<quint32> order(size);
    for (size_t i = 0; i < size; ++i)
        order[i] = quint32(i);
    std::vector<quint32> other(passes > 0 ? size : 0);
    std::vector<size_t> counts(size_t(1) << Bits);
    for (int pass = 0; pass < passes; ++pass) {
        const int shift = pass * Bits;
        const auto digit = [&](quint32 place) {
            return size_t((keys[place] >> shift) & ((quint64(1) << Bits) - 1));
        };
        std::fill(counts.begin(), counts.end(), 0);
        for (size_t i = 0; i < size; ++i) {
            ++counts[digit(order[i])];
            if (i % Slice == Slice - 1 && pacer && !pacer->tick())
                return false;
        }
        size_t start = 0;
        for (size_t &count : counts)
            start += std::exchange(count, start);
        for (size_t i = 0; i < size; ++i) {
            other[counts[digit(order[i])]++] = order[i];
            if (i % Slice == Slice - 1 && pacer && !pacer->tick())
                return false;
        }
        order.swap(other);
    }
    *rows = std::move(order);
    return true;
}

} // namespace

bool dueListRows(store::Database &cards, const DueEntries &list, DueOrder order,
                 store::WorkPacer *pacer, std::vector<quint32> *rows, QString *error) {
    QString ignored;
    QString &message = error ? *error : ignored;
    const size_t size = list.entries.size();
    std::vector<quint64> keys(size, 0);
    const qint64 fromDay = list.from.isValid() ? list.from.toJulianDay() : 0;
    qint64 firstDay = fromDay;
    for (const DueEntry &entry : list.entries)
        firstDay = std::min<qint64>(firstDay, entry.dueDay);
    const QString field = fieldOf(order.column);
    if (!field.isEmpty()) {
        if (size > 0 && !textKeys(cards, list, field, keys, pacer, &message))
            return false;
    } else {
        for (size_t i = 0; i < size; ++i) {
            const DueEntry &entry = list.entries[i];
            const qint64 day = entry.dueDay;
            switch (order.column) {
            case NumberColumn:
                keys[i] = quint64(quint32(entry.number) ^ 0x80000000u);
                break;
            case VaccineColumn:
                keys[i] = quint64(entry.column);
                break;
            case DueColumn:
                keys[i] = quint64(day - firstDay);
                break;
            case OverdueColumn:
                keys[i] = quint64(std::max<qint64>(0, fromDay - day));
                break;
            case DueOrder::RecentOverdueFirst:
                // The overdue by their days overdue, then the rest after the
                // most overdue, by their date.
                keys[i] =
                    quint64(day < fromDay ? fromDay - day : fromDay - firstDay + 1 + day - fromDay);
                break;
            default:
                break; // the list's own order
            }
        }
    }
    const bool descending =
        order.direction == Qt::DescendingOrder && order.column != DueOrder::RecentOverdueFirst;
    if (!stableOrder(keys, descending, rows, pacer)) {
        message = stoppedText();
        return false;
    }
    return true;
}

} // namespace mirelto::doses
