#pragma once

#include "programme/ProgrammeLinks.h"
#include "reports/MonthlyDoses.h"
#include "reports/ReportPages.h"

#include <QDate>
#include <QDialog>

class QChart;
class QChartView;
class QDateEdit;
class QLabel;
class QPrinter;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;

namespace mirelto::store {
class Database;
}

namespace mirelto::reports {

class CohortTab;

// 报表: the doses given in each month of a year as a table and a line chart;
// for a clinic that follows the national programme also a birth cohort's
// coverage, its coverage by month of age and its dropouts; all of it printed
// on A4 and exported (each table as a spreadsheet file or CSV, each chart as
// PNG or SVG), and the county export of a period's dose records.
class ReportsDialog : public QDialog {
    Q_OBJECT
public:
    // vaccineNames: the vaccine table's names in order (the dose numbers of
    // the county export); links: the clinic's programme and its rows' links;
    // clinic: the name the printout's title carries.
    ReportsDialog(store::Database &cards, QStringList vaccineNames, programme::ProgrammeLinks links,
                  QString clinic, QWidget *parent, QDate today = QDate::currentDate());
    ~ReportsDialog() override;

    QTabWidget *TabReports() const { return m_TabReports; }
    QSpinBox *SpnYear() const { return m_SpnYear; }
    QPushButton *CmdCount() const { return m_CmdCount; }
    QTableWidget *GrdMonthly() const { return m_GrdMonthly; }
    QChartView *ChtMonthly() const { return m_ChtMonthly; }
    QDateEdit *DatFrom() const { return m_DatFrom; }
    QDateEdit *DatTo() const { return m_DatTo; }
    QPushButton *CmdCounty() const { return m_CmdCounty; }
    QPushButton *CmdPrint() const { return m_CmdPrint; }
    QPushButton *CmdExport() const { return m_CmdExport; }
    QPushButton *CmdChart() const { return m_CmdChart; }
    // The birth cohort's page; null for a clinic that follows no programme.
    CohortTab *cohortTab() const { return m_cohortTab; }

    // What is printed: the tables and charts shown.
    ReportDocument document() const;
    bool printTo(QPrinter &printer);
    bool exportTableTo(const QString &path);
    bool exportChartTo(const QString &path);
    bool exportCountyTo(const QString &path);

    void cmdCountClick();
    void cmdPrintClick();
    void cmdExportClick();
    void cmdChartClick();
    void cmdCountyClick();

protected:
    // Seams for the tests: the preview and the file choosers.
    virtual void runPrint();
    virtual QString chooseTablePath();
    virtual QString chooseChartPath();
    virtual QString chooseCountyPath();

private:
    QWidget *buildMonthlyTab();
    QWidget *buildCountyTab();
    void showMonthly();
    void showButtons();
    // The chart of the document's part, made afresh; the caller owns it.
    QChart *chartOfPart(int part) const;
    // The table and the chart of the page shown.
    ReportPart shownPart() const;
    QChart *shownChart() const;

    store::Database &m_cards;
    QStringList m_vaccineNames;
    programme::ProgrammeLinks m_links;
    QString m_clinic;
    QDate m_today;
    MonthlyDoses m_monthly;

    QTabWidget *m_TabReports = nullptr;
    QWidget *m_monthlyTab = nullptr;
    QWidget *m_countyTab = nullptr;
    CohortTab *m_cohortTab = nullptr;
    QSpinBox *m_SpnYear = nullptr;
    QPushButton *m_CmdCount = nullptr;
    QTableWidget *m_GrdMonthly = nullptr;
    QChartView *m_ChtMonthly = nullptr;
    QDateEdit *m_DatFrom = nullptr;
    QDateEdit *m_DatTo = nullptr;
    QPushButton *m_CmdCounty = nullptr;
    QPushButton *m_CmdPrint = nullptr;
    QPushButton *m_CmdExport = nullptr;
    QPushButton *m_CmdChart = nullptr;
};

} // namespace mirelto::reports
