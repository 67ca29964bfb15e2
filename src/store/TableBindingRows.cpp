// The binding's reading of records by their row ids: the current one, one
// asked for by its place (the grids read theirs a chunk at a time through
// it), and one field of every record of the result.
#include "TableBinding.h"

#include "StatementWatch.h"

#include <QSqlQuery>

namespace mirelto::store {

QSqlQuery &TableBinding::rowQuery() const {
    const QSqlDatabase db = m_db.connection(); // reopened first when the server dropped it
    if (!m_rowQueryReady || m_rowQueryGeneration != m_db.connectionGeneration()) {
        m_rowQueryGeneration = m_db.connectionGeneration();
        m_rowQuery = QSqlQuery(db);
        m_rowQuery.setForwardOnly(true);
        m_rowQuery.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?")
                               .arg(selectList(), quoted(m_source.table)));
        m_rowQueryReady = true;
    }
    return m_rowQuery;
}

QString TableBinding::selectList() const {
    QStringList names;
    for (const FieldDef &field : m_def.fields)
        names << readableField(m_db, field);
    return names.join(QStringLiteral(", "));
}

void TableBinding::loadCurrent() const {
    m_current.clear();
    m_currentLoaded = true;
    if (m_position < 0 || m_position >= recordCount())
        return;
    // Watched from before the statement is prepared, which is a statement too.
    const StatementWatch::Scope watch(m_db.connection());
    QSqlQuery &query = rowQuery();
    query.addBindValue(idAt(m_position));
    if (query.exec() && query.next()) {
        for (int i = 0; i < fieldCount(); ++i)
            m_current << fromStored(m_def.fields.at(i), query.value(i));
    }
    query.finish();
}

QVariantList TableBinding::recordAt(int row) const {
    QVariantList record;
    if (row < 0 || row >= recordCount())
        return record;
    const StatementWatch::Scope watch(m_db.connection());
    QSqlQuery &query = rowQuery();
    query.addBindValue(idAt(row));
    if (query.exec() && query.next()) {
        for (int i = 0; i < fieldCount(); ++i)
            record << fromStored(m_def.fields.at(i), query.value(i));
    }
    query.finish();
    return record;
}

QVariantList TableBinding::column(int index, QString *error) const {
    QVariantList values;
    if (index < 0 || index >= fieldCount())
        return values;
    QString sql = QStringLiteral("SELECT %1 FROM %2")
                      .arg(readableField(m_db, m_def.fields.at(index)), quoted(m_source.table));
    if (!m_source.where.isEmpty())
        sql += QStringLiteral(" WHERE ") + m_source.where;
    sql += QStringLiteral(" ORDER BY rowid");
    QSqlQuery query(m_db.connection());
    const StatementWatch::Scope watch(m_db.connection());
    query.setForwardOnly(true);
    query.prepare(sql);
    for (const QVariant &value : m_source.values)
        query.addBindValue(bindable(query, value));
    if (query.exec()) {
        while (query.next())
            values << fromStored(m_def.fields.at(index), query.value(0));
    }
    // Failed or cut short: no part of a column is handed on as the whole.
    if (query.lastError().isValid()) {
        if (error)
            *error = describeSqlError(query.lastError(), &m_def, {}, m_db.connection());
        return {};
    }
    return values;
}

} // namespace mirelto::store
