#pragma once

#include "doses/SchoolCheck.h"
#include "programme/ProgrammeLinks.h"

#include <QDate>
#include <QDialog>

class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QPrinter;

namespace mirelto::store {
class Database;
}

namespace mirelto::doses {

// 入托入学查验: the children of a school's list (CSV), of a birth-date range
// or of card numbers typed or scanned, each matched to a card and its
// certificate judged on the day of the check: 全程完成, 需补种 (which doses)
// or 无卡. Near matches are resolved by choosing the card. Prints each
// child's evaluation page and the summary per school and class; exports both
// as CSV. Reading the exported results again is the re-check: who has caught
// up since is said beside each child.
class SchoolCheckDialog : public QDialog {
    Q_OBJECT
public:
    SchoolCheckDialog(store::Database &cards, programme::ProgrammeLinks links, QWidget *parent,
                      QDate today = QDate::currentDate());

    QDateEdit *DatCheck() const { return m_DatCheck; }
    QDateEdit *DatFrom() const { return m_DatFrom; }
    QDateEdit *DatTo() const { return m_DatTo; }
    QLineEdit *TxtNumbers() const { return m_TxtNumbers; }
    QPushButton *CmdImport() const { return m_CmdImport; }
    QPushButton *CmdByBirth() const { return m_CmdByBirth; }
    QPushButton *CmdByNumbers() const { return m_CmdByNumbers; }
    QPushButton *CmdChoose() const { return m_CmdChoose; }
    QPushButton *CmdPrint() const { return m_CmdPrint; }
    QPushButton *CmdSummary() const { return m_CmdSummary; }
    QPushButton *CmdExport() const { return m_CmdExport; }
    QLabel *LabCount() const { return m_LabCount; }
    QTableWidget *GrdPupils() const { return m_GrdPupils; }
    const QList<CheckedPupil> &pupils() const { return m_pupils; }

    // Reads a school's list (or an earlier check's export) and checks it.
    bool importList(const QString &path);
    void cmdImportClick();
    void cmdByBirthClick();
    void cmdByNumbersClick();
    // The current row's card chosen among its near matches (or none).
    void cmdChooseClick();
    void cmdPrintClick();
    void cmdSummaryClick();
    void cmdExportClick();
    // Writes the per-child results and, beside them, the summary
    // ("…汇总.csv"); false (the operator told why) when they cannot be written.
    bool exportTo(const QString &path);
    // The evaluation pages of the selected rows (all rows when none is
    // selected), one child a page.
    QString evaluationPagesHtml() const;
    QString summaryHtml() const;
    // Lays the HTML out on the printer's pages, in its resolution, 12-point.
    static void printHtml(const QString &html, QPrinter *printer);

protected:
    // The seams tests replace: the file choosers, the choice of a card, the printing.
    virtual QString chooseListFile();
    virtual QString chooseExportFile();
    // The index into the candidates chosen, -1 for 无卡, or -2 when cancelled.
    virtual int chooseCandidate(const PupilMatch &match);
    virtual void runPrint(const QString &html, const QString &title);

private:
    void buildControls();
    bool refusedWithoutProgramme();
    void checkAll();
    void showPupils();

    store::Database &m_cards;
    programme::ProgrammeLinks m_links;
    QDate m_today;
    QString m_source; // what the list is, for titles and file names
    QList<CheckedPupil> m_pupils;
    QList<PupilMatch> m_matches; // per pupil, when the list came from a school's file

    QDateEdit *m_DatCheck = nullptr;
    QDateEdit *m_DatFrom = nullptr;
    QDateEdit *m_DatTo = nullptr;
    QLineEdit *m_TxtNumbers = nullptr;
    QPushButton *m_CmdImport = nullptr;
    QPushButton *m_CmdByBirth = nullptr;
    QPushButton *m_CmdByNumbers = nullptr;
    QPushButton *m_CmdChoose = nullptr;
    QPushButton *m_CmdPrint = nullptr;
    QPushButton *m_CmdSummary = nullptr;
    QPushButton *m_CmdExport = nullptr;
    QPushButton *m_CmdClose = nullptr;
    QLabel *m_LabCount = nullptr;
    QTableWidget *m_GrdPupils = nullptr;
};

} // namespace mirelto::doses
