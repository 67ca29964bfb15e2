#pragma once

#include "schedule/DueDates.h"

#include <QDate>
#include <QList>
#include <QString>

#include <functional>

namespace mirelto::store {
class Database;
}

// Marking doses given: the mark "已种", the real date where it differs, and
// the card's later doses that count from them worked out again.
namespace mirelto::doses {

struct DoseToMark {
    int number = 0; // 编号
    QString vaccine;
};

struct DateChange {
    QString vaccine;
    QDate from; // invalid when the card had no date
    QDate to;
};

// What marking means for one card, worked out before anything is written.
struct CardMarking {
    int number = 0;
    QString child;
    QStringList marked;        // vaccines that get the mark
    QList<DateChange> changes; // real dates of the marked doses, then moved later doses
    QString problem;           // when not empty the card is left unchanged, this says why
};

// The mark written into 接种(i).
QString givenMark();

// Why doses cannot be marked given on givenOn, seen on `today`: a dose
// given after today has not been given yet. Empty when they can.
QString givenDateProblem(QDate givenOn, QDate today);

// Plans the marking of doses given on `givenOn`. For each card: the marked
// doses take givenOn as their date; every unmarked dose counting (directly or
// through others) from a marked vaccine is computed again with the schedule
// rule, from the card's birth date, its marked doses as given dates and
// `today` as the card date. A card that is gone, a dose whose vaccine is no
// longer in the vaccine table, or any card when givenOn is after today, is
// planned as a problem and left alone.
QList<CardMarking> planMarking(store::Database &cards, const QList<schedule::VaccineRow> &vaccines,
                               const QList<DoseToMark> &doses, QDate givenOn, QDate today);

// What the operator confirms: one line per card, old → new for each date.
QString markingText(const QList<CardMarking> &plans);

// Writes one card's marking in one transaction: all of it or nothing.
// betweenWrites runs after the marks and before the dates are written (tests
// stop the program there).
bool applyMarking(store::Database &cards, const CardMarking &plan, QString *error,
                  const std::function<void()> &betweenWrites = {});
// The same writes inside a transaction the caller holds (and ends).
bool writeMarking(store::Database &cards, const CardMarking &plan, QString *error,
                  const std::function<void()> &betweenWrites = {});

} // namespace mirelto::doses
