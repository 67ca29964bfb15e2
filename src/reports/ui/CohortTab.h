#pragma once

#include "reports/Coverage.h"
#include "reports/ReportPages.h"

#include <QDate>
#include <QWidget>

class QChart;
class QChartView;
class QDateEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;

namespace mirelto::forecast {
struct ScheduleData;
}
namespace mirelto::programme {
struct ProgrammeLinks;
}
namespace mirelto::store {
class Database;
}

namespace mirelto::reports {

// The report window's page of a birth cohort: the range of births, the
// report date and the clinic's target; the coverage of each programme dose
// against the cohort before (a table and a bar chart), the coverage by month
// of age (a table and a line chart) and the dropouts.
class CohortTab : public QWidget {
    Q_OBJECT
public:
    CohortTab(store::Database &cards, const forecast::ScheduleData &schedule,
              const programme::ProgrammeLinks &links, QDate today, QWidget *parent);

    QDateEdit *DatBornFrom() const { return m_DatBornFrom; }
    QDateEdit *DatBornTo() const { return m_DatBornTo; }
    QDateEdit *DatAsOf() const { return m_DatAsOf; }
    QSpinBox *SpnTarget() const { return m_SpnTarget; }
    QPushButton *CmdCohort() const { return m_CmdCohort; }
    QTabWidget *TabCohort() const { return m_TabCohort; }
    QTableWidget *GrdCoverage() const { return m_GrdCoverage; }
    QTableWidget *GrdAge() const { return m_GrdAge; }
    QTableWidget *GrdDropout() const { return m_GrdDropout; }
    QChartView *ChtCoverage() const { return m_ChtCoverage; }
    QChartView *ChtAge() const { return m_ChtAge; }

    bool counted() const { return m_cohort.ok; }
    // The three tables for the printout, the charts after the first two.
    QList<ReportPart> parts() const;
    // The chart of a part (0 coverage, 1 by age), made afresh; the caller owns it.
    QChart *chartOf(int part) const;
    // The table and the chart of the page shown.
    ReportPart shownPart() const;
    int shownPage() const;
    QString period() const;

    void cmdCohortClick();

private:
    void show(QTableWidget *grid, const ReportPart &part);

    store::Database &m_cards;
    const forecast::ScheduleData &m_data;
    const programme::ProgrammeLinks &m_links;
    Cohort m_cohort;
    QList<CoverageLine> m_coverage;
    QList<CoverageLine> m_before;
    QList<AgeCurve> m_ages;
    QList<DropoutLine> m_dropouts;

    QDateEdit *m_DatBornFrom = nullptr;
    QDateEdit *m_DatBornTo = nullptr;
    QDateEdit *m_DatAsOf = nullptr;
    QSpinBox *m_SpnTarget = nullptr;
    QPushButton *m_CmdCohort = nullptr;
    QTabWidget *m_TabCohort = nullptr;
    QTableWidget *m_GrdCoverage = nullptr;
    QTableWidget *m_GrdAge = nullptr;
    QTableWidget *m_GrdDropout = nullptr;
    QChartView *m_ChtCoverage = nullptr;
    QChartView *m_ChtAge = nullptr;
};

} // namespace mirelto::reports
