#include "CardInitials.h"

#include "Database.h"
#include "FieldDef.h"
#include "PacedServerStatement.h"
#include "RowIds.h"
#include "Schema.h"
#include "WorkPacer.h"
#include "text/PinyinInitials.h"

#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

namespace mirelto::store {

namespace {

bool fail(QSqlQuery &query, QString *error) {
    if (error)
        *error = describeSqlError(query.lastError().text());
    return false;
}

// The card table's row ids; the server's hidden key has the same name.
const QString RowId = QStringLiteral("rowid");

// Readings of a card: those of 父名 and of 姓名, each once.
QStringList readingsOfCard(const QString &father, const QString &child) {
    text::PinyinInitials &pinyin = text::PinyinInitials::shared();
    QStringList readings = pinyin.readingsOf(father);
    for (const QString &reading : pinyin.readingsOf(child)) {
        if (!readings.contains(reading))
            readings << reading;
    }
    return readings;
}

// One statement for all the readings of a card (a few at most).
QString insertStatement(int rows) {
    QStringList tuples;
    for (int i = 0; i < rows; ++i)
        tuples << QStringLiteral("(?, ?)");
    return QStringLiteral("INSERT INTO %1 (%2, %3) VALUES %4")
        .arg(quoted(CardInitials::table()), quoted(CardInitials::cardField()),
             quoted(CardInitials::lettersField()), tuples.join(QStringLiteral(", ")));
}

// An element of a server array literal: quoted, so any text is one element.
void appendElement(QString &list, const QString &element) {
    if (!list.isEmpty())
        list += QLatin1Char(',');
    list += QLatin1Char('"');
    for (const QChar c : element) {
        if (c == u'"' || c == u'\\')
            list += QLatin1Char('\\');
        list += c;
    }
    list += QLatin1Char('"');
}

constexpr int RowsPerArray = 5000;

// The server's first fill: rows go in as two arrays per statement, a few
// thousand rows each, which the server unpacks. Rows bound one value each,
// a few hundred to a statement, spent more time in binding and round trips
// than the server spent writing them.
class ArrayWriter {
public:
    explicit ArrayWriter(Database &cards) : m_insert(cards.connection()) {}

    bool add(qint64 id, const QString &reading, QString *error) {
        appendElement(m_ids, QString::number(id));
        appendElement(m_readings, reading);
        if (++m_rows < RowsPerArray)
            return true;
        return flush(error);
    }

    bool finish(QString *error) { return m_rows == 0 || flush(error); }

private:
    bool flush(QString *error) {
        if (!m_prepared) {
            if (!m_insert.prepare(QStringLiteral("INSERT INTO %1 (%2, %3) SELECT * FROM "
                                                 "unnest(CAST(? AS integer[]), CAST(? AS text[]))")
                                      .arg(quoted(CardInitials::table()),
                                           quoted(CardInitials::cardField()),
                                           quoted(CardInitials::lettersField()))))
                return fail(m_insert, error);
            m_prepared = true;
        }
        m_insert.addBindValue(QLatin1Char('{') + m_ids + QLatin1Char('}'));
        m_insert.addBindValue(QLatin1Char('{') + m_readings + QLatin1Char('}'));
        m_ids.clear();
        m_readings.clear();
        m_rows = 0;
        if (!m_insert.exec())
            return fail(m_insert, error);
        return true;
    }

    QSqlQuery m_insert;
    bool m_prepared = false;
    QString m_ids;
    QString m_readings;
    int m_rows = 0;
};

using Progress = std::function<void(qint64, qint64)>;
using CardsRead = std::function<void(qint64)>;

constexpr int CardsPerRead = 5000;

struct CardNames {
    qint64 id;
    QString father;
    QString child;
};

// The server's fill, into the bare table. The cards are read in slices,
// each read whole before its readings are written: the driver streams a
// forward-only result, and a statement run on the connection meanwhile would
// cut it off.
bool fillThroughDriver(Database &cards, qint64 after, const CardsRead &cardsRead, QString *error) {
    QSqlQuery read(cards.connection());
    read.setForwardOnly(true);
    if (!read.prepare(QStringLiteral("SELECT %1, %2, %3 FROM %4 WHERE %1 > ? ORDER BY %1 LIMIT ?")
                          .arg(RowId, quoted(schema::CardFather), quoted(schema::CardChild),
                               quoted(schema::CardTable))))
        return fail(read, error);
    ArrayWriter writer(cards);
    qint64 done = 0;
    std::vector<CardNames> slice;
    do {
        read.addBindValue(after);
        read.addBindValue(CardsPerRead);
        if (!read.exec())
            return fail(read, error);
        slice.clear();
        while (read.next())
            slice.push_back(
                {read.value(0).toLongLong(), read.value(1).toString(), read.value(2).toString()});
        if (read.lastError().isValid())
            return fail(read, error);
        read.finish();
        for (const CardNames &card : slice) {
            for (const QString &reading : readingsOfCard(card.father, card.child)) {
                if (!writer.add(card.id, reading, error))
                    return false;
            }
            if (++done % 1000 == 0)
                cardsRead(done);
        }
        if (!slice.empty())
            after = slice.back().id;
    } while (slice.size() == static_cast<size_t>(CardsPerRead));
    return writer.finish(error);
}

// A statement on SQLite's own handle, finalized when it goes.
class Statement {
public:
    Statement(sqlite3 *handle, const QString &sql) {
        const QByteArray text = sql.toUtf8();
        sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &m_statement, nullptr);
    }
    ~Statement() { sqlite3_finalize(m_statement); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    sqlite3_stmt *get() const { return m_statement; }

private:
    sqlite3_stmt *m_statement = nullptr;
};

bool failOn(sqlite3 *handle, QString *error) {
    if (error)
        *error = describeSqlError(QString::fromUtf8(sqlite3_errmsg(handle)));
    return false;
}

QString textColumn(sqlite3_stmt *statement, int column) {
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
    return QString::fromUtf8(text, sqlite3_column_bytes(statement, column));
}

// SQLite's fill: one row per statement straight through SQLite, without a
// QVariant per value, into the bare table. Two million readings inserted
// into indexed order would scatter writes over both indexes and outgrow the
// page cache; the indexes are made afterwards, sorted in one pass.
bool fillThroughHandle(sqlite3 *handle, qint64 after, const CardsRead &cardsRead, QString *error) {
    Statement read(handle, QStringLiteral("SELECT %1, %2, %3 FROM %4 WHERE %1 > ?")
                               .arg(RowId, quoted(schema::CardFather), quoted(schema::CardChild),
                                    quoted(schema::CardTable)));
    Statement write(handle,
                    QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (?, ?)")
                        .arg(quoted(CardInitials::table()), quoted(CardInitials::cardField()),
                             quoted(CardInitials::lettersField())));
    if (!read.get() || !write.get())
        return failOn(handle, error);
    sqlite3_bind_int64(read.get(), 1, after);
    qint64 done = 0;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(read.get())) == SQLITE_ROW) {
        const qint64 id = sqlite3_column_int64(read.get(), 0);
        for (const QString &reading :
             readingsOfCard(textColumn(read.get(), 1), textColumn(read.get(), 2))) {
            const QByteArray letters = reading.toUtf8();
            sqlite3_bind_int64(write.get(), 1, id);
            sqlite3_bind_text(write.get(), 2, letters.constData(), int(letters.size()),
                              SQLITE_STATIC);
            const int written = sqlite3_step(write.get());
            sqlite3_reset(write.get());
            if (written != SQLITE_DONE)
                return failOn(handle, error);
        }
        if (++done % 1000 == 0)
            cardsRead(done);
    }
    if (step != SQLITE_DONE)
        return failOn(handle, error);
    return true;
}

struct IndexDef {
    QString name;
    QString fields;
};

QList<IndexDef> indexes() {
    return {{QStringLiteral("拼音_首字母"), quoted(CardInitials::lettersField()) +
                                                QStringLiteral(", ") +
                                                quoted(CardInitials::cardField())},
            {QStringLiteral("拼音_卡片"), quoted(CardInitials::cardField())}};
}

QString createIndexStatement(const IndexDef &index) {
    return QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
        .arg(quoted(index.name), quoted(CardInitials::table()), index.fields);
}

// The indexes of the filled table, each sorted in one pass while the pacer
// gets its turns: SQLite's statement through its progress handler, the
// server's sent without waiting for it.
bool createIndexesPaced(Database &cards, WorkPacer &pacer, QString *error) {
    sqlite3 *handle = sqliteHandle(cards.connection());
    for (const IndexDef &index : indexes()) {
        bool made = false;
        if (handle) {
            pacer.watch(handle);
            made = cards.exec(createIndexStatement(index));
            pacer.unwatch();
            if (!made && error)
                *error = cards.errorText();
        } else {
            QString why;
            made = execPacedOnServer(cards.connection(), createIndexStatement(index), pacer, &why);
            if (!made && error)
                *error = describeSqlError(why);
        }
        if (!made)
            return false;
    }
    return true;
}

// The fill into the bare table, then its indexes: two million readings
// inserted in indexed order would scatter writes over both indexes (SQLite
// outgrows its page cache, the server takes several times as long). The
// fill's progress counts as four fifths of the cards, and stands there while
// the indexes are sorted.
// SQLite's page cache stays at its default: a larger one lets the sorter
// sort every reading in memory in one step of seconds, with no turn.
bool fillAndIndex(Database &cards, const Progress &progress, QString *error) {
    const qint64 total = cards.count(schema::CardTable).value_or(0);
    const auto fillShare = [](qint64 done) { return done * 4 / 5; };
    const CardsRead cardsRead = [&](qint64 done) {
        if (progress)
            progress(fillShare(done), total);
    };
    sqlite3 *handle = sqliteHandle(cards.connection());
    const qint64 all = std::numeric_limits<qint64>::min();
    if (!(handle ? fillThroughHandle(handle, all, cardsRead, error)
                 : fillThroughDriver(cards, all, cardsRead, error)))
        return false;
    WorkPacer pacer(progress ? WorkPacer::Turn([&] {
        progress(fillShare(total), total);
        return true;
    })
                             : WorkPacer::Turn());
    if (!createIndexesPaced(cards, pacer, error))
        return false;
    if (progress)
        progress(total, total);
    return true;
}

// A single number a statement gives, or nothing (NULL, or a failed read).
std::optional<qint64> numberOf(Database &cards, const QString &sql,
                               const QVariantList &values = {}) {
    QSqlQuery query(cards.connection());
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        return std::nullopt;
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec() || !query.next() || query.value(0).isNull())
        return std::nullopt;
    return query.value(0).toLongLong();
}

// The last card whose readings are kept, and the file's last card. Cards
// that another program wrote (a restore, an import) come after the last one
// this program filled; both are read from an index's end.
struct FilledUpTo {
    std::optional<qint64> lastFilled;
    std::optional<qint64> lastCard;
};

FilledUpTo filledUpTo(Database &cards) {
    return {
        numberOf(cards, QStringLiteral("SELECT max(%1) FROM %2")
                            .arg(quoted(CardInitials::cardField()), quoted(CardInitials::table()))),
        numberOf(cards,
                 QStringLiteral("SELECT max(%1) FROM %2").arg(RowId, quoted(schema::CardTable)))};
}

// Whether a card after `after` has a name to read: cards without 姓名 and
// 父名 keep no readings, so they are not missing any.
bool namedCardAfter(Database &cards, qint64 after) {
    return numberOf(cards,
                    QStringLiteral("SELECT 1 FROM %1 WHERE %2 > ? AND (%3 <> '' OR %4 <> '') "
                                   "LIMIT 1")
                        .arg(quoted(schema::CardTable), RowId, quoted(schema::CardFather),
                             quoted(schema::CardChild)),
                    {after})
        .has_value();
}

// The readings of the cards after the last one filled, into the indexed
// table (a few cards as a rule), and none left for cards that are gone.
bool fillMissing(Database &cards, const Progress &progress, QString *error) {
    const FilledUpTo upTo = filledUpTo(cards);
    const qint64 lastCard = upTo.lastCard.value_or(0);
    if (upTo.lastFilled.value_or(0) > lastCard &&
        !cards.exec(QStringLiteral("DELETE FROM %1 WHERE %2 > ?")
                        .arg(quoted(CardInitials::table()), quoted(CardInitials::cardField())),
                    {lastCard})) {
        if (error)
            *error = cards.errorText();
        return false;
    }
    const qint64 after =
        std::min(upTo.lastFilled.value_or(std::numeric_limits<qint64>::min()), lastCard);
    const qint64 total =
        cards.count(schema::CardTable, RowId + QStringLiteral(" > ?"), {after}).value_or(0);
    const CardsRead cardsRead = [&](qint64 done) {
        if (progress)
            progress(std::min(done, total), total);
    };
    sqlite3 *handle = sqliteHandle(cards.connection());
    if (!(handle ? fillThroughHandle(handle, after, cardsRead, error)
                 : fillThroughDriver(cards, after, cardsRead, error)))
        return false;
    if (progress)
        progress(total, total);
    return true;
}

} // namespace

const QString &CardInitials::table() {
    static const QString name = QStringLiteral("拼音首字母");
    return name;
}
const QString &CardInitials::cardField() {
    static const QString name = QStringLiteral("卡片");
    return name;
}
const QString &CardInitials::lettersField() {
    static const QString name = QStringLiteral("首字母");
    return name;
}

bool CardInitials::kept(Database &cards) {
    return cards.hasTable(table());
}

bool CardInitials::complete(Database &cards) {
    if (!kept(cards))
        return false;
    const FilledUpTo upTo = filledUpTo(cards);
    if (!upTo.lastCard)
        return true; // no cards, nothing to read
    if (!upTo.lastFilled)
        return !namedCardAfter(cards, std::numeric_limits<qint64>::min());
    return *upTo.lastFilled <= *upTo.lastCard && !namedCardAfter(cards, *upTo.lastFilled);
}

bool CardInitials::build(Database &cards, const std::function<void(qint64, qint64)> &progress,
                         QString *error) {
    if (complete(cards))
        return true;
    if (!cards.hasTable(schema::CardTable)) {
        if (error)
            *error = cards.tableProblem(QStringLiteral("没有数据表“%1”。").arg(schema::CardTable));
        return false;
    }
    if (!cards.transaction()) {
        if (error)
            *error = describeSqlError(cards.connection().lastError().text());
        return false;
    }
    bool ok = true;
    if (kept(cards)) {
        // Readings for some cards: those written since another way are added
        // to them; none at all (a file restored or written by another
        // program) is filled like an older file, the indexes made afterwards.
        const bool empty = !filledUpTo(cards).lastFilled;
        if (!empty) {
            ok = fillMissing(cards, progress, error);
        } else if (!(ok = cards.exec(QStringLiteral("DROP TABLE %1").arg(quoted(table()))))) {
            if (error)
                *error = cards.errorText();
        }
    }
    if (ok && !kept(cards)) {
        // Readings are at most as long as a name (8 characters).
        const TableDef def{
            table(), {FieldDef::longInteger(cardField()), FieldDef::text(lettersField(), 16)}, {}};
        ok = cards.createTable(def);
        if (!ok && error)
            *error = cards.errorText();
        ok = ok && fillAndIndex(cards, progress, error);
    }
    if (ok && !cards.commit()) {
        ok = false;
        if (error)
            *error = describeSqlError(cards.connection().lastError().text());
    }
    if (!ok)
        cards.rollback();
    return ok;
}

bool CardInitials::writeFor(Database &cards, qint64 cardId, QString *error) {
    QSqlQuery read(cards.connection());
    read.setForwardOnly(true);
    read.prepare(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = ?")
                     .arg(quoted(schema::CardFather), quoted(schema::CardChild),
                          quoted(schema::CardTable), RowId));
    read.addBindValue(cardId);
    if (!read.exec())
        return fail(read, error);
    QStringList readings;
    if (read.next())
        readings = readingsOfCard(read.value(0).toString(), read.value(1).toString());
    read.finish();
    if (!removeFor(cards, cardId, error))
        return false;
    if (readings.isEmpty())
        return true;
    QSqlQuery write(cards.connection());
    if (!write.prepare(insertStatement(static_cast<int>(readings.size()))))
        return fail(write, error);
    for (const QString &reading : std::as_const(readings)) {
        write.addBindValue(cardId);
        write.addBindValue(reading);
    }
    if (!write.exec())
        return fail(write, error);
    return true;
}

bool CardInitials::removeFor(Database &cards, qint64 cardId, QString *error) {
    QSqlQuery remove(cards.connection());
    remove.prepare(
        QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(quoted(table()), quoted(cardField())));
    remove.addBindValue(cardId);
    if (!remove.exec())
        return fail(remove, error);
    return true;
}

QString CardInitials::condition(bool contains) {
    // The row ids come from the index on the readings; the card table is
    // only asked for the cards found.
    const QString letters = quoted(lettersField());
    const QString test = contains ? letters + QStringLiteral(" LIKE ? ESCAPE '!'")
                                  : letters + QStringLiteral(" = ?");
    return QStringLiteral("%1 IN (SELECT %2 FROM %3 WHERE %4)")
        .arg(RowId, quoted(cardField()), quoted(table()), test);
}

QVariantList CardInitials::values(const QString &letters, bool contains) {
    // Normalised letters hold neither % nor _ nor !.
    return {contains ? QStringLiteral("%") + letters + QStringLiteral("%") : letters};
}

} // namespace mirelto::store
