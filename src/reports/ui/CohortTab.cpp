/*
 * Builds the report window's birth-cohort page and fills it when the count button is clicked. The
 * click reads two cohorts while a busy dialog with a stop button is shown, the chosen cohort and
 * the one before it, then works out coverage by month of age. It keeps the results only when every
 * step succeeds. The kept results feed parts(), which both the three grids and the printout use,
 * and chartOf(), which builds new charts for the two chart views. The tab order matches the order
 * of parts(), so shownPart() can index by the current tab.
 */
#include "CohortTab.h"

#include "ReportCharts.h"
#include "widgets/BusyWork.h"
#include "widgets/MessageBox.h"

#include <QChart>
#include <QChartView>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace mirelto::reports {

using widgets::MessageBox;

namespace {

// Only the year and month are shown; cmdCohortClick later sets the day to the first or last of the
// month.
QDateEdit *monthBox(QDate date, const QString &name, const QString &spoken, QWidget *parent) {
    auto *box = new QDateEdit(date, parent);
    box->setObjectName(name);
    box->setAccessibleName(spoken);
    box->setDisplayFormat(QStringLiteral("yyyy年M月"));
    return box;
}

QTableWidget *grid(const QString &name, const QString &spoken, QWidget *parent) {
    auto *table = new QTableWidget(parent);
    table->setObjectName(name);
    table->setAccessibleName(spoken);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    return table;
}

// setChart gives the view the new chart and releases the old one without deleting it, so it is
// deleted here.
void replaceChart(QChartView *view, QChart *chart) {
    QChart *old = view->chart();
    view->setChart(chart);
    delete old;
}

} // namespace

CohortTab::CohortTab(store::Database &cards, const forecast::ScheduleData &schedule,
                     const programme::ProgrammeLinks &links, QDate today, QWidget *parent)
    : QWidget(parent), m_cards(cards), m_data(schedule), m_links(links) {
    // Last year's births, as the county asks after them.
    m_DatBornFrom = monthBox(QDate(today.year() - 1, 1, 1), QStringLiteral("DatBornFrom"),
                             QStringLiteral("出生起始月份"), this);
    // The day is not used: the click widens the end to the last day of that month.
    m_DatBornTo = monthBox(QDate(today.year() - 1, 12, 1), QStringLiteral("DatBornTo"),
                           QStringLiteral("出生截止月份"), this);
    m_DatAsOf = new QDateEdit(today, this);
    m_DatAsOf->setObjectName(QStringLiteral("DatAsOf"));
    m_DatAsOf->setAccessibleName(QStringLiteral("统计日期"));
    m_DatAsOf->setCalendarPopup(true);
    m_DatAsOf->setDisplayFormat(QStringLiteral("yyyy-M-d"));
    m_SpnTarget = new QSpinBox(this);
    m_SpnTarget->setObjectName(QStringLiteral("SpnTarget"));
    m_SpnTarget->setAccessibleName(QStringLiteral("目标接种率"));
    m_SpnTarget->setRange(0, 100);
    m_SpnTarget->setValue(90);
    m_SpnTarget->setSuffix(QStringLiteral("%"));
    m_CmdCohort = new QPushButton(QStringLiteral("统计(&T)"), this);
    m_CmdCohort->setObjectName(QStringLiteral("CmdCohort"));

    m_GrdCoverage = grid(QStringLiteral("GrdCoverage"), QStringLiteral("出生队列接种率"), this);
    m_GrdAge = grid(QStringLiteral("GrdAge"), QStringLiteral("各月龄接种率"), this);
    m_GrdDropout = grid(QStringLiteral("GrdDropout"), QStringLiteral("脱漏"), this);
    m_ChtCoverage = new QChartView(this);
    m_ChtCoverage->setObjectName(QStringLiteral("ChtCoverage"));
    m_ChtCoverage->setAccessibleName(QStringLiteral("接种率图"));
    m_ChtAge = new QChartView(this);
    m_ChtAge->setObjectName(QStringLiteral("ChtAge"));
    m_ChtAge->setAccessibleName(QStringLiteral("各月龄接种率图"));
    for (QChartView *view : {m_ChtCoverage, m_ChtAge}) {
        view->setRenderHint(QPainter::Antialiasing);
        view->setMinimumHeight(240);
    }
    // The grid and the chart share the page height equally; the dropout page has only its grid.
    auto page = [this](QWidget *top, QWidget *bottom) {
        auto *widget = new QWidget(this);
        auto *layout = new QVBoxLayout(widget);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(top, 1);
        if (bottom)
            layout->addWidget(bottom, 1);
        return widget;
    };
    m_TabCohort = new QTabWidget(this);
    m_TabCohort->setObjectName(QStringLiteral("TabCohort"));
    m_TabCohort->addTab(page(m_GrdCoverage, m_ChtCoverage), QStringLiteral("接种率(&V)"));
    m_TabCohort->addTab(page(m_GrdAge, m_ChtAge), QStringLiteral("按月龄(&A)"));
    m_TabCohort->addTab(page(m_GrdDropout, nullptr), QStringLiteral("脱漏(&D)"));

    auto *strip = new QHBoxLayout;
    // The buddy lets the label's mnemonic move focus to its box.
    const auto labelled = [&](const QString &text, QWidget *box) {
        auto *label = new QLabel(text, this);
        label->setBuddy(box);
        strip->addWidget(label);
        strip->addWidget(box);
    };
    labelled(QStringLiteral("出生(&B)："), m_DatBornFrom);
    labelled(QStringLiteral("至(&O)："), m_DatBornTo);
    labelled(QStringLiteral("统计日期(&R)："), m_DatAsOf);
    labelled(QStringLiteral("目标(&G)："), m_SpnTarget);
    strip->addStretch();
    strip->addWidget(m_CmdCohort);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(strip);
    layout->addWidget(m_TabCohort, 1);
    connect(m_CmdCohort, &QPushButton::clicked, this, &CohortTab::cmdCohortClick);
}

void CohortTab::cmdCohortClick() {
    const QDate from = m_DatBornFrom->date();
    const QDate toMonth = m_DatBornTo->date();
    // For example, Feb 2024 ends on 2024-02-29, so the whole month counts.
    const QDate to(toMonth.year(), toMonth.month(), toMonth.daysInMonth());
    const QDate first(from.year(), from.month(), 1);
    if (first > to) {
        MessageBox::inform(this, QStringLiteral("出生起始月份不能晚于截止月份。"),
                           MessageBox::Icon::Warning);
        return;
    }
    // The previous cohort's range and report date come from previousCohort; its coverage is shown
    // next to the current one.
    const CohortRange before = previousCohort(first, to, m_DatAsOf->date());
    Cohort cohort;
    Cohort previous;
    QList<AgeCurve> ages;
    bool cancelled = false;
    {
        // Every child of two cohorts through the schedule engine: busy, in
        // slices, and stoppable.
        widgets::BusyWork busy(this, QStringLiteral("正在统计，请稍候……"),
                               widgets::BusyWork::Stop::Allowed);
        // Each step runs only after the one before it succeeded, and all of them share the pacer,
        // so one stop ends the whole count.
        cohort = readCohort(m_cards, m_data, m_links, first, to, m_DatAsOf->date(), &busy.pacer());
        if (cohort.ok)
            previous = readCohort(m_cards, m_data, m_links, before.from, before.to, before.asOf,
                                  &busy.pacer());
        if (cohort.ok && previous.ok)
            ages = coverageByAge(cohort, 72, &busy.pacer());
        // Read inside the block, while the busy work still exists.
        cancelled = busy.cancelled();
    }
    if (!cohort.ok || !previous.ok) {
        // A stopped count shows no message; otherwise the message is the error of the read that
        // failed.
        if (!cancelled)
            MessageBox::inform(this, cohort.ok ? previous.error : cohort.error,
                               MessageBox::Icon::Warning);
        return;
    }
    // The results are replaced only after a full success, so a failed or stopped count leaves the
    // earlier results and display as they were.
    m_cohort = std::move(cohort);
    m_coverage = coverageOf(m_cohort);
    m_before = coverageOf(previous);
    m_ages = std::move(ages);
    m_dropouts = dropoutOf(m_cohort);
    // Indexes 0 to 2 follow the order of parts(), which is the order of the grids and tabs.
    const QList<ReportPart> shown = parts();
    show(m_GrdCoverage, shown.at(0));
    show(m_GrdAge, shown.at(1));
    show(m_GrdDropout, shown.at(2));
    replaceChart(m_ChtCoverage, chartOf(0));
    replaceChart(m_ChtAge, chartOf(1));
}

void CohortTab::show(QTableWidget *table, const ReportPart &part) {
    // clear() drops both the items and the header labels before the new shape is set.
    table->clear();
    table->setColumnCount(int(part.columns.size()));
    QStringList captions;
    for (const doses::sheet::Column &column : part.columns)
        captions << column.caption;
    table->setHorizontalHeaderLabels(captions);
    table->setRowCount(int(part.rows.size()));
    for (int r = 0; r < part.rows.size(); ++r) {
        for (int c = 0; c < part.rows.at(r).size(); ++c) {
            auto *item = new QTableWidgetItem(part.rows.at(r).at(c));
            // Number columns are right-aligned, as in the printed table.
            if (part.columns.at(c).kind == doses::sheet::Kind::Number)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            table->setItem(r, c, item);
        }
    }
    table->resizeColumnsToContents();
}

QString CohortTab::period() const {
    // Uses the kept cohort's range and report date, not what the boxes show now.
    return QStringLiteral("%1，统计日期%2年%3月%4日")
        .arg(cohortText(m_cohort.from, m_cohort.to))
        .arg(m_cohort.asOf.year())
        .arg(m_cohort.asOf.month())
        .arg(m_cohort.asOf.day());
}

QList<ReportPart> CohortTab::parts() const {
    const QString cohort = cohortText(m_cohort.from, m_cohort.to);
    return {ReportPart{QStringLiteral("出生队列接种率（%1）").arg(cohort), coverageColumns(),
                       coverageRows(m_coverage, m_before), true},
            ReportPart{QStringLiteral("各月龄接种率（%1）").arg(cohort), ageColumns(),
                       ageRows(m_ages), true},
            ReportPart{QStringLiteral("脱漏（%1）").arg(cohort), dropoutColumns(),
                       dropoutRows(m_dropouts), false}};
}

QChart *CohortTab::chartOf(int part) const {
    const QString cohort = cohortText(m_cohort.from, m_cohort.to);
    // The coverage chart reads the target box when it is called, so a later change to the target
    // shows in the next chart made.
    if (part == 0)
        return charts::coverageChart(m_coverage, m_SpnTarget->value(),
                                     QStringLiteral("%1 接种率").arg(cohort));
    if (part == 1)
        return charts::ageChart(m_ages, QStringLiteral("%1 各月龄接种率").arg(cohort));
    // The dropout part has no chart.
    return nullptr;
}

int CohortTab::shownPage() const {
    return m_TabCohort->currentIndex();
}

ReportPart CohortTab::shownPart() const {
    // Valid while the tab index stays within the three parts.
    return parts().at(shownPage());
}

} // namespace mirelto::reports
