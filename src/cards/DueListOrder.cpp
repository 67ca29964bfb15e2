#include "DueListOrder.h"

#include "store/Database.h"
#include "store/RowIds.h"
#include "store/Schema.h"
#include "store/WorkPacer.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>
#include <unicode/ucol.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace mirelto::cards {

namespace schema = store::schema;

namespace {

constexpr int NumberColumn = 0;
constexpr int ChildColumn = 1;
constexpr int FatherColumn = 2;
constexpr int AddressColumn = 3;
constexpr int VaccineColumn = 4;
constexpr int DueColumn = 5;
constexpr int OverdueColumn = 6;

bool listOrder(const DueEntry &a, const DueEntry &b) {
    if (a.dueDay != b.dueDay)
        return a.dueDay < b.dueDay;
    if (a.number != b.number)
        return a.number < b.number;
    return a.column < b.column;
}

QString stoppedText() {
    return QStringLiteral("已取消。");
}

// The field of each of some cards, by row id: the texts kept once each, and
// per card the place of its text among them.
struct CardTexts {
    std::vector<qint64> rowids; // ascending, each once
    std::vector<int> textOf;    // per row id; -1 for a card gone or a field empty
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
bool readOnSqlite(sqlite3 *handle, const QString &field, CardTexts &cards, store::WorkPacer *pacer,
                  QString *error) {
    const qint64 first = cards.rowids.front();
    const qint64 last = cards.rowids.back();
    const bool walk = static_cast<qint64>(cards.rowids.size()) * 32 >= last - first + 1;
    const QByteArray sql =
        QStringLiteral("SELECT rowid, %1 FROM %2 WHERE %3")
            .arg(store::quoted(field), store::quoted(schema::CardTable),
                 walk ? QStringLiteral("rowid >= ?1 AND rowid <= ?2 ORDER BY rowid")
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
    if (walk) {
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
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UCollator, void (*)(UCollator *)> collator(ucol_open("zh", &status),
                                                                     ucol_close);
    if (U_FAILURE(status)) {
        *error = QStringLiteral("无法按中文排序：%1").arg(QString::fromUtf8(u_errorName(status)));
        return {};
    }
    std::vector<std::vector<uint8_t>> keys(texts.size());
    std::vector<uint8_t> buffer(256);
    for (size_t i = 0; i < texts.size(); ++i) {
        const QString text = QString::fromUtf8(texts[i]);
        const auto *chars = reinterpret_cast<const UChar *>(text.utf16());
        int size = ucol_getSortKey(collator.get(), chars, int(text.size()), buffer.data(),
                                   int(buffer.size()));
        if (size > int(buffer.size())) {
            buffer.resize(size_t(size));
            size = ucol_getSortKey(collator.get(), chars, int(text.size()), buffer.data(), size);
        }
        keys[i].assign(buffer.begin(), buffer.begin() + size);
    }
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
    cards.rowids.reserve(list.entries.size());
    for (const DueEntry &entry : list.entries)
        cards.rowids.push_back(entry.rowid);
    std::sort(cards.rowids.begin(), cards.rowids.end());
    cards.rowids.erase(std::unique(cards.rowids.begin(), cards.rowids.end()), cards.rowids.end());
    cards.textOf.assign(cards.rowids.size(), -1);
    if (pacer && !pacer->tick()) {
        *error = stoppedText();
        return false;
    }
    if (sqlite3 *handle = store::sqliteHandle(db.connection())) {
        if (!readOnSqlite(handle, field, cards, pacer, error))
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
        const qint64 rowid = list.entries[i].rowid;
        const auto at = std::lower_bound(cards.rowids.begin(), cards.rowids.end(), rowid);
        const int text = cards.textOf[size_t(at - cards.rowids.begin())];
        keys[i] = text < 0 ? 0 : rank[size_t(text)];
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

} // namespace

bool sortDueEntries(store::Database &cards, DueEntries &list, DueOrder order,
                    store::WorkPacer *pacer, QString *error) {
    QString ignored;
    QString &message = error ? *error : ignored;
    const size_t size = list.entries.size();
    std::vector<quint64> keys(size, 0);
    const qint64 fromDay = list.from.isValid() ? list.from.toJulianDay() : 0;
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
                keys[i] = quint64(day);
                break;
            case OverdueColumn:
                keys[i] = quint64(std::max<qint64>(0, fromDay - day));
                break;
            case DueOrder::RecentOverdueFirst:
                keys[i] =
                    day < fromDay ? quint64(fromDay - day) : (quint64(1) << 40) + quint64(day);
                break;
            default:
                break; // the list's own order
            }
        }
    }
    const bool descending =
        order.direction == Qt::DescendingOrder && order.column != DueOrder::RecentOverdueFirst;
    struct Keyed {
        quint64 key;
        DueEntry entry;
    };
    std::vector<Keyed> keyed(size);
    for (size_t i = 0; i < size; ++i)
        keyed[i] = {descending ? ~keys[i] : keys[i], list.entries[i]};
    std::vector<quint64>().swap(keys);
    if (pacer && !pacer->tick()) {
        message = stoppedText();
        return false;
    }
    std::sort(keyed.begin(), keyed.end(), [](const Keyed &a, const Keyed &b) {
        if (a.key != b.key)
            return a.key < b.key;
        return listOrder(a.entry, b.entry);
    });
    for (size_t i = 0; i < size; ++i)
        list.entries[i] = keyed[i].entry;
    return true;
}

} // namespace mirelto::cards
