#include "CardFile.h"

#include "Database.h"
#include "Schema.h"

#include <QFile>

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
        ensureSearchIndexes(db);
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

QString unmarkedDoseCondition(const VaccineColumn &column) {
    return QStringLiteral("coalesce(%1, '') = ''").arg(quoted(column.markName));
}

bool ensureSearchIndexes(Database &cards, QString *error) {
    if (!cards.hasTable(schema::CardTable)) {
        if (error)
            *error = QStringLiteral("没有数据表“%1”。").arg(schema::CardTable);
        return false;
    }
    for (const QString &field : {schema::CardBirth, schema::CardChild, schema::CardFather}) {
        const QString statement = QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                                      .arg(quoted(QStringLiteral("查询_") + field),
                                           quoted(schema::CardTable), quoted(field));
        if (!cards.exec(statement)) {
            if (error)
                *error = cards.errorText();
            return false;
        }
    }
    // Only the doses still to give are indexed: a clinic's old doses are
    // marked, so these stay small. They carry the fields the due list shows,
    // so a week's list is read from the indexes alone, not from the cards.
    const auto def = cards.tableDef(schema::CardTable);
    const QList<VaccineColumn> columns = def ? vaccineColumns(*def) : QList<VaccineColumn>();
    QStringList shownFields;
    for (const QString &field :
         {schema::CardNumber, schema::CardChild, schema::CardFather, schema::CardAddress})
        shownFields << quoted(field);
    const QString shown = shownFields.join(QStringLiteral(", "));
    for (int i = 0; i < columns.size(); ++i) {
        const QString statement =
            QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3, %4, %5) WHERE %6")
                .arg(quoted(QStringLiteral("应种_%1").arg(i + 1)), quoted(schema::CardTable),
                     quoted(columns.at(i).name), quoted(columns.at(i).markName), shown,
                     unmarkedDoseCondition(columns.at(i)));
        if (!cards.exec(statement)) {
            if (error)
                *error = cards.errorText();
            return false;
        }
    }
    return true;
}

} // namespace mirelto::store
