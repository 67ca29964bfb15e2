#include "DoseTally.h"

#include "store/CardFile.h"
#include "store/Database.h"
#include "store/Schema.h"

#include <QDate>
#include <QSqlError>
#include <QSqlQuery>

namespace mirelto::cards {

DoseTallyResult tallyDoses(store::Database &cards, int year, int month) {
    DoseTallyResult result;
    const QDate first(year, month, 1);
    if (!first.isValid()) {
        result.error = QStringLiteral("月份不正确。");
        return result;
    }
    const auto def = cards.tableDef(store::schema::CardTable);
    if (!def) {
        result.error = QStringLiteral("没有数据表“%1”。").arg(store::schema::CardTable);
        return result;
    }
    const QList<store::VaccineColumn> columns = store::vaccineColumns(*def);
    for (const store::VaccineColumn &column : columns)
        result.lines << TallyLine{column.name, 0};
    if (columns.isEmpty()) {
        result.ok = true;
        return result;
    }
    // One sum per vaccine over a single scan; names from the table's own
    // definition, the month's bounds bound.
    QStringList sums;
    QVariantList values;
    const QString from = first.toString(Qt::ISODate);
    const QString to = first.addMonths(1).addDays(-1).toString(Qt::ISODate);
    for (const store::VaccineColumn &column : columns) {
        sums << QStringLiteral("coalesce(sum(CASE WHEN %1 >= ? AND %1 <= ? AND coalesce(%2, '') "
                               "<> '' THEN 1 ELSE 0 END), 0)")
                    .arg(store::quoted(column.name), store::quoted(column.markName));
        values << from << to;
    }
    QSqlQuery query(cards.connection());
    query.setForwardOnly(true);
    const QString sql =
        QStringLiteral("SELECT %1 FROM %2")
            .arg(sums.join(QStringLiteral(", ")), store::quoted(store::schema::CardTable));
    if (!query.prepare(sql)) {
        result.error = store::describeSqlError(query.lastError().text(), &*def);
        return result;
    }
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, store::bindable(query, values.at(i)));
    if (!query.exec() || !query.next()) {
        result.error = store::describeSqlError(query.lastError().text(), &*def);
        return result;
    }
    for (int i = 0; i < result.lines.size(); ++i) {
        result.lines[i].doses = query.value(i).toLongLong();
        result.total += result.lines.at(i).doses;
    }
    result.ok = true;
    return result;
}

QStringList tallyHeader() {
    return {QStringLiteral("疫苗"), QStringLiteral("接种人次")};
}

QList<QStringList> tallyRows(const DoseTallyResult &tally) {
    QList<QStringList> rows;
    for (const TallyLine &line : tally.lines)
        rows << QStringList{line.vaccine, QString::number(line.doses)};
    rows << QStringList{QStringLiteral("合计"), QString::number(tally.total)};
    return rows;
}

QString tallyTitle(int year, int month) {
    return QStringLiteral("%1年%2月接种统计").arg(year).arg(month);
}

} // namespace mirelto::cards
