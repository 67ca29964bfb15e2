#include "CardFile.h"

#include "Database.h"
#include "DoseTables.h"
#include "RowIds.h"
#include "Schema.h"
#include "WorkPacer.h"

#include <QFile>
#include <QSqlQuery>

namespace mirelto::store {

QList<NameProblem> checkVaccineNames(const QStringList &names) {
    QList<NameProblem> problems;
    if (names.isEmpty()) {
        problems << NameProblem{0, QString(), QStringLiteral("疫苗名称表中没有任何疫苗")};
        return problems;
    }
    QStringList reserved = schema::fixedCardFields();
    for (int i = 1; i <= names.size(); ++i)
        reserved << schema::markFieldName(i);
    reserved << Database::hiddenKey();
    QStringList seen;
    for (int i = 0; i < names.size(); ++i) {
        const QString &name = names.at(i);
        QString reason;
        if (name.isEmpty())
            reason = QStringLiteral("疫苗名称为空");
        else if (reserved.contains(name, Qt::CaseInsensitive))
            reason = QStringLiteral("与数据库的固定字段同名");
        else if (seen.contains(name, Qt::CaseInsensitive))
            reason = QStringLiteral("疫苗名称重复");
        else if (!isAcceptableName(name))
            reason =
                QStringLiteral("不能用作数据库字段名（不能含有 . ! ` [ ] \" 等字符或首尾空格）");
        if (!reason.isEmpty())
            problems << NameProblem{i + 1, name, reason};
        seen << name;
    }
    return problems;
}

QString describeProblems(const QList<NameProblem> &problems) {
    QStringList lines;
    for (const NameProblem &problem : problems) {
        if (problem.row == 0)
            lines << problem.reason + QStringLiteral("。");
        else
            lines << QStringLiteral("第%1行“%2”：%3。")
                         .arg(problem.row)
                         .arg(problem.name, problem.reason);
    }
    return lines.join(QStringLiteral("\r\n"));
}

bool createCardFile(const QString &path, const QStringList &vaccineNames, QString *error) {
    const QList<NameProblem> problems = checkVaccineNames(vaccineNames);
    if (!problems.isEmpty()) {
        if (error)
            *error =
                QStringLiteral("疫苗名称不能用作数据库的字段：\r\n") + describeProblems(problems);
        return false;
    }
    bool made = false;
    {
        auto db = Database::create(path, error);
        if (!db)
            return false;
        made = defineCardTable(*db, vaccineNames, error);
    }
    if (!made)
        Database::remove(path);
    return made;
}

bool defineCardTable(Database &db, const QStringList &vaccineNames, QString *error) {
    TableDef def = schema::cardTable(vaccineNames);
    def.uniqueFields.clear(); // the index is made by its own statement below
    const bool made =
        db.createTable(def) &&
        db.createUniqueIndex(schema::CardNumber, schema::CardTable, schema::CardNumber) &&
        ensureSearchIndexes(db) && ensureDoseTable(db);
    if (!made && error)
        *error = db.errorText();
    return made;
}

QList<VaccineColumn> vaccineColumns(const TableDef &cardTable) {
    QList<VaccineColumn> columns;
    const int first = static_cast<int>(schema::fixedCardFields().size());
    for (int i = first; i + 1 < cardTable.fields.size(); i += 2) {
        const FieldDef &date = cardTable.fields.at(i);
        const FieldDef &mark = cardTable.fields.at(i + 1);
        if (date.type != FieldType::Date ||
            mark.name != schema::markFieldName(static_cast<int>(columns.size()) + 1))
            break;
        columns << VaccineColumn{date.name, mark.name};
    }
    return columns;
}

bool ensureSearchIndexes(Database &cards, QString *error, WorkPacer *pacer) {
    if (!cards.hasTable(schema::CardTable)) {
        if (error)
            *error = cards.tableProblem(QStringLiteral("没有数据表“%1”。").arg(schema::CardTable));
        return false;
    }
    // Building an index over a million cards takes seconds: the pacer gives
    // the window its turns meanwhile (nothing else reads this connection then).
    if (pacer)
        pacer->watch(sqliteHandle(cards.connection()));
    const auto fail = [&] {
        if (pacer)
            pacer->unwatch();
        if (error)
            *error = cards.errorText();
        return false;
    };
    for (const QString &field : {schema::CardBirth, schema::CardChild, schema::CardFather}) {
        const QString statement = QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                                      .arg(quoted(QStringLiteral("查询_") + field),
                                           quoted(schema::CardTable), quoted(field));
        if (!cards.exec(statement))
            return fail();
    }
    // Earlier versions kept one index per vaccine over the doses not yet
    // marked, carrying the fields the due list shows: on a file whose doses
    // were never marked they came to several times the cards' own size. The
    // due list now reads the cards in one pass and needs none of them.
    QStringList dueIndexes;
    if (cards.onServer()) {
        const auto def = cards.tableDef(schema::CardTable);
        const qsizetype vaccines = def ? vaccineColumns(*def).size() : 0;
        for (qsizetype i = 1; i <= vaccines; ++i)
            dueIndexes << QStringLiteral("应种_%1").arg(i);
    } else {
        QSqlQuery names(cards.connection());
        names.prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND "
                                     "tbl_name = ? AND name LIKE '应种\\_%' ESCAPE '\\'"));
        names.addBindValue(schema::CardTable);
        if (names.exec()) {
            while (names.next())
                dueIndexes << names.value(0).toString();
        }
        // A failed listing only leaves old indexes in place: harmless here.
    }
    for (const QString &index : dueIndexes) {
        if (!cards.exec(QStringLiteral("DROP INDEX IF EXISTS %1").arg(quoted(index))))
            return fail();
    }
    if (pacer)
        pacer->unwatch();
    return true;
}

} // namespace mirelto::store
