#include "DoseTables.h"

#include "Database.h"
#include "Schema.h"

namespace mirelto::store {

namespace {

bool fail(Database &db, QString *error) {
    if (error)
        *error = db.errorText();
    return false;
}

// A table made by an earlier version gains the fields added since, empty in
// the records it holds.
bool addMissingDoseFields(Database &cards, QString *error) {
    const auto def = cards.tableDef(schema::DoseTable);
    if (!def)
        return fail(cards, error);
    QStringList have;
    for (const FieldDef &field : def->fields)
        have << field.name;
    for (const FieldDef &field : schema::doseTable().fields) {
        if (!have.contains(field.name) && !cards.addField(schema::DoseTable, field))
            return fail(cards, error);
    }
    return true;
}

} // namespace

bool ensureBatchTable(Database &start, QString *error) {
    if (start.hasTable(schema::BatchTable))
        return true;
    return start.createTable(schema::batchTable()) || fail(start, error);
}

bool ensureDoseTable(Database &cards, QString *error) {
    if (!cards.hasTable(schema::DoseTable)) {
        if (!cards.createTable(schema::doseTable()))
            return fail(cards, error);
    } else if (!addMissingDoseFields(cards, error)) {
        return false;
    }
    for (const QString &field : {schema::DoseCode, schema::DoseGivenOn, schema::DoseCard}) {
        const QString statement = QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                                      .arg(quoted(schema::DoseTable + QStringLiteral("_") + field),
                                           quoted(schema::DoseTable), quoted(field));
        if (!cards.exec(statement))
            return fail(cards, error);
    }
    return true;
}

} // namespace mirelto::store
