#include "DoseRecords.h"

#include "store/CardFile.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "text/CharacterCount.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace mirelto::doses {

namespace schema = store::schema;

namespace {

QString dateOrNull(QDate date) {
    return date.isValid() ? date.toString(Qt::ISODate) : QString();
}

const QStringList &recordFields() {
    static const QStringList fields = {
        schema::DoseCard,    schema::DoseVaccine,   schema::DoseGivenOn,  schema::DoseMaker,
        schema::DoseBatch,   schema::DoseExpiry,    schema::DoseCode,     schema::DoseNoCodeReason,
        schema::DoseGivenBy, schema::DoseWrittenAt, schema::DoseException};
    return fields;
}

} // namespace

DoseRecord doseRecordFor(int number, const DoseEntry &entry, const DoseCheck &check,
                         const QString &givenBy, const QDateTime &now) {
    DoseRecord record;
    record.number = number;
    record.vaccine = entry.vaccine;
    record.givenOn = entry.givenOn;
    record.maker = check.batch.maker;
    record.batch = check.batch.batch;
    // The package's own date, where its code carries one, is the dose's.
    record.expiry = check.code.expiry.isValid() ? check.code.expiry : check.batch.expiry;
    if (entry.noCode)
        record.noCodeReason = entry.noCodeReason.trimmed();
    else
        record.code = check.code.text;
    record.givenBy = givenBy.trimmed();
    record.writtenAt = now;
    record.exception = entry.exception.trimmed();
    return record;
}

int codeUses(store::Database &cards, const QString &codeText) {
    const auto used = cards.count(
        schema::DoseTable, store::quoted(schema::DoseCode) + QStringLiteral(" = ?"), {codeText});
    return used ? static_cast<int>(*used) : -1;
}

bool writeDoseRecord(store::Database &cards, const DoseRecord &record, QString *error) {
    QStringList names;
    QStringList marks;
    for (const QString &field : recordFields()) {
        names << store::quoted(field);
        marks << QStringLiteral("?");
    }
    const QVariantList values = {record.number,
                                 record.vaccine,
                                 dateOrNull(record.givenOn),
                                 record.maker,
                                 record.batch,
                                 dateOrNull(record.expiry),
                                 record.code,
                                 record.noCodeReason,
                                 text::characters::left(record.givenBy, GivenByLength),
                                 record.writtenAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                                 text::characters::left(record.exception, ExceptionLength)};
    if (cards.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                       .arg(store::quoted(schema::DoseTable), names.join(QStringLiteral(", ")),
                            marks.join(QStringLiteral(", "))),
                   values))
        return true;
    if (error)
        *error = cards.errorText();
    return false;
}

QList<DoseRecord> doseRecordsOf(store::Database &cards, int number, QString *error) {
    QStringList names;
    const bool exceptions = hasExceptionField(cards);
    for (const QString &field : recordFields()) {
        if (field == schema::DoseException && !exceptions)
            names << QStringLiteral("NULL");
        else
            names << (field == schema::DoseCard ? store::quoted(field)
                                                : store::readableText(cards, store::quoted(field)));
    }
    QSqlQuery query(cards.connection());
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? ORDER BY %4")
                      .arg(names.join(QStringLiteral(", ")), store::quoted(schema::DoseTable),
                           store::quoted(schema::DoseCard),
                           store::quoted(store::Database::hiddenKey())));
    query.addBindValue(number);
    QList<DoseRecord> records;
    const auto failed = [&] {
        if (error)
            *error = store::describeSqlError(query.lastError(), nullptr, {}, cards.connection());
        return QList<DoseRecord>();
    };
    if (!query.exec())
        return failed();
    while (query.next()) {
        DoseRecord record;
        record.number = query.value(0).toInt();
        record.vaccine = query.value(1).toString();
        record.givenOn = QDate::fromString(query.value(2).toString(), Qt::ISODate);
        record.maker = query.value(3).toString();
        record.batch = query.value(4).toString();
        record.expiry = QDate::fromString(query.value(5).toString(), Qt::ISODate);
        record.code = query.value(6).toString();
        record.noCodeReason = query.value(7).toString();
        record.givenBy = query.value(8).toString();
        record.writtenAt =
            QDateTime::fromString(query.value(9).toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        record.exception = query.value(10).toString();
        records << record;
    }
    // Cut short by a lost connection, the records read so far are not the card's.
    if (query.lastError().isValid())
        return failed();
    return records;
}

bool hasExceptionField(store::Database &cards) {
    const auto def = cards.tableDef(schema::DoseTable);
    return def &&
           std::any_of(def->fields.cbegin(), def->fields.cend(), [](const store::FieldDef &field) {
               return field.name == schema::DoseException;
           });
}

CardDoses cardDoses(store::Database &cards, int number) {
    CardDoses doses;
    const auto def = cards.tableDef(schema::CardTable);
    if (!def) {
        doses.error = cards.tableProblem(QString());
        return doses;
    }
    QSqlQuery query(cards.connection());
    query.setForwardOnly(true);
    // The child's name once more, in the form that keeps a leading U+FEFF.
    query.prepare(QStringLiteral("SELECT *, %3 FROM %1 WHERE %2 = ?")
                      .arg(store::quoted(schema::CardTable), store::quoted(schema::CardNumber),
                           store::readableText(cards, store::quoted(schema::CardChild))));
    query.addBindValue(number);
    if (!query.exec() || !query.next()) {
        // A card not found, unless the read itself failed.
        if (query.lastError().isValid())
            doses.error =
                store::describeSqlError(query.lastError(), nullptr, {}, cards.connection());
        return doses;
    }
    doses.found = true;
    doses.child = query.value(query.record().count() - 1).toString();
    QList<std::pair<QString, QString>> dated; // date text (empty sorts last), vaccine
    for (const store::VaccineColumn &column : store::vaccineColumns(*def)) {
        if (!query.value(column.markName).toString().isEmpty())
            continue;
        const QString date = query.value(column.name).toString();
        dated.append({date.isEmpty() ? QStringLiteral("9999") : date, column.name});
    }
    std::stable_sort(dated.begin(), dated.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &[date, vaccine] : dated)
        doses.unmarked << vaccine;
    return doses;
}

} // namespace mirelto::doses
