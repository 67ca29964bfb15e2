#include "CardInitials.h"

#include "Database.h"
#include "FieldDef.h"
#include "PinyinInitials.h"
#include "Schema.h"

#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>

#include <optional>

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
    PinyinInitials &pinyin = PinyinInitials::shared();
    QStringList readings = pinyin.readingsOf(father);
    for (const QString &reading : pinyin.readingsOf(child)) {
        if (!readings.contains(reading))
            readings << reading;
    }
    return readings;
}

// Rows go in several to a statement: on the server every statement is a
// round trip, and a first fill writes two million rows.
QString insertStatement(int rows) {
    QStringList tuples;
    for (int i = 0; i < rows; ++i)
        tuples << QStringLiteral("(?, ?)");
    return QStringLiteral("INSERT INTO %1 (%2, %3) VALUES %4")
        .arg(quoted(CardInitials::table()), quoted(CardInitials::cardField()),
             quoted(CardInitials::lettersField()), tuples.join(QStringLiteral(", ")));
}

constexpr int RowsPerInsert = 200;

// Collects rows and writes them RowsPerInsert at a time.
class RowWriter {
public:
    explicit RowWriter(Database &cards) : m_cards(cards), m_full(cards.connection()) {}

    bool add(qint64 id, const QString &reading, QString *error) {
        m_values << id << reading;
        if (m_values.size() < 2 * RowsPerInsert)
            return true;
        if (!m_fullReady) {
            if (!m_full.prepare(insertStatement(RowsPerInsert)))
                return fail(m_full, error);
            m_fullReady = true;
        }
        return run(m_full, error);
    }

    bool finish(QString *error) {
        if (m_values.isEmpty())
            return true;
        QSqlQuery rest(m_cards.connection());
        if (!rest.prepare(insertStatement(static_cast<int>(m_values.size() / 2))))
            return fail(rest, error);
        return run(rest, error);
    }

private:
    bool run(QSqlQuery &query, QString *error) {
        for (const QVariant &value : std::as_const(m_values))
            query.addBindValue(value);
        m_values.clear();
        if (!query.exec())
            return fail(query, error);
        return true;
    }

    Database &m_cards;
    QSqlQuery m_full;
    bool m_fullReady = false;
    QVariantList m_values;
};

bool fillAll(Database &cards, const std::function<void(qint64, qint64)> &progress, QString *error) {
    const qint64 total = cards.count(schema::CardTable).value_or(0);
    QSqlQuery read(cards.connection());
    read.setForwardOnly(true);
    if (!read.exec(QStringLiteral("SELECT %1, %2, %3 FROM %4")
                       .arg(RowId, quoted(schema::CardFather), quoted(schema::CardChild),
                            quoted(schema::CardTable))))
        return fail(read, error);
    // The two indexes of millions of readings outgrow SQLite's small page
    // cache, which then writes and reads back pages all through the fill.
    std::optional<QString> oldCacheSize;
    if (!cards.onServer()) {
        QSqlQuery cache(cards.connection());
        if (cache.exec(QStringLiteral("PRAGMA cache_size")) && cache.next())
            oldCacheSize = cache.value(0).toString();
        cache.exec(QStringLiteral("PRAGMA cache_size = -131072"));
    }
    const auto restoreCache = qScopeGuard([&] {
        if (oldCacheSize)
            QSqlQuery(cards.connection())
                .exec(QStringLiteral("PRAGMA cache_size = %1").arg(oldCacheSize->toLongLong()));
    });
    RowWriter writer(cards);
    qint64 done = 0;
    while (read.next()) {
        const qint64 id = read.value(0).toLongLong();
        for (const QString &reading :
             readingsOfCard(read.value(1).toString(), read.value(2).toString())) {
            if (!writer.add(id, reading, error))
                return false;
        }
        if (++done % 1000 == 0 && progress)
            progress(done, total);
    }
    if (read.lastError().isValid())
        return fail(read, error);
    if (!writer.finish(error))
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

bool CardInitials::build(Database &cards, const std::function<void(qint64, qint64)> &progress,
                         QString *error) {
    if (kept(cards))
        return true;
    if (!cards.hasTable(schema::CardTable)) {
        if (error)
            *error = QStringLiteral("没有数据表“%1”。").arg(schema::CardTable);
        return false;
    }
    if (!cards.transaction()) {
        if (error)
            *error = describeSqlError(cards.connection().lastError().text());
        return false;
    }
    // Readings are at most as long as a name (8 characters).
    const TableDef def{
        table(), {FieldDef::longInteger(cardField()), FieldDef::text(lettersField(), 16)}, {}};
    bool ok = cards.createTable(def);
    if (!ok && error)
        *error = cards.errorText();
    // The indexes first, so the fill has no long step at its end in which
    // the progress window would stand still.
    for (const auto &[index, fields] :
         {std::pair{QStringLiteral("拼音_首字母"),
                    quoted(lettersField()) + QStringLiteral(", ") + quoted(cardField())},
          std::pair{QStringLiteral("拼音_卡片"), quoted(cardField())}}) {
        if (!ok)
            break;
        ok = cards.exec(QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                            .arg(quoted(index), quoted(table()), fields));
        if (!ok && error)
            *error = cards.errorText();
    }
    ok = ok && fillAll(cards, progress, error);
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
    RowWriter writer(cards);
    for (const QString &reading : readings) {
        if (!writer.add(cardId, reading, error))
            return false;
    }
    return writer.finish(error);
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
