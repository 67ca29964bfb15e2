#include "doses/DoseCheck.h"

#include <QRegularExpression>

#include <algorithm>

namespace mirelto::doses {

namespace {

// GTINs are compared as 14 digits: a GTIN-13 typed from a box's label is the
// same package as the (01) of its DataMatrix.
QString gtin14(const QString &gtin) {
    return gtin.isEmpty() ? QString() : gtin.rightJustified(14, u'0');
}

bool codeNamesBatch(const TraceCode &code, const VaccineBatch &batch) {
    if (code.kind == TraceCode::Kind::Drug)
        return !batch.productCode.isEmpty() && batch.productCode == code.productCode;
    return !batch.gtin.isEmpty() && gtin14(batch.gtin) == code.gtin &&
           (code.batch.isEmpty() || code.batch == batch.batch);
}

bool codeIsOuterLevel(const TraceCode &code, const VaccineBatch &batch) {
    for (const QString &outer : batch.outerCodes) {
        if (code.kind == TraceCode::Kind::Drug ? outer == code.productCode
                                               : gtin14(outer) == code.gtin)
            return true;
    }
    return false;
}

QString quoted(const QString &text) {
    return QStringLiteral("“%1”").arg(text);
}

DoseCheck refused(const QString &problem) {
    DoseCheck check;
    check.problem = problem;
    return check;
}

// The batch a code belongs to, or why none fits.
DoseCheck findBatch(const DoseEntry &entry, const TraceCode &code,
                    const QList<VaccineBatch> &batches) {
    const QString named = quoted(entry.scanned.trimmed());
    QList<VaccineBatch> ours;
    QString otherVaccine;
    for (const VaccineBatch &batch : batches) {
        if (codeIsOuterLevel(code, batch))
            return refused(
                QStringLiteral("追溯码%1是外包装的码，不是一剂疫苗的码，请扫最小包装上的码。")
                    .arg(named));
        if (!codeNamesBatch(code, batch))
            continue;
        if (sameVaccine(batch.vaccine, entry.vaccine))
            ours.append(batch);
        else
            otherVaccine = batch.vaccine;
    }
    if (ours.isEmpty() && !otherVaccine.isEmpty())
        return refused(QStringLiteral("追溯码%1是%2的码，不是%3的。")
                           .arg(named, quoted(otherVaccine), quoted(entry.vaccine)));
    if (ours.isEmpty())
        return refused(QStringLiteral("追溯码%1不属于本单位登记的任何%2批次，请先在批次表里登记。")
                           .arg(named, quoted(entry.vaccine)));
    if (ours.size() > 1 && !entry.chosenBatch.isEmpty()) {
        const auto chosen = std::find_if(ours.cbegin(), ours.cend(), [&](const VaccineBatch &b) {
            return b.batch == entry.chosenBatch;
        });
        if (chosen != ours.cend())
            ours = {*chosen};
    }
    if (ours.size() > 1)
        return refused(QStringLiteral("追溯码%1对应%2的几个批号，请选定批号。")
                           .arg(named, quoted(entry.vaccine)));
    DoseCheck check;
    check.ok = true;
    check.batch = ours.first();
    check.code = code;
    return check;
}

} // namespace

QString vaccineStem(const QString &name) {
    static const QRegularExpression trailing(QStringLiteral("^(.*\\D)\\d+$"));
    const auto match = trailing.match(name);
    return match.hasMatch() ? match.captured(1) : name;
}

bool sameVaccine(const QString &a, const QString &b) {
    return a == b || vaccineStem(a) == vaccineStem(b);
}

DoseCheck checkDose(const DoseEntry &entry, const QList<VaccineBatch> &batches,
                    const CodeUses &uses, QDate today) {
    if (!entry.givenOn.isValid())
        return refused(QStringLiteral("接种日期不是日期。"));
    if (entry.givenOn > today)
        return refused(QStringLiteral("接种日期%1在今天之后，请改正日期。")
                           .arg(entry.givenOn.toString(Qt::ISODate)));

    if (entry.noCode) {
        if (entry.noCodeReason.trimmed().isEmpty())
            return refused(QStringLiteral("选了无追溯码，请写明原因。"));
        DoseCheck check;
        check.ok = true;
        if (entry.chosenBatch.isEmpty())
            return check;
        const auto chosen = std::find_if(batches.cbegin(), batches.cend(), [&](const auto &b) {
            return sameVaccine(b.vaccine, entry.vaccine) && b.batch == entry.chosenBatch;
        });
        if (chosen == batches.cend())
            return refused(QStringLiteral("批号%1不是本单位登记的%2批次。")
                               .arg(quoted(entry.chosenBatch), quoted(entry.vaccine)));
        // Without a code the batch still has to be fit for the day.
        if (chosen->expiry.isValid() && chosen->expiry < entry.givenOn)
            return refused(QStringLiteral("批号%1的疫苗已过有效期%2。")
                               .arg(quoted(chosen->batch), chosen->expiry.toString(Qt::ISODate)));
        check.batch = *chosen;
        return check;
    }

    const TraceCodeReading reading = readTraceCode(entry.scanned, today);
    if (!reading.ok)
        return refused(reading.problem);
    DoseCheck check = findBatch(entry, reading.code, batches);
    if (!check.ok)
        return check;

    const QString named = quoted(entry.scanned.trimmed());
    // The package's own date, where its code carries one, outranks the batch's.
    const QDate expiry = check.code.expiry.isValid() ? check.code.expiry : check.batch.expiry;
    if (expiry.isValid() && expiry < entry.givenOn)
        return refused(QStringLiteral("追溯码%1的疫苗%2已过有效期%3。")
                           .arg(named, quoted(check.batch.batch), expiry.toString(Qt::ISODate)));
    // A GS1 string without its serial names a batch, not a package: its
    // doses could not be counted against the package's.
    if (check.code.kind == TraceCode::Kind::Gs1 && check.code.serial.isEmpty())
        return refused(QStringLiteral("追溯码%1没有序列号(21)，不能识别是哪一个包装，"
                                      "请扫最小包装上的完整追溯码。")
                           .arg(named));
    int used = uses ? uses(check.code.text) : 0;
    // Doses written before the code took its present form count as well.
    if (uses && !check.code.olderText.isEmpty() && check.code.olderText != check.code.text)
        used += uses(check.code.olderText);
    const int doses = std::max(1, check.batch.dosesPerPackage);
    if (used >= doses)
        return refused(QStringLiteral("追溯码%1已经用过%2次，这个包装只有%3剂。")
                           .arg(named)
                           .arg(used)
                           .arg(doses));
    return check;
}

} // namespace mirelto::doses
