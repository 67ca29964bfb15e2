#pragma once

#include "doses/DoseCheck.h"
#include "doses/ProgrammeCheck.h"
#include "schedule/CardSave.h"
#include "schedule/DueDates.h"
#include "schedule/VaccineTable.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

class QWidget;

namespace mirelto::store {
class Database;
}

namespace mirelto::doses {

// The doses a new card carries given dates for (typed on the main panel):
// each asked in the dose entry window, its code scanned or its reason for
// none given, and checked; what comes back writes their records with the
// card, in its transaction. Nothing when the operator closed the window.
// With a programme, each dose is checked against the others of the card for
// the child born on `birth`, of `sex`.
std::optional<schedule::CardAlongside>
askGivenDoseRecords(store::Database &cards, QList<schedule::VaccineRow> vaccines,
                    QList<VaccineBatch> batches, int number, const QString &child,
                    const QList<schedule::ScheduleEntry> &given, QWidget *parent,
                    QDate today = QDate::currentDate(), const ProgrammeCheck &programme = {},
                    const QString &sex = {}, QDate birth = {});

} // namespace mirelto::doses
