#include "TableBinding.h"

#include "CardInitials.h"
#include "Schema.h"
#include "StatementWatch.h"
#include "text/DateForms.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <cmath>
#include <limits>

namespace mirelto::store {

namespace {

// yyyy-MM-dd, the form dates are kept in; written by hand because a desk
// writes two dozen of them with every card.
QString isoDate(QDate date) {
    const int parts[3] = {date.year(), date.month(), date.day()};
    QChar text[10];
    int at = 0;
    for (int digit = 1000; digit > 0; digit /= 10)
        text[at++] = QChar(u'0' + (parts[0] / digit) % 10);
    for (int part = 1; part < 3; ++part) {
        text[at++] = u'-';
        text[at++] = QChar(u'0' + parts[part] / 10);
        text[at++] = QChar(u'0' + parts[part] % 10);
    }
    return QString(text, 10);
}

} // namespace

TableBinding::TableBinding(Database &db, const QString &table, QObject *parent)
    : QObject(parent), m_db(db) {
    m_source.table = table;
    if (auto def = db.tableDef(table)) {
        m_def = *def;
        m_open = reload();
    } else {
        m_error = db.tableProblem(QStringLiteral("数据文件“%1”中没有数据表“%2”。")
                                      .arg(db.path().section(QLatin1Char('/'), -1), table));
    }
}

TableBinding::~TableBinding() {
    // A change still pending in a bound box is written when its window closes.
    if (isEditing())
        flushPending();
}

QString TableBinding::writeStatement(bool adding, const QList<int> &indexes) const {
    if (adding) {
        QStringList names;
        QStringList marks;
        for (int index : indexes) {
            names << quoted(m_def.fields.at(index).name);
            marks << QStringLiteral("?");
        }
        // The server tells the new record's key in the answer to the insert.
        const QString returning =
            m_db.onServer() ? QStringLiteral(" RETURNING ") + quoted(Database::hiddenKey())
                            : QString();
        if (names.isEmpty())
            return QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoted(m_source.table)) +
                   returning;
        return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                   .arg(quoted(m_source.table), names.join(QStringLiteral(", ")),
                        marks.join(QStringLiteral(", "))) +
               returning;
    }
    QStringList sets;
    for (int index : indexes)
        sets << quoted(m_def.fields.at(index).name) + QStringLiteral(" = ?");
    return QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?")
        .arg(quoted(m_source.table), sets.join(QStringLiteral(", ")));
}

void TableBinding::goTo(int row) {
    if (isEditing() && !flushPending())
        emit writeFailed(m_error);
    m_position = std::clamp(row, -1, recordCount());
    if (recordCount() == 0)
        m_position = -1;
    m_currentLoaded = false;
    emit currentChanged();
}

void TableBinding::moveFirst() {
    goTo(0);
}
void TableBinding::moveLast() {
    goTo(recordCount() - 1);
}
void TableBinding::moveNext() {
    goTo(m_position + 1);
}
void TableBinding::movePrevious() {
    goTo(m_position - 1);
}
void TableBinding::move(int records) {
    goTo(m_position + records);
}

bool TableBinding::setPosition(int row) {
    if (row < 0 || row >= recordCount())
        return false;
    goTo(row);
    return true;
}

bool TableBinding::eof() const {
    return recordCount() == 0 || m_position >= recordCount();
}
bool TableBinding::bof() const {
    return recordCount() == 0 || m_position < 0;
}

qint64 TableBinding::currentRowId() const {
    return idAt(m_position);
}

QString TableBinding::fieldName(int index) const {
    if (index < 0 || index >= fieldCount())
        return {};
    return m_def.fields.at(index).name;
}

QVariant TableBinding::value(int index) const {
    if (index < 0 || index >= fieldCount())
        return {};
    if (m_pending.contains(index))
        return fromStored(m_def.fields.at(index), m_pending.value(index));
    if (m_adding)
        return {};
    if (!m_currentLoaded)
        loadCurrent();
    return index < m_current.size() ? m_current.at(index) : QVariant();
}

QString TableBinding::text(int index) const {
    if (index < 0 || index >= fieldCount())
        return {};
    return asText(m_def.fields.at(index), value(index));
}

void TableBinding::addNew() {
    if (isEditing() && !flushPending())
        emit writeFailed(m_error);
    m_adding = true;
    m_pending.clear();
    emit currentChanged();
}

bool TableBinding::setValue(int index, const QVariant &value) {
    if (index < 0 || index >= fieldCount()) {
        m_error = QStringLiteral("数据表“%1”中没有这个字段。").arg(m_source.table);
        return false;
    }
    if (!m_adding && (m_position < 0 || m_position >= recordCount())) {
        m_error = QStringLiteral("没有当前记录。");
        return false;
    }
    QVariant stored;
    if (!convertForField(m_def.fields.at(index), value, &stored, &m_error))
        return false;
    m_pending.insert(index, stored);
    return true;
}

bool TableBinding::update() {
    if (!isEditing())
        return true;
    if (!flushPending()) {
        return false;
    }
    return true;
}

bool TableBinding::flushPending() {
    const bool adding = m_adding;
    const QHash<int, QVariant> pending = m_pending;
    m_adding = false;
    m_pending.clear();

    QList<int> indexes = pending.keys();
    std::sort(indexes.begin(), indexes.end());
    if (!adding && indexes.isEmpty())
        return true;
    // Statements are prepared once per binding and set of fields: a desk
    // saves card after card.
    QByteArray key(adding ? "I" : "U");
    for (int index : indexes)
        key += QByteArray::number(index) + ',';
    const QSqlDatabase db = m_db.connection(); // reopened first when the server dropped it
    const StatementWatch::Scope watch(db);
    if (m_statementsGeneration != m_db.connectionGeneration()) {
        m_statements.clear(); // prepared on the connection that was lost
        m_statementsGeneration = m_db.connectionGeneration();
    }
    auto cached = m_statements.find(key);
    if (cached == m_statements.end()) {
        QSqlQuery prepared(db);
        if (!prepared.prepare(writeStatement(adding, indexes))) {
            m_error = describeSqlError(prepared.lastError(), &m_def, {}, m_db.connection());
            return false;
        }
        cached = m_statements.insert(key, prepared);
    }
    QSqlQuery &query = cached.value();
    for (int index : indexes)
        query.addBindValue(bindable(query, pending.value(index)));
    if (!adding)
        query.addBindValue(currentRowId());
    const bool initials = keepsInitials(adding, indexes);
    const bool ownTransaction = initials && !m_db.inTransaction() && m_db.transaction();
    if (!query.exec()) {
        if (ownTransaction)
            m_db.rollback();
        m_error = describeSqlError(query.lastError(), &m_def, {}, m_db.connection());
        // A refused new record that only repeats a unique key names the value.
        for (const QString &unique : m_def.uniqueFields) {
            const int index = m_def.indexOf(unique);
            if (query.lastError().text().contains(QLatin1String("unique"), Qt::CaseInsensitive) &&
                pending.contains(index))
                m_error = QStringLiteral("“%1”为 %2 的记录已经存在，不能重复。")
                              .arg(unique, pending.value(index).toString());
        }
        query.finish();
        m_currentLoaded = false;
        return false;
    }
    qint64 newId = -1;
    if (adding)
        newId = m_db.onServer() ? (query.next() ? query.value(0).toLongLong() : -1)
                                : query.lastInsertId().toLongLong();
    query.finish();
    if (initials && !writeInitials(adding ? newId : currentRowId(), false, ownTransaction)) {
        m_currentLoaded = false;
        return false;
    }
    if (adding) {
        const int previous = m_position;
        const qint64 lastId = m_idsComplete ? (m_rowIds.empty() ? -1 : m_rowIds.back()) : m_lastId;
        if (m_source.where.isEmpty() && newId > lastId) {
            // A new record of a whole table goes to its end (where the ids
            // still to read end too).
            if (m_idsComplete)
                m_rowIds.push_back(newId);
            else
                m_lastId = newId;
            ++m_count;
            m_position = recordCount() - 1;
        } else if (reload()) {
            const auto found = std::find(m_rowIds.begin(), m_rowIds.end(), newId);
            if (found != m_rowIds.end())
                m_position = static_cast<int>(found - m_rowIds.begin());
            else
                m_position = std::clamp(previous, -1, recordCount() - 1);
        }
    }
    m_currentLoaded = false;
    m_error.clear();
    return true;
}

bool TableBinding::keepsInitials(bool adding, const QList<int> &indexes) const {
    if (m_source.table != schema::CardTable)
        return false;
    if (!adding && !indexes.contains(fieldIndex(schema::CardFather)) &&
        !indexes.contains(fieldIndex(schema::CardChild)))
        return false;
    return CardInitials::kept(m_db);
}

bool TableBinding::writeInitials(qint64 cardId, bool removed, bool ownTransaction) {
    QString error;
    const bool written = removed ? CardInitials::removeFor(m_db, cardId, &error)
                                 : CardInitials::writeFor(m_db, cardId, &error);
    if (!written) {
        m_error = error;
        if (ownTransaction)
            m_db.rollback();
        return false;
    }
    if (ownTransaction && !m_db.commit()) {
        m_error = describeSqlError(m_db.connection().lastError().text(), &m_def);
        m_db.rollback();
        return false;
    }
    return true;
}

void TableBinding::cancelUpdate() {
    m_adding = false;
    m_pending.clear();
    emit currentChanged();
}

bool TableBinding::remove() {
    m_pending.clear();
    m_adding = false;
    const qint64 id = currentRowId();
    if (id < 0) {
        m_error = QStringLiteral("没有当前记录，无法删除。");
        return false;
    }
    const bool initials = m_source.table == schema::CardTable && CardInitials::kept(m_db);
    const bool ownTransaction = initials && !m_db.inTransaction() && m_db.transaction();
    QSqlQuery query(m_db.connection());
    const StatementWatch::Scope watch(m_db.connection());
    query.prepare(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(quoted(m_source.table)));
    query.addBindValue(id);
    if (!query.exec()) {
        m_error = describeSqlError(query.lastError(), &m_def, {}, m_db.connection());
        if (ownTransaction)
            m_db.rollback();
        return false;
    }
    if (initials && !writeInitials(id, true, ownTransaction))
        return false;
    if (m_position < static_cast<int>(m_rowIds.size()))
        m_rowIds.erase(m_rowIds.begin() + m_position);
    --m_count;
    if (!m_idsComplete && m_position == m_count) {
        // The last card went: the one before it is the table's last now.
        QSqlQuery last(m_db.connection());
        last.exec(QStringLiteral("SELECT max(rowid) FROM %1").arg(quoted(m_source.table)));
        m_lastId = last.next() ? last.value(0).toLongLong() : -1;
    }
    // The binding now stands on the record that followed the deleted one.
    if (m_count == 0)
        m_position = -1;
    m_currentLoaded = false;
    emit currentChanged();
    return true;
}

bool TableBinding::refresh() {
    bool written = true;
    if (isEditing() && !flushPending()) {
        emit writeFailed(m_error);
        written = false;
    }
    const QString error = m_error;
    const bool ok = reload();
    emit currentChanged();
    if (!written)
        m_error = error;
    return ok && written;
}

bool TableBinding::setSource(const RecordSource &source, WorkPacer *pacer) {
    if (isEditing() && !flushPending())
        emit writeFailed(m_error);
    const RecordSource previous = m_source;
    if (source.table != m_source.table) {
        auto def = m_db.tableDef(source.table);
        if (!def) {
            m_error = m_db.tableProblem(QStringLiteral("没有数据表“%1”。").arg(source.table));
            return false;
        }
        m_def = *def;
        m_statements.clear();
        m_rowQueryReady = false;
    }
    m_source = source;
    if (!reload(pacer)) {
        // Keep the previous result when the new source is refused. Of the
        // same table it is still in hand (a refused read changes no id), and
        // reading it again could take as long as the refused one.
        const QString error = m_error;
        m_source = previous;
        if (previous.table == source.table) {
            m_error = error;
            return false;
        }
        if (auto def = m_db.tableDef(previous.table))
            m_def = *def;
        m_statements.clear();
        m_rowQueryReady = false;
        reload();
        m_error = error;
        emit currentChanged();
        return false;
    }
    emit currentChanged();
    return true;
}

bool TableBinding::convertForField(const FieldDef &field, const QVariant &value, QVariant *stored,
                                   QString *error) {
    auto refuse = [&] {
        if (error)
            *error = QStringLiteral("“%1”只能保存%2。").arg(field.name, describe(field));
        return false;
    };
    const bool empty = !value.isValid() || value.isNull() ||
                       (value.typeId() == QMetaType::QString && value.toString().isEmpty());
    switch (field.type) {
    case FieldType::Text: {
        const QString text = value.isValid() ? value.toString() : QString();
        // Characters, not UTF-16 units: count surrogate pairs only when it matters.
        if (text.size() > field.size && text.toUcs4().size() > field.size)
            return refuse();
        *stored = value.isValid() && !value.isNull() ? QVariant(text) : QVariant();
        return true;
    }
    case FieldType::LongInteger: {
        if (empty) {
            *stored = QVariant();
            return true;
        }
        double number = 0;
        if (value.typeId() == QMetaType::QString) {
            const auto read = text::forms::readNumber(value.toString());
            if (!read)
                return refuse();
            number = *read;
        } else {
            bool ok = false;
            number = value.toDouble(&ok);
            if (!ok)
                return refuse();
        }
        if (!std::isfinite(number) || number != std::floor(number) ||
            number < std::numeric_limits<qint32>::min() ||
            number > std::numeric_limits<qint32>::max())
            return refuse();
        *stored = QVariant(static_cast<qint32>(number));
        return true;
    }
    case FieldType::Date: {
        if (empty) {
            *stored = QVariant();
            return true;
        }
        QDate date;
        if (value.typeId() == QMetaType::QDate)
            date = value.toDate();
        else if (value.typeId() == QMetaType::QDateTime)
            date = value.toDateTime().date();
        else if (auto read = text::forms::readDate(value.toString()))
            date = *read;
        if (!date.isValid() || date.year() < 100 || date.year() > 9999)
            return refuse();
        *stored = QVariant(isoDate(date));
        return true;
    }
    case FieldType::YesNo: {
        if (empty) {
            *stored = QVariant();
            return true;
        }
        if (value.typeId() == QMetaType::Bool) {
            *stored = QVariant(value.toBool() ? 1 : 0);
            return true;
        }
        bool ok = false;
        const double number = value.toDouble(&ok);
        if (!ok)
            return refuse();
        *stored = QVariant(number != 0 ? 1 : 0);
        return true;
    }
    }
    return refuse();
}

QVariant TableBinding::fromStored(const FieldDef &field, const QVariant &stored) {
    if (!stored.isValid() || stored.isNull())
        return {};
    switch (field.type) {
    case FieldType::Text:
        return stored.toString();
    case FieldType::LongInteger:
        return stored.toInt();
    case FieldType::Date:
        return QDate::fromString(stored.toString(), Qt::ISODate);
    case FieldType::YesNo:
        return stored.toInt() != 0;
    }
    return stored;
}

QString TableBinding::asText(const FieldDef &field, const QVariant &value) {
    if (!value.isValid() || value.isNull())
        return {};
    switch (field.type) {
    case FieldType::Text:
        return value.toString();
    case FieldType::LongInteger:
        return QString::number(value.toInt());
    case FieldType::Date:
        return text::forms::shortDate(value.toDate());
    case FieldType::YesNo:
        return value.toBool() ? QStringLiteral("是") : QStringLiteral("否");
    }
    return value.toString();
}

} // namespace mirelto::store
