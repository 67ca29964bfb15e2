#include "DoseExport.h"

#include "DoseRecords.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "text/DateForms.h"

#include <QRegularExpression>
#include <QSqlQuery>

namespace mirelto::doses {

namespace schema = store::schema;

namespace {

// The name without the dose number it ends in.
QString stemOf(const QString &name, int *number) {
    static const QRegularExpression trailing(QStringLiteral("^(.*\\D)(\\d+)$"));
    const auto match = trailing.match(name);
    if (!match.hasMatch()) {
        *number = 1;
        return name;
    }
    *number = match.captured(2).toInt();
    return match.captured(1);
}

} // namespace

QStringList doseExportHeader(bool withException) {
    QStringList header = {
        QStringLiteral("编号"),     QStringLiteral("姓名"),     QStringLiteral("性别"),
        QStringLiteral("出生日期"), QStringLiteral("疫苗"),     QStringLiteral("剂次"),
        QStringLiteral("接种日期"), QStringLiteral("生产企业"), QStringLiteral("批号"),
        QStringLiteral("有效期"),   QStringLiteral("追溯码"),   QStringLiteral("接种人")};
    if (withException)
        header << schema::DoseException;
    return header;
}

QList<sheet::Column> doseExportColumns(bool withException) {
    using sheet::Kind;
    const Kind kinds[] = {Kind::Text,   Kind::Text, Kind::Text, Kind::Date, Kind::Text,
                          Kind::Number, Kind::Date, Kind::Text, Kind::Text, Kind::Date,
                          Kind::Text,   Kind::Text, Kind::Text};
    QList<sheet::Column> columns;
    const QStringList header = doseExportHeader(withException);
    for (qsizetype j = 0; j < header.size(); ++j)
        columns << sheet::Column{header.at(j), kinds[j]};
    return columns;
}

VaccineDose vaccineDose(const QString &column, const QStringList &vaccineNames) {
    int ownNumber = 1;
    const QString stem = stemOf(column, &ownNumber);
    if (!vaccineNames.contains(column))
        return {stem, ownNumber};
    int place = 0;
    for (const QString &name : vaccineNames) {
        int unused = 0;
        if (stemOf(name, &unused) == stem)
            ++place;
        if (name == column)
            break;
    }
    return {stem, place};
}

DoseExportRows doseExportRows(store::Database &cards, const QStringList &vaccineNames, QDate from,
                              QDate to, bool withException) {
    DoseExportRows result;
    const QString dose = QStringLiteral("d.");
    const QString card = QStringLiteral("c.");
    const auto d = [&](const QString &field) { return dose + store::quoted(field); };
    const auto c = [&](const QString &field) { return card + store::quoted(field); };
    const auto text = [&](const QString &column) { return store::readableText(cards, column); };
    // A file not yet given 例外原因 (read-only) has no exceptions to show.
    const QString exception = withException && hasExceptionField(cards)
                                  ? text(d(schema::DoseException))
                                  : QStringLiteral("NULL");
    const QStringList columns = {d(schema::DoseCard),
                                 text(c(schema::CardChild)),
                                 text(c(schema::CardSex)),
                                 c(schema::CardBirth),
                                 text(d(schema::DoseVaccine)),
                                 d(schema::DoseGivenOn),
                                 text(d(schema::DoseMaker)),
                                 text(d(schema::DoseBatch)),
                                 d(schema::DoseExpiry),
                                 text(d(schema::DoseCode)),
                                 text(d(schema::DoseNoCodeReason)),
                                 text(d(schema::DoseGivenBy)),
                                 exception};
    QSqlQuery query(cards.connection());
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT %1 FROM %2 d LEFT JOIN %3 c ON %4 = %5 "
                                 "WHERE %6 >= ? AND %6 <= ? ORDER BY %6, %7")
                      .arg(columns.join(QStringLiteral(", ")), store::quoted(schema::DoseTable),
                           store::quoted(schema::CardTable), c(schema::CardNumber),
                           d(schema::DoseCard), d(schema::DoseGivenOn),
                           d(store::Database::hiddenKey())));
    query.addBindValue(from.toString(Qt::ISODate));
    query.addBindValue(to.toString(Qt::ISODate));
    if (!query.exec()) {
        result.error =
            QStringLiteral("无法读取接种记录：%1")
                .arg(store::describeSqlError(query.lastError(), nullptr, {}, cards.connection()));
        return result;
    }
    while (query.next()) {
        const VaccineDose vaccine = vaccineDose(query.value(4).toString(), vaccineNames);
        QString code = query.value(9).toString();
        if (code.isEmpty())
            code = QStringLiteral("无追溯码：") + query.value(10).toString();
        QStringList row{query.value(0).toString(),
                        query.value(1).toString(),
                        query.value(2).toString(),
                        query.value(3).toString(),
                        vaccine.vaccine,
                        QString::number(vaccine.dose),
                        query.value(5).toString(),
                        query.value(6).toString(),
                        query.value(7).toString(),
                        query.value(8).toString(),
                        code,
                        query.value(11).toString()};
        if (withException)
            row << query.value(12).toString();
        result.rows << row;
    }
    // A read cut short (the connection lost midway) ends next() like the last row.
    if (query.lastError().isValid()) {
        result.error =
            QStringLiteral("无法读取接种记录：%1")
                .arg(store::describeSqlError(query.lastError(), nullptr, {}, cards.connection()));
        result.rows.clear();
        return result;
    }
    result.ok = true;
    return result;
}

QString doseExportTitle(QDate from, QDate to) {
    return QStringLiteral("%1至%2接种记录")
        .arg(text::forms::longDate(from), text::forms::longDate(to));
}

} // namespace mirelto::doses
