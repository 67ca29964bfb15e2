#include "BatchBook.h"

#include "text/CharacterCount.h"
#include "store/Database.h"
#include "store/Schema.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

namespace mirelto::doses {

namespace schema = store::schema;

namespace {

constexpr int MaxDosesPerPackage = 100;

bool isDigits(const QString &text, int length) {
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    return text.size() == length && digits.match(text).hasMatch();
}

bool isProductCode(const QString &code) {
    return isDigits(code, 7);
}

QStringList batchFields() {
    return {schema::BatchVaccine, schema::BatchMaker,           schema::BatchNumber,
            schema::BatchExpiry,  schema::BatchDosesPerPackage, schema::BatchProductCode,
            schema::BatchGtin,    schema::BatchOuterCodes};
}

QVariantList batchValues(const VaccineBatch &batch) {
    return {batch.vaccine.trimmed(), batch.maker.trimmed(),
            batch.batch.trimmed(),   batch.expiry.toString(Qt::ISODate),
            batch.dosesPerPackage,   batch.productCode.trimmed(),
            batch.gtin.trimmed(),    outerCodesText(batch.outerCodes)};
}

bool failed(store::Database &start, QString *error) {
    if (error)
        *error = start.errorText();
    return false;
}

} // namespace

QString outerCodesText(const QStringList &codes) {
    QStringList kept;
    for (const QString &code : codes) {
        if (!code.trimmed().isEmpty())
            kept << code.trimmed();
    }
    return kept.join(u' ');
}

QStringList outerCodesFrom(const QString &text) {
    static const QRegularExpression separators(QStringLiteral("[\\s,，、;；]+"));
    return text.split(separators, Qt::SkipEmptyParts);
}

bool readBatches(store::Database &start, QList<StoredBatch> *batches, QString *error) {
    batches->clear();
    QStringList names;
    for (const QString &field : batchFields())
        names << (field == schema::BatchDosesPerPackage
                      ? store::quoted(field)
                      : store::readableText(start, store::quoted(field)));
    QSqlQuery query(start.connection());
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT %1, %2 FROM %3 ORDER BY %1")
                        .arg(store::quoted(store::Database::hiddenKey()),
                             names.join(QStringLiteral(", ")),
                             store::quoted(schema::BatchTable)))) {
        if (error)
            *error = store::describeSqlError(query.lastError(), nullptr, {}, start.connection());
        return false;
    }
    while (query.next()) {
        StoredBatch stored;
        stored.id = query.value(0).toLongLong();
        VaccineBatch &batch = stored.batch;
        batch.vaccine = query.value(1).toString();
        batch.maker = query.value(2).toString();
        batch.batch = query.value(3).toString();
        batch.expiry = QDate::fromString(query.value(4).toString(), Qt::ISODate);
        batch.dosesPerPackage = query.value(5).toInt();
        batch.productCode = query.value(6).toString();
        batch.gtin = query.value(7).toString();
        batch.outerCodes = outerCodesFrom(query.value(8).toString());
        batches->append(stored);
    }
    if (query.lastError().isValid()) {
        batches->clear(); // not a shorter list of batches
        if (error)
            *error = store::describeSqlError(query.lastError(), nullptr, {}, start.connection());
        return false;
    }
    return true;
}

QList<VaccineBatch> batchesOf(const QList<StoredBatch> &stored) {
    QList<VaccineBatch> batches;
    for (const StoredBatch &one : stored)
        batches << one.batch;
    return batches;
}

QString batchProblem(const VaccineBatch &batch, const QStringList &vaccineNames) {
    if (!vaccineNames.contains(batch.vaccine.trimmed()))
        return QStringLiteral("疫苗“%1”不在疫苗名称表中。").arg(batch.vaccine);
    if (batch.batch.trimmed().isEmpty())
        return QStringLiteral("请填写批号。");
    if (text::characters::count(batch.batch.trimmed()) > 20)
        return QStringLiteral("批号“%1”太长，最多20个字符。").arg(batch.batch.trimmed());
    if (text::characters::count(batch.maker.trimmed()) > 50)
        return QStringLiteral("生产企业的名称太长，最多50个字符。");
    if (!batch.expiry.isValid())
        return QStringLiteral("请填写有效期。");
    if (batch.dosesPerPackage < 1 || batch.dosesPerPackage > MaxDosesPerPackage)
        return QStringLiteral("每包装剂次应在1到%1之间。").arg(MaxDosesPerPackage);
    const QString product = batch.productCode.trimmed();
    const QString gtin = batch.gtin.trimmed();
    if (product.isEmpty() && gtin.isEmpty())
        return QStringLiteral("请填写药品标识码或GTIN（可扫描一个追溯码填入）。");
    if (!product.isEmpty() && !isProductCode(product))
        return QStringLiteral("药品标识码“%1”应为7位数字。").arg(product);
    if (!gtin.isEmpty() && !gtinCheckDigitOk(gtin))
        return QStringLiteral("GTIN“%1”不对：应为8、12、13或14位数字，且校验位正确。").arg(gtin);
    for (const QString &outer : batch.outerCodes) {
        if (!isProductCode(outer) && !gtinCheckDigitOk(outer))
            return QStringLiteral("外包装码“%1”既不是7位药品标识码，也不是正确的GTIN。").arg(outer);
        if (outer == product ||
            (!gtin.isEmpty() && outer.rightJustified(14, u'0') == gtin.rightJustified(14, u'0')))
            return QStringLiteral("外包装码“%1”与最小包装的码相同。").arg(outer);
    }
    if (outerCodesText(batch.outerCodes).size() > 255)
        return QStringLiteral("外包装码太多。");
    return {};
}

bool addBatch(store::Database &start, const VaccineBatch &batch, qint64 *id, QString *error) {
    QStringList names;
    QStringList marks;
    for (const QString &field : batchFields()) {
        names << store::quoted(field);
        marks << QStringLiteral("?");
    }
    if (!start.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                        .arg(store::quoted(schema::BatchTable), names.join(QStringLiteral(", ")),
                             marks.join(QStringLiteral(", "))),
                    batchValues(batch)))
        return failed(start, error);
    if (id) {
        QSqlQuery last(start.connection());
        last.exec(QStringLiteral("SELECT max(%1) FROM %2")
                      .arg(store::quoted(store::Database::hiddenKey()),
                           store::quoted(schema::BatchTable)));
        *id = last.next() ? last.value(0).toLongLong() : 0;
    }
    return true;
}

bool changeBatch(store::Database &start, qint64 id, const VaccineBatch &batch, QString *error) {
    QStringList sets;
    for (const QString &field : batchFields())
        sets << store::quoted(field) + QStringLiteral(" = ?");
    QVariantList values = batchValues(batch);
    values << id;
    if (!start.exec(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                        .arg(store::quoted(schema::BatchTable), sets.join(QStringLiteral(", ")),
                             store::quoted(store::Database::hiddenKey())),
                    values))
        return failed(start, error);
    return true;
}

bool removeBatch(store::Database &start, qint64 id, QString *error) {
    if (!start.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ?")
                        .arg(store::quoted(schema::BatchTable),
                             store::quoted(store::Database::hiddenKey())),
                    {id}))
        return failed(start, error);
    return true;
}

bool batchFromScan(const QString &scanned, QDate today, VaccineBatch *batch, QString *error) {
    const TraceCodeReading reading = readTraceCode(scanned, today);
    if (!reading.ok) {
        if (error)
            *error = reading.problem;
        return false;
    }
    const TraceCode &code = reading.code;
    if (code.kind == TraceCode::Kind::Drug) {
        batch->productCode = code.productCode;
        return true;
    }
    batch->gtin = code.gtin;
    if (!code.batch.isEmpty())
        batch->batch = code.batch;
    if (code.expiry.isValid())
        batch->expiry = code.expiry;
    return true;
}

} // namespace mirelto::doses
