#pragma once

#include "doses/DoseCheck.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace mirelto::store {
class Database;
}

// The batches the clinic holds (疫苗批次 of the start-up file): read for the
// dose checks, edited in the setup program.
namespace mirelto::doses {

struct StoredBatch {
    qint64 id = 0; // the record's place in the file, for changing or removing it
    VaccineBatch batch;
};

// Every batch in table order; false with the reason in *error.
bool readBatches(store::Database &start, QList<StoredBatch> *batches, QString *error);
QList<VaccineBatch> batchesOf(const QList<StoredBatch> &stored);

// Why a batch cannot be kept, in the operator's words, or empty when it can:
// a vaccine of the vaccine table, a 批号, an expiry, 1 to 100 doses a
// package, a 7-digit 药品标识码 and/or a GTIN with a right check digit, and
// outer-level codes of either form.
QString batchProblem(const VaccineBatch &batch, const QStringList &vaccineNames);

// New, changed and removed batches; checked first, values bound.
bool addBatch(store::Database &start, const VaccineBatch &batch, qint64 *id, QString *error);
bool changeBatch(store::Database &start, qint64 id, const VaccineBatch &batch, QString *error);
bool removeBatch(store::Database &start, qint64 id, QString *error);

// What one scanned code of a batch tells about it: its product code or GTIN,
// and from a GS1 code its 批号 and expiry. False with the reason in *error.
bool batchFromScan(const QString &scanned, QDate today, VaccineBatch *batch, QString *error);

// The outer-level codes as kept in one field, and back.
QString outerCodesText(const QStringList &codes);
QStringList outerCodesFrom(const QString &text);

} // namespace mirelto::doses
