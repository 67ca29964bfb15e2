#include "DueList.h"

#include "store/CardFile.h"
#include "store/Database.h"
#include "store/DateForms.h"
#include "store/FieldDef.h"
#include "store/Schema.h"

#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace mirelto::cards {

namespace schema = store::schema;
using store::VaccineColumn;

namespace {

// The lowest text a stored date can be; dates are kept as yyyy-MM-dd, so a
// range on the text is a range on the days and can walk an index.
const QString BeforeAllDates = QStringLiteral("0");

QString dateKey(QDate date) {
    return date.toString(Qt::ISODate);
}

} // namespace

DueResult findDueDoses(store::Database &cards, const DueRequest &request) {
    DueResult result;
    if (!request.from.isValid() || !request.to.isValid() || request.to < request.from) {
        result.error = QStringLiteral("日期范围不正确：起始日期不能晚于结束日期。");
        return result;
    }
    const auto def = cards.tableDef(schema::CardTable);
    if (!def) {
        result.error = QStringLiteral("没有数据表“%1”。").arg(schema::CardTable);
        return result;
    }
    QList<VaccineColumn> columns = store::vaccineColumns(*def);
    if (!request.vaccine.isEmpty()) {
        columns.erase(
            std::remove_if(columns.begin(), columns.end(),
                           [&](const VaccineColumn &c) { return c.name != request.vaccine; }),
            columns.end());
        if (columns.isEmpty()) {
            result.error = QStringLiteral("数据库中没有疫苗“%1”。").arg(request.vaccine);
            return result;
        }
    }
    if (columns.isEmpty()) {
        result.ok = true;
        return result;
    }

    // One select per vaccine, every name from the table's own definition and
    // every value bound.
    QStringList parts;
    QVariantList values;
    const QString lower = request.overdue ? BeforeAllDates : dateKey(request.from);
    QStringList fixedNames;
    for (const QString &name :
         {schema::CardNumber, schema::CardChild, schema::CardFather, schema::CardAddress})
        fixedNames << store::quoted(name);
    const QString fixed = fixedNames.join(QStringLiteral(", "));
    for (int k = 0; k < columns.size(); ++k) {
        const VaccineColumn &column = columns.at(k);
        const QString date = store::quoted(column.name);
        parts << QStringLiteral("SELECT %1, %2, %3 FROM %4 WHERE %2 >= ? AND %2 <= ? AND %5")
                     .arg(fixed, date, QString::number(k), store::quoted(schema::CardTable),
                          store::unmarkedDoseCondition(column));
        values << lower << dateKey(request.to);
    }
    QSqlQuery query(cards.connection());
    query.setForwardOnly(true);
    if (!query.prepare(parts.join(QStringLiteral(" UNION ALL ")))) {
        result.error = store::describeSqlError(query.lastError().text(), &*def);
        return result;
    }
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, store::bindable(query, values.at(i)));
    if (!query.exec()) {
        result.error = store::describeSqlError(query.lastError().text(), &*def);
        return result;
    }
    struct Found {
        DueDose dose;
        int column;
    };
    QList<Found> found;
    while (query.next()) {
        DueDose dose;
        dose.number = query.value(0).toInt();
        dose.child = query.value(1).toString();
        dose.father = query.value(2).toString();
        dose.address = query.value(3).toString();
        dose.due = QDate::fromString(query.value(4).toString(), Qt::ISODate);
        const int column = query.value(5).toInt();
        if (!dose.due.isValid())
            continue; // not a date the store would have written
        dose.vaccine = columns.at(column).name;
        if (dose.due < request.from)
            dose.daysOverdue = static_cast<int>(dose.due.daysTo(request.from));
        found << Found{dose, column};
    }
    std::sort(found.begin(), found.end(), [](const Found &a, const Found &b) {
        if (a.dose.due != b.dose.due)
            return a.dose.due < b.dose.due;
        if (a.dose.number != b.dose.number)
            return a.dose.number < b.dose.number;
        return a.column < b.column;
    });
    result.doses.reserve(found.size());
    for (const Found &f : found)
        result.doses << f.dose;
    result.ok = true;
    return result;
}

QStringList dueListHeader() {
    return {schema::CardNumber,        schema::CardChild,      schema::CardFather,
            schema::CardAddress,       QStringLiteral("疫苗"), QStringLiteral("应种日期"),
            QStringLiteral("逾期天数")};
}

QStringList dueListRow(const DueDose &dose) {
    return {QString::number(dose.number),
            dose.child,
            dose.father,
            dose.address,
            dose.vaccine,
            store::forms::shortDate(dose.due),
            dose.daysOverdue > 0 ? QString::number(dose.daysOverdue) : QString()};
}

QString dueListTitle(const DueRequest &request) {
    return QStringLiteral("%1至%2应种名单")
        .arg(store::forms::longDate(request.from), store::forms::longDate(request.to));
}

} // namespace mirelto::cards
