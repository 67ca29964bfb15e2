#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The given dates of the main panel belong to vaccines, not to list places:
// when the vaccine table changed since the lists were filled, each date
// follows its vaccine's name into the new list.
namespace mirelto::schedule {

struct DroppedGivenDate {
    QString name; // the vaccine no longer in the table
    QString date; // its given date as stored
};

struct RefittedGivenDates {
    QStringList dates;               // one per new name, "" where none was given
    QList<DroppedGivenDate> dropped; // given dates whose vaccine is gone, in the old order
};

// Moves the dates given for oldNames (one per name, "" for none) onto
// newNames. A name that stands in a table more than once is matched
// occurrence by occurrence: its second row keeps the second row's date.
RefittedGivenDates refitGivenDates(const QStringList &oldNames, const QStringList &oldDates,
                                   const QStringList &newNames);

// The operator's message naming the given dates that were dropped.
QString droppedGivenDatesMessage(const QList<DroppedGivenDate> &dropped);

} // namespace mirelto::schedule
