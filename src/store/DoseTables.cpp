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

} // namespace

bool ensureBatchTable(Database &start, QString *error) {
    if (start.hasTable(schema::BatchTable))
        return true;
    return start.createTable(schema::batchTable()) || fail(start, error);
}

bool ensureDoseTable(Database &cards, QString *error) {
    if (!cards.hasTable(schema::DoseTable) && !cards.createTable(schema::doseTable()))
        return fail(cards, error);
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
