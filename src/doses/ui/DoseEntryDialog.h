#pragma once

#include "doses/DoseCheck.h"
#include "doses/DoseRecorder.h"
#include "doses/ProgrammeCheck.h"
#include "schedule/DueDates.h"
#include "widgets/ScanBurst.h"

#include <QDate>
#include <QDialog>
#include <QList>
#include <QStringList>

#include <optional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

namespace mirelto::store {
class Database;
}

namespace mirelto::doses {

// One dose to record: the card and the vaccine, or (from the card grid) the
// vaccines of the card the operator may choose from, the likeliest first.
struct DoseToGive {
    int number = 0;
    QString child;
    QString vaccine;
    QStringList choices;
    // A dose given before its card is stored: its date as the main panel
    // holds it, not to be changed here.
    QDate givenOn = {};
};

// 接种登记: records doses given one after another. The code box has the focus
// and no input method, so a scanner's digits and Enter record the dose
// without a click; every check is made and its refusal shown before anything
// is written, and the box is ready for the next scan.
class DoseEntryDialog : public QDialog {
    Q_OBJECT
public:
    enum class Keeping {
        WriteEach,   // each dose is written with its card's mark at once
        WithNewCard, // the doses of a card not yet stored are checked and kept
                     // for the card's save; the window accepts once all are
    };

    DoseEntryDialog(store::Database &cards, QList<schedule::VaccineRow> vaccines,
                    QList<VaccineBatch> batches, QList<DoseToGive> doses, QWidget *parent,
                    QDate today = QDate::currentDate(), Keeping keeping = Keeping::WriteEach);

    // The national programme the clinic follows: a dose that would not count
    // is recorded only with the operator's reason, kept in its record.
    void setProgramme(ProgrammeCheck programme) { m_programme = std::move(programme); }
    // The child of a card not yet stored (Keeping::WithNewCard): its birth
    // date and sex; the doses it has are the others of this window.
    void setNewCardChild(programme::Child child) { m_newCardChild = std::move(child); }

    // The doses checked for a new card, in order (Keeping::WithNewCard).
    const QList<DoseRecorder::Prepared> &checkedForNewCard() const { return m_checked; }

    QLabel *LabDose() const { return m_LabDose; }
    QComboBox *CobVaccine() const { return m_CobVaccine; }
    QDateEdit *DatGiven() const { return m_DatGiven; }
    QLineEdit *TxtGivenBy() const { return m_TxtGivenBy; }
    QComboBox *CobBatch() const { return m_CobBatch; }
    QLineEdit *TxtCode() const { return m_TxtCode; }
    QCheckBox *ChkNoCode() const { return m_ChkNoCode; }
    QLineEdit *TxtReason() const { return m_TxtReason; }
    QLabel *LabBatch() const { return m_LabBatch; }
    QLabel *LabPlan() const { return m_LabPlan; }
    QLabel *LabProblem() const { return m_LabProblem; }
    QLabel *LabDone() const { return m_LabDone; }
    QLineEdit *TxtException() const { return m_TxtException; }
    QPushButton *CmdAnyway() const { return m_CmdAnyway; }
    QPushButton *CmdRecord() const { return m_CmdRecord; }
    QPushButton *CmdSkip() const { return m_CmdSkip; }

    // How many doses this window recorded.
    int recorded() const { return m_recorded; }

    // Checks and writes the dose shown; on a refusal says why and keeps it.
    void cmdRecordClick();
    // Leaves the dose shown unrecorded and goes on to the next.
    void cmdSkipClick();
    // Records the dose the programme stopped, with the reason typed.
    void cmdAnywayClick();
    // A code scanned wherever the focus was: into the code box, and recorded
    // as Enter there would.
    void takeScan(const QString &code);

signals:
    // A card was written: whoever shows cards reads them again.
    void doseRecorded();

private:
    void buildControls();
    void showDose();
    void nextDose();
    void fillBatches();
    void updatePlan();
    void updateBatchFound();
    void showProblem(const QString &problem);
    void keepForNewCard();
    bool readyToKeep(const DoseRecorder::Prepared &prepared);
    ProgrammeWord programmeWord(const DoseRecorder::Prepared &prepared) const;
    // The dose passes the programme, or was stopped and the operator stated
    // why it is given anyway (then in *exception); otherwise says so and asks.
    bool passesProgramme(const ProgrammeWord &word, QString *exception);
    void showException(bool shown);
    DoseEntry entry() const;

    store::Database &m_cards;
    QList<schedule::VaccineRow> m_vaccines;
    QList<VaccineBatch> m_batches;
    QList<DoseToGive> m_doses;
    QDate m_today;
    Keeping m_keeping;
    QList<DoseRecorder::Prepared> m_checked;
    ProgrammeCheck m_programme;
    std::optional<programme::Child> m_newCardChild;
    bool m_anyway = false; // 仍然接种 was pressed
    int m_current = 0;
    int m_recorded = 0;

    QLabel *m_LabDose = nullptr;
    QComboBox *m_CobVaccine = nullptr;
    QDateEdit *m_DatGiven = nullptr;
    QLineEdit *m_TxtGivenBy = nullptr;
    QComboBox *m_CobBatch = nullptr;
    QLineEdit *m_TxtCode = nullptr;
    QCheckBox *m_ChkNoCode = nullptr;
    QLineEdit *m_TxtReason = nullptr;
    QLabel *m_LabBatch = nullptr;
    QLabel *m_LabPlan = nullptr;
    QLabel *m_LabProblem = nullptr;
    QLabel *m_LabDone = nullptr;
    QLabel *m_LabException = nullptr;
    QLineEdit *m_TxtException = nullptr;
    QPushButton *m_CmdAnyway = nullptr;
    QPushButton *m_CmdRecord = nullptr;
    QPushButton *m_CmdSkip = nullptr;
    QPushButton *m_CmdClose = nullptr;
    widgets::ScanTarget m_scans;
};

} // namespace mirelto::doses
