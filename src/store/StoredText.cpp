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
    if (field.type != FieldType::Text)
        return name;
    return readableText(db, name);
}

QString readableText(const Database &db, const QString &column) {
    if (!db.onServer())
        return column;
    return QStringLiteral("CASE WHEN left(%1, 1) = chr(65279) THEN chr(65279) || %1 ELSE %1 END")
        .arg(column);
}

} // namespace mirelto::store
