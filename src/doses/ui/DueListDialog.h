#pragma once

#include "cards/ui/CardTablePrintJob.h"
#include "doses/DueList.h"
#include "doses/DueListOrder.h"
#include "doses/ProgrammeCheck.h"
#include "schedule/DueDates.h"

#include <QDate>
#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTableView;

namespace mirelto::store {
class Database;
}

namespace mirelto::doses {

class DoseEntryDialog;
class DueListModel;

// 应种名单: the doses due in a range of days, with the overdue ones if asked,
// shown, printed through the card table's printing and exported as CSV. It
// opens on this week's list so the desk's daily question takes two clicks.
class DueListDialog : public QDialog {
    Q_OBJECT
public:
    // vaccines: the vaccine table, for working out later doses after a marking.
    DueListDialog(store::Database &cards, QList<schedule::VaccineRow> vaccines,
                  const cards::PageSettings &pageSettings, QWidget *parent,
                  QDate today = QDate::currentDate());

    QDateEdit *DatFrom() const { return m_DatFrom; }
    QDateEdit *DatTo() const { return m_DatTo; }
    QComboBox *CobVaccine() const { return m_CobVaccine; }
    QCheckBox *ChkOverdue() const { return m_ChkOverdue; }
    // How far back overdue doses go: 90天内 (the default), 一年内, 全部.
    QComboBox *CobOverdueRange() const { return m_CobOverdueRange; }
    // 最近逾期在前: the overdue doses nearest the range first.
    QCheckBox *ChkRecentFirst() const { return m_ChkRecentFirst; }
    QPushButton *CmdFind() const { return m_CmdFind; }
    QPushButton *CmdPrint() const { return m_CmdPrint; }
    QPushButton *CmdExport() const { return m_CmdExport; }
    QPushButton *CmdMark() const { return m_CmdMark; }
    QPushButton *CmdTally() const { return m_CmdTally; }
    QPushButton *CmdDoseExport() const { return m_CmdDoseExport; }
    QLabel *LabCount() const { return m_LabCount; }
    QTableView *GrdDue() const { return m_GrdDue; }
    DueListModel *model() const { return m_model; }

    // Where the clinic's batches are read when doses are marked given.
    void setBatchSource(store::Database *start) { m_start = start; }

    DueRequest request() const;
    // What the print job is given: the list's columns as shown and its rows.
    cards::CardTablePrintJob::Source printSource() const;
    // Writes the list as CSV; false (and the operator told why) when the file cannot be written.
    bool exportTo(const QString &path);
    // Writes the dose records given in the range of days shown above as CSV;
    // false (and the operator told why) when they cannot be read or written.
    bool exportDosesTo(const QString &path);

    void cmdFindClick();
    void cmdPrintClick();
    void cmdExportClick();
    void cmdDoseExportClick();
    // Records the selected rows' doses given, one after another, each with
    // its batch and code in the dose entry window; each dose's card and
    // record are written whole or not at all.
    void cmdMarkClick();
    // Opens the monthly tally of doses given.
    void cmdTallyClick();
    // A click on a column's header: the list sorted by it, the other way on
    // the second click, its own order again on the third.
    void grdDueSortChanged(int column, Qt::SortOrder direction);
    void chkRecentFirstToggled(bool checked);

signals:
    // Cards were written by marking doses: whoever shows cards reads them again.
    void cardsChanged();

protected:
    // The seams tests replace: the modal preview and the file chooser.
    virtual void runPrint(const cards::CardTablePrintJob::Source &source);
    virtual QString chooseCsvPath();
    virtual QString chooseDoseCsvPath();
    // The modal dose entry window.
    virtual void runDoseEntry(DoseEntryDialog &entry);

private:
    void buildControls();
    // Puts the rows shown in that order, busy and stoppable; false (the
    // order shown kept, the operator told why) when it cannot.
    bool showInOrder(DueOrder order);
    // The header's arrow and the 最近逾期在前 box as the order shown says.
    void showOrderChoice();
    // The programme the clinic follows, read from the start-up file when
    // there is one; a failed read is told and follows none.
    ProgrammeCheck programme();

    store::Database &m_cards;
    store::Database *m_start = nullptr;
    QList<schedule::VaccineRow> m_vaccines;
    cards::PageSettings m_pageSettings;
    QDate m_today;
    DueRequest m_shown; // the request whose result the grid holds

    QDateEdit *m_DatFrom = nullptr;
    QDateEdit *m_DatTo = nullptr;
    QComboBox *m_CobVaccine = nullptr;
    QCheckBox *m_ChkOverdue = nullptr;
    QComboBox *m_CobOverdueRange = nullptr;
    QCheckBox *m_ChkRecentFirst = nullptr;
    QPushButton *m_CmdFind = nullptr;
    QPushButton *m_CmdPrint = nullptr;
    QPushButton *m_CmdExport = nullptr;
    QPushButton *m_CmdMark = nullptr;
    QPushButton *m_CmdTally = nullptr;
    QPushButton *m_CmdDoseExport = nullptr;
    QPushButton *m_CmdClose = nullptr;
    QLabel *m_LabCount = nullptr;
    QTableView *m_GrdDue = nullptr;
    DueListModel *m_model = nullptr;
};

} // namespace mirelto::doses
