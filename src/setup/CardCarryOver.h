#pragma once

#include "store/FieldDef.h"

#include <QSqlDatabase>
#include <QStringList>

namespace mirelto::store {
class Database;
}

namespace mirelto::setup {

// Which columns of the old card table go into which of the new one when a
// rebuild keeps the cards: the fixed fields by name, and every vaccine date
// column whose vaccine is still in the table, with the "接种(i)" mark beside
// it, which follows its vaccine to the vaccine's new place.
struct CarryPlan {
    QStringList from;    // old columns
    QStringList to;      // new columns, parallel to from
    QStringList dropped; // old vaccine columns without a new one
};

CarryPlan planCarryOver(const store::TableDef &oldTable, const QStringList &newVaccines);

// Copies every card of the old card table into the new one, in one
// transaction of the new file; on failure the new file keeps no card.
bool carryCards(store::Database &oldFile, store::Database &newFile, const CarryPlan &plan,
                qint64 *carried, QString *error);

// On the server: the same from the card table of one schema into that of
// another, in one statement of the caller's open transaction, which a
// failure leaves to the caller to roll back.
bool carryCardsBetweenSchemas(const QSqlDatabase &connection, const QString &oldSchema,
                              const QString &newSchema, const CarryPlan &plan, qint64 *carried,
                              QString *error);

} // namespace mirelto::setup
