#pragma once

#include "doses/TraceCode.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// The checks a dose passes before it is written: the scanned code read, the
// batch it belongs to found among the clinic's batches, and the batch fit for
// this vaccine on this day with a dose left in its package.
namespace mirelto::doses {

// One batch the clinic holds (疫苗批次).
struct VaccineBatch {
    QString vaccine;
    QString maker; // 生产企业
    QString batch; // 批号
    QDate expiry;  // 有效期: the last day it may be given
    int dosesPerPackage = 1;
    QString productCode;    // 药品标识码 of the smallest package (7 digits)
    QString gtin;           // GTIN of the smallest package (14 digits)
    QStringList outerCodes; // product codes and GTINs of the outer levels: not a dose
};

struct DoseEntry {
    QString vaccine;
    QDate givenOn;
    QString scanned;      // what the code box holds
    bool noCode = false;  // 无追溯码
    QString noCodeReason; // required with noCode
    QString chosenBatch;  // 批号 the operator picked, where the code does not tell
    QString exception;    // why a dose the programme would not count is given anyway
};

struct DoseCheck {
    bool ok = false;
    VaccineBatch batch; // the batch found (empty with 无追溯码 and no choice)
    TraceCode code;     // the code read (empty with 无追溯码)
    QString problem;    // a Chinese sentence naming the code and the reason
};

// How many doses have been recorded with a code (its kept text).
using CodeUses = std::function<int(const QString &codeText)>;

// The vaccine without the dose number its name ends in (乙肝2 -> 乙肝): a
// batch of one dose of a vaccine serves its other doses too.
QString vaccineStem(const QString &name);
bool sameVaccine(const QString &a, const QString &b);

DoseCheck checkDose(const DoseEntry &entry, const QList<VaccineBatch> &batches,
                    const CodeUses &uses, QDate today);

} // namespace mirelto::doses
