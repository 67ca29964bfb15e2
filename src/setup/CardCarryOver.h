#pragma once

#include "store/FieldDef.h"

#include <QHash>
#include <QSqlDatabase>
#include <QStringList>

namespace mirelto::store {
class Database;
}

namespace mirelto::setup {

// Vaccines the vaccine editor renamed: the new name, and the name whose
// columns the old card file holds.
using VaccineRenames = QHash<QString, QString>;

// Which columns of the old card table go into which of the new one when a
// rebuild keeps the cards: the fixed fields by name, and every vaccine date
// column whose vaccine is still in the table, under its own name or the name
// it was renamed to, with the "接种(i)" mark beside it, which follows its
// vaccine to the vaccine's new place. The columns of a renamed vaccine go to
// its new name only: a new vaccine that took the old name starts empty.
struct CarryPlan {
    QStringList from;    // old columns
    QStringList to;      // new columns, parallel to from
    QStringList dropped; // old vaccine columns without a new one
    // Each kept vaccine's old name and its name in the new table: the dose
    // records follow their vaccine; those of a dropped one stay in the backup.
    QHash<QString, QString> vaccineTo;
};

CarryPlan planCarryOver(const store::TableDef &oldTable, const QStringList &newVaccines,
                        const VaccineRenames &renamedFrom = {});

// Copies every card of the old card table, and the dose records (接种记录)
// of the vaccines kept, into the new card file at newPath,
// in one statement on the old file's connection (which may hold the old
// file's lock, but no open transaction), and makes the new file's indexes
// after it. On failure the new file is to be thrown away.
bool carryCards(store::Database &oldFile, const QString &newPath, const CarryPlan &plan,
                qint64 *carried, QString *error);

// On the server: the same from the card table and the dose records of one
// schema into those of another, in one statement of the caller's open transaction, which a
// failure leaves to the caller to roll back.
bool carryCardsBetweenSchemas(const QSqlDatabase &connection, const QString &oldSchema,
                              const QString &newSchema, const CarryPlan &plan, qint64 *carried,
                              QString *error);

} // namespace mirelto::setup
