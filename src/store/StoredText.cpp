#include "StoredText.h"

#include "Database.h"

#include <QSqlDriver>
#include <QSqlQuery>

namespace mirelto::store {

QVariant bindable(const QSqlQuery &query, const QVariant &value) {
    if (value.typeId() != QMetaType::QString || !query.driver() ||
        query.driver()->dbmsType() != QSqlDriver::SQLite)
        return value;
    const QString text = value.toString();
    if (!text.startsWith(QChar(0xFEFF)))
        return value;
    return QVariant(QChar(0xFEFF) + text);
}

QString readableField(const Database &db, const FieldDef &field) {
    const QString name = quoted(field.name);
    if (!db.onServer() || field.type != FieldType::Text)
        return name;
    return QStringLiteral("CASE WHEN left(%1, 1) = chr(65279) THEN chr(65279) || %1 ELSE %1 END")
        .arg(name);
}

} // namespace mirelto::store
