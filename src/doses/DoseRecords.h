#pragma once

#include "doses/DoseCheck.h"

#include <QDate>
#include <QDateTime>
#include <QString>

namespace mirelto::store {
class Database;
}

// 接种记录 of the card file: one record per dose given, with the batch as it
// was at the dose and the code scanned from its package.
namespace mirelto::doses {

struct DoseRecord {
    int number = 0; // 编号 of the card
    QString vaccine;
    QDate givenOn;
    QString maker;
    QString batch;
    QDate expiry;
    QString code;         // the code as read, or empty with 无追溯码
    QString noCodeReason; // why there is no code
    QString givenBy;      // 接种人
    QDateTime writtenAt;
    QString exception; // 例外原因: why a dose the programme would not count was given
};

// The record of a dose that passed its checks.
DoseRecord doseRecordFor(int number, const DoseEntry &entry, const DoseCheck &check,
                         const QString &givenBy, const QDateTime &now);

// How many doses were recorded with a code; -1 when the file cannot say.
int codeUses(store::Database &cards, const QString &codeText);

// Appends one record, inside whatever transaction the caller holds.
bool writeDoseRecord(store::Database &cards, const DoseRecord &record, QString *error);

// Every record of one card, in the order written. A read that fails (the
// connection lost midway included) gives none, and the reason in *error.
QList<DoseRecord> doseRecordsOf(store::Database &cards, int number, QString *error = nullptr);

// A card as the dose entry from the card grid offers it: the child, and the
// vaccines not yet marked given, the earliest date first (those without a
// date last), so the dose due is the one proposed.
struct CardDoses {
    bool found = false;
    QString error; // why the card could not be read; empty for a card not there
    QString child;
    QStringList unmarked;
};
CardDoses cardDoses(store::Database &cards, int number);

// The longest 接种人 a record keeps, in characters.
constexpr int GivenByLength = 20;
// The longest 例外原因, in characters.
constexpr int ExceptionLength = 100;

// The file's 接种记录 has 例外原因 (a file opened read-only may be of an
// earlier version); readers take it only then.
bool hasExceptionField(store::Database &cards);

} // namespace mirelto::doses
