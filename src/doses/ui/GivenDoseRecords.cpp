#include "GivenDoseRecords.h"

#include "DoseEntryDialog.h"
#include "doses/DeskSession.h"
#include "doses/DoseRecorder.h"

#include <QDateTime>

namespace mirelto::doses {

std::optional<schedule::CardAlongside>
askGivenDoseRecords(store::Database &cards, QList<schedule::VaccineRow> vaccines,
                    QList<VaccineBatch> batches, int number, const QString &child,
                    const QList<schedule::ScheduleEntry> &given, QWidget *parent, QDate today,
                    const ProgrammeCheck &programme, const QString &sex, QDate birth) {
    QList<DoseToGive> doses;
    for (const schedule::ScheduleEntry &dose : given)
        doses << DoseToGive{number, child, dose.name, {}, dose.date};
    DoseEntryDialog entry(cards, std::move(vaccines), std::move(batches), std::move(doses), parent,
                          today, DoseEntryDialog::Keeping::WithNewCard);
    entry.setProgramme(programme);
    if (birth.isValid())
        entry.setNewCardChild(programme::Child{number, child, sex, birth, {}});
    if (entry.exec() != QDialog::Accepted)
        return std::nullopt;
    const QList<DoseRecorder::Prepared> checked = entry.checkedForNewCard();
    const QString givenBy = DeskSession::givenBy();
    return [checked, givenBy](store::Database &file, QString *why) {
        return DoseRecorder::writeForNewCard(file, checked, givenBy, QDateTime::currentDateTime(),
                                             why);
    };
}

} // namespace mirelto::doses
