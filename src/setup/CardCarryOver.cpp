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

// The dose records of the kept vaccines, each under its vaccine's new name,
// in the order they were written; `from` and `to` are the qualified tables.
// Fields the old table does not have yet (a file of an earlier version) stay
// empty in the new one.
QString doseCopyStatement(const QString &to, const QString &from, const CarryPlan &plan,
                          const QStringList &oldFields, QVariantList *values) {
    QStringList fields;
    QStringList picked;
    const QString vaccine = store::quoted(schema::DoseVaccine);
    QStringList cases;
    QStringList kept;
    QVariantList caseValues;
    QVariantList keptValues;
    for (auto it = plan.vaccineTo.cbegin(); it != plan.vaccineTo.cend(); ++it) {
        cases << QStringLiteral("WHEN ? THEN ?");
        caseValues << it.key() << it.value();
        kept << QStringLiteral("?");
        keptValues << it.key();
    }
    for (const store::FieldDef &field : schema::doseTable().fields) {
        if (!oldFields.contains(field.name))
            continue;
        fields << store::quoted(field.name);
        picked << (field.name == schema::DoseVaccine
                       ? QStringLiteral("CASE %1 %2 END").arg(vaccine, cases.join(u' '))
                       : store::quoted(field.name));
    }
    *values = caseValues + keptValues;
    return QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4 WHERE %5 IN (%6) ORDER BY %7")
        .arg(to, fields.join(QStringLiteral(", ")), picked.join(QStringLiteral(", ")), from,
             vaccine, kept.join(QStringLiteral(", ")), store::quoted(store::Database::hiddenKey()));
}

bool execWithValues(QSqlQuery &query, const QString &statement, const QVariantList &values) {
    if (!query.prepare(statement))
        return false;
    for (const QVariant &value : values)
        query.addBindValue(value);
    return query.exec();
}

} // namespace

CarryPlan planCarryOver(const store::TableDef &oldTable, const QStringList &newVaccines,
                        const VaccineRenames &renamedFrom) {
    // Which new vaccine each old vaccine column goes to.
    QHash<QString, qsizetype> placeOf;
    for (qsizetype place = 0; place < newVaccines.size(); ++place) {
        const QString &name = newVaccines.at(place);
        const auto renamed = renamedFrom.constFind(name);
        if (renamed != renamedFrom.constEnd())
            placeOf.insert(*renamed, place);
    }
    const QList<QString> renamedAway = renamedFrom.values();
    for (qsizetype place = 0; place < newVaccines.size(); ++place) {
        const QString &name = newVaccines.at(place);
        if (!renamedFrom.contains(name) && !renamedAway.contains(name))
            placeOf.insert(name, place);
    }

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
        const qsizetype place = placeOf.value(field.name, -1);
        if (place < 0) {
            plan.dropped << field.name;
            continue;
        }
        plan.from << field.name;
        plan.to << newVaccines.at(place);
        plan.vaccineTo.insert(field.name, newVaccines.at(place));
        // The card table keeps each vaccine's mark right after its date.
        if (i + 1 < fields.size() && isMark(fields.at(i + 1).name)) {
            plan.from << fields.at(i + 1).name;
            plan.to << schema::markFieldName(static_cast<int>(place) + 1);
        }
    }
    return plan;
}

bool carryCards(store::Database &oldFile, const QString &newPath, const CarryPlan &plan,
                qint64 *carried, QString *error) {
    *carried = 0;
    if (plan.from.isEmpty())
        return true;
    // The new table's indexes are set aside and made again after the copy:
    // an index built once over all the cards costs a fraction of one kept up
    // card by card. Whatever indexes the new file was made with, it gets back.
    QList<QPair<QString, QString>> indexes; // name, statement
    {
        auto fresh = store::Database::open(newPath, error);
        if (!fresh)
            return false;
        QSqlQuery list(fresh->connection());
        list.setForwardOnly(true);
        if (!list.exec(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'index' "
                                      "AND sql IS NOT NULL ORDER BY rowid"))) {
            *error = store::describeSqlError(list.lastError().text());
            return false;
        }
        while (list.next())
            indexes << qMakePair(list.value(0).toString(), list.value(1).toString());
        if (list.lastError().isValid()) { // an index not listed would not be made again
            *error = store::describeSqlError(list.lastError().text());
            return false;
        }
        list.finish();
        for (const auto &index : std::as_const(indexes)) {
            if (!fresh->exec(QStringLiteral("DROP INDEX %1").arg(store::quoted(index.first)))) {
                *error = fresh->errorText();
                return false;
            }
        }
    }

    // One statement from the old file into the new, on the connection that
    // holds the old file's lock.
    const QString table = store::quoted(schema::CardTable);
    QSqlQuery copy(oldFile.connection());
    copy.prepare(QStringLiteral("ATTACH DATABASE ? AS fresh"));
    copy.addBindValue(newPath);
    if (!copy.exec()) {
        *error = store::describeSqlError(copy.lastError().text());
        return false;
    }
    // The new table numbers its records in the order they come, so the
    // cards keep theirs.
    bool ok =
        copy.exec(QStringLiteral("INSERT INTO fresh.%1 (%2) SELECT %3 FROM main.%1 ORDER BY rowid")
                      .arg(table, quotedNames(plan.to).join(QStringLiteral(", ")),
                           quotedNames(plan.from).join(QStringLiteral(", "))));
    QString why = ok ? QString() : copy.lastError().text();
    if (ok)
        *carried = copy.numRowsAffected();
    copy.finish();
    // A card file of an earlier version has no dose records to carry.
    if (ok && !plan.vaccineTo.isEmpty() && oldFile.hasTable(schema::DoseTable)) {
        const QString doses = store::quoted(schema::DoseTable);
        QVariantList values;
        QStringList oldFields;
        if (const auto def = oldFile.tableDef(schema::DoseTable)) {
            for (const store::FieldDef &field : def->fields)
                oldFields << field.name;
        }
        const QString statement =
            doseCopyStatement(QStringLiteral("fresh.") + doses, QStringLiteral("main.") + doses,
                              plan, oldFields, &values);
        ok = execWithValues(copy, statement, values);
        if (!ok)
            why = copy.lastError().text();
        copy.finish();
    }
    if (!copy.exec(QStringLiteral("DETACH DATABASE fresh")) && ok) {
        ok = false;
        why = copy.lastError().text();
    }
    if (!ok) {
        *carried = 0;
        *error = store::describeSqlError(why);
        return false;
    }

    auto fresh = store::Database::open(newPath, error);
    if (!fresh)
        return false;
    // Room to sort the keys of a big file in memory.
    fresh->exec(QStringLiteral("PRAGMA cache_size = -65536"));
    ok = fresh->transaction();
    for (qsizetype i = 0; ok && i < indexes.size(); ++i)
        ok = fresh->exec(indexes.at(i).second);
    ok = ok && fresh->commit();
    if (!ok) {
        *error = fresh->errorText().isEmpty()
                     ? store::describeSqlError(fresh->connection().lastError().text())
                     : fresh->errorText();
        fresh->rollback();
        *carried = 0;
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
    if (plan.vaccineTo.isEmpty())
        return true;
    QSqlQuery exists(connection);
    if (!execWithValues(exists,
                        QStringLiteral("SELECT 1 FROM pg_tables WHERE schemaname = ? AND "
                                       "tablename = ?"),
                        {oldSchema, schema::DoseTable})) {
        *error = store::describeSqlError(exists.lastError().text());
        return false;
    }
    if (!exists.next())
        return true; // a card file of an earlier version: no dose records
    QSqlQuery columns(connection);
    if (!execWithValues(columns,
                        QStringLiteral("SELECT column_name FROM information_schema.columns "
                                       "WHERE table_schema = ? AND table_name = ?"),
                        {oldSchema, schema::DoseTable})) {
        *error = store::describeSqlError(columns.lastError().text());
        return false;
    }
    QStringList oldFields;
    while (columns.next())
        oldFields << columns.value(0).toString();
    const QString doses = store::quoted(schema::DoseTable);
    QVariantList values;
    const QString statement =
        doseCopyStatement(store::quoted(newSchema) + u'.' + doses,
                          store::quoted(oldSchema) + u'.' + doses, plan, oldFields, &values);
    QSqlQuery records(connection);
    if (!execWithValues(records, statement, values)) {
        *error = store::describeSqlError(records.lastError().text());
        return false;
    }
    return true;
}

} // namespace mirelto::setup
