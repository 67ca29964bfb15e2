#pragma once

#include "doses/DoseCheck.h"
#include "doses/DoseMarking.h"
#include "doses/DoseRecords.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

namespace mirelto::store {
class Database;
}

namespace mirelto::doses {

// Records one dose given: checks the code (or the reason for none) against
// the clinic's batches and the doses already recorded, plans the card's mark
// and moved later dates, and writes the card and the dose record in one
// transaction, so a card is never marked without its record nor the reverse.
class DoseRecorder {
public:
    struct Prepared {
        bool ok = false;
        QString problem; // in the operator's words, when !ok
        int number = 0;
        DoseEntry entry;
        DoseCheck check;
        CardMarking plan;
    };

    DoseRecorder(store::Database &cards, QList<schedule::VaccineRow> vaccines,
                 QList<VaccineBatch> batches);

    // Everything checked and planned; nothing written.
    Prepared prepare(int number, const DoseEntry &entry, QDate today) const;

    // Writes what prepare() planned. The code's uses are counted again
    // inside the transaction, after the card's row is taken, so two desks
    // cannot both give a package's last dose. betweenWrites runs after the
    // card's write and before the record's (tests stop the program there).
    bool record(const Prepared &prepared, const QString &givenBy, const QDateTime &now,
                QString *error, const std::function<void()> &betweenWrites = {});

    // A dose given before its card is stored (a given date typed on the main
    // panel): checked like any other, with the codes of the card's doses
    // checked before it counted as used too. No card plan: the card is
    // written with its dates by the save, and these records with it.
    Prepared prepareForNewCard(int number, const DoseEntry &entry, QDate today,
                               const QList<Prepared> &before) const;

    // Writes the records of such doses inside the transaction the caller
    // holds (the card's own), counting each code's uses again there.
    static bool writeForNewCard(store::Database &cards, const QList<Prepared> &doses,
                                const QString &givenBy, const QDateTime &now, QString *error);

private:
    // The entry checked against the batches and the doses on record, with
    // notYetWritten adding a code's uses that are not in the file yet.
    Prepared checked(int number, const DoseEntry &entry, QDate today,
                     const CodeUses &notYetWritten) const;

    store::Database &m_cards;
    QList<schedule::VaccineRow> m_vaccines;
    QList<VaccineBatch> m_batches;
};

} // namespace mirelto::doses
