#include "CardCarryOver.h"

#include "store/Database.h"
#include "store/Schema.h"

#include <QSqlError>
#include <QSqlQuery>

namespace mirelto::setup {

namespace schema = store::schema;

namespace {

QStringList quotedNames(const QStringList &names) {
    QStringList quoted;
    for (const QString &name : names)
        quoted << store::quoted(name);
    return quoted;
}

bool isMark(const QString &name) {
    return name.startsWith(QStringLiteral("接种(")) && name.endsWith(QLatin1Char(')'));
}

} // namespace

CarryPlan planCarryOver(const store::TableDef &oldTable, const QStringList &newVaccines) {
    CarryPlan plan;
    const QStringList fixed = schema::fixedCardFields();
    for (const QString &name : fixed) {
        if (oldTable.indexOf(name) >= 0) {
            plan.from << name;
            plan.to << name;
        }
    }
    const auto &fields = oldTable.fields;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const store::FieldDef &field = fields.at(i);
        if (field.type != store::FieldType::Date || fixed.contains(field.name) ||
            isMark(field.name))
            continue;
        const qsizetype place = newVaccines.indexOf(field.name);
        if (place < 0) {
            plan.dropped << field.name;
            continue;
        }
        plan.from << field.name;
        plan.to << field.name;
        // The card table keeps each vaccine's mark right after its date.
        if (i + 1 < fields.size() && isMark(fields.at(i + 1).name)) {
            plan.from << fields.at(i + 1).name;
            plan.to << schema::markFieldName(static_cast<int>(place) + 1);
        }
    }
    return plan;
}

bool carryCards(store::Database &oldFile, store::Database &newFile, const CarryPlan &plan,
                qint64 *carried, QString *error) {
    *carried = 0;
    if (plan.from.isEmpty())
        return true;
    const QStringList from = quotedNames(plan.from);
    const QStringList to = quotedNames(plan.to);
    const QStringList marks(plan.from.size(), QStringLiteral("?"));
    QSqlQuery read(oldFile.connection());
    read.setForwardOnly(true);
    if (!read.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid")
                       .arg(from.join(QStringLiteral(", ")), store::quoted(schema::CardTable)))) {
        *error = store::describeSqlError(read.lastError().text());
        return false;
    }
    if (!newFile.transaction()) {
        *error = store::describeSqlError(newFile.connection().lastError().text());
        return false;
    }
    QSqlQuery write(newFile.connection());
    bool ok =
        write.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                          .arg(store::quoted(schema::CardTable), to.join(QStringLiteral(", ")),
                               marks.join(QStringLiteral(", "))));
    const int columns = static_cast<int>(plan.from.size());
    while (ok && read.next()) {
        for (int c = 0; c < columns; ++c)
            write.bindValue(c, store::bindable(write, read.value(c)));
        ok = write.exec();
        if (ok)
            ++*carried;
    }
    if (ok && read.lastError().isValid())
        ok = false;
    QString why = write.lastError().isValid() ? write.lastError().text() : read.lastError().text();
    write.finish();
    if (ok)
        ok = newFile.commit();
    if (!ok) {
        if (why.isEmpty())
            why = newFile.connection().lastError().text();
        newFile.rollback();
        *carried = 0;
        *error = store::describeSqlError(why);
    }
    return ok;
}

bool carryCardsBetweenSchemas(const QSqlDatabase &connection, const QString &oldSchema,
                              const QString &newSchema, const CarryPlan &plan, qint64 *carried,
                              QString *error) {
    *carried = 0;
    if (plan.from.isEmpty())
        return true;
    const QStringList from = quotedNames(plan.from);
    const QStringList to = quotedNames(plan.to);
    const QString table = store::quoted(schema::CardTable);
    // The new table numbers its records in the order they come, so the
    // cards keep theirs.
    QSqlQuery copy(connection);
    if (!copy.exec(QStringLiteral("INSERT INTO %1.%2 (%3) SELECT %4 FROM %5.%2 ORDER BY %6")
                       .arg(store::quoted(newSchema), table, to.join(QStringLiteral(", ")),
                            from.join(QStringLiteral(", ")), store::quoted(oldSchema),
                            store::quoted(store::Database::hiddenKey())))) {
        *error = store::describeSqlError(copy.lastError().text());
        return false;
    }
    *carried = copy.numRowsAffected();
    return true;
}

} // namespace mirelto::setup
