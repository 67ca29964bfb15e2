/*
 * Dialog with tabs for the year's monthly doses, an optional birth cohort tab, and the county
 * export. It counts the current year when it is built. m_monthly keeps the last successful count,
 * and the table, the monthly chart, the printed document and the exports all read from it. Print,
 * export table and export chart work on the tab shown, and showButtons keeps them enabled to match
 * that tab. Printing rebuilds the whole document and its page layout on each preview paint, asking
 * chartOfPart for a fresh chart per part. Exports first get a path from the virtual choosers, then
 * call the matching export method.
 */
#include "ReportsDialog.h"

#include "CohortTab.h"
#include "ReportCharts.h"
#include "ReportPrint.h"
#include "doses/SheetExport.h"
#include "doses/ui/SheetFileChooser.h"
#include "programme/NationalProgramme.h"
#include "reports/CountyExport.h"
#include "widgets/BusyWork.h"
#include "widgets/MessageBox.h"
#include "widgets/SaveFileDialog.h"

#include <QChart>
#include <QChartView>
#include <QDateEdit>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace mirelto::reports {

using widgets::MessageBox;

namespace {

// The fields of the county export that the card does not hold, as the tab
// names them.
QString countyNote() {
    return QStringLiteral("导出所选期间的接种记录，供上级平台导入（CSV 文件）。\n"
                          "卡片上没有的项目留空：居委会、身份证件类别、身份证件号码、国籍、"
                          "人群分类、接种单位、区县、地市。");
}

} // namespace

ReportsDialog::ReportsDialog(store::Database &cards, QStringList vaccineNames,
                             programme::ProgrammeLinks links, QString clinic, QWidget *parent,
                             QDate today)
    : QDialog(parent), m_cards(cards), m_vaccineNames(std::move(vaccineNames)),
      m_links(std::move(links)), m_clinic(std::move(clinic)), m_today(today) {
    setObjectName(QStringLiteral("FrmReports"));
    setWindowTitle(QStringLiteral("报表"));
    m_TabReports = new QTabWidget(this);
    m_TabReports->setObjectName(QStringLiteral("TabReports"));
    m_monthlyTab = buildMonthlyTab();
    m_TabReports->addTab(m_monthlyTab, QStringLiteral("各月接种剂次(&1)"));
    // The coverage needs the programme: a clinic that follows none gets the
    // monthly doses only.
    const forecast::ScheduleData *schedule = programme::nationalSchedule();
    if (m_links.national && schedule) {
        // The cohort tab gets the dialog as its parent, and it exists only when both the clinic's
        // link and the national schedule are present.
        m_cohortTab = new CohortTab(m_cards, *schedule, m_links, m_today, this);
        m_TabReports->addTab(m_cohortTab, QStringLiteral("出生队列(&2)"));
    }
    m_countyTab = buildCountyTab();
    // The mnemonic digit follows the tab's position, so the shortcuts stay consecutive whether or
    // not the cohort tab exists.
    m_TabReports->addTab(m_countyTab, m_cohortTab ? QStringLiteral("上报导出(&3)")
                                                  : QStringLiteral("上报导出(&2)"));

    m_CmdPrint = new QPushButton(QStringLiteral("打印(&P)"), this);
    m_CmdPrint->setObjectName(QStringLiteral("CmdPrint"));
    m_CmdExport = new QPushButton(QStringLiteral("导出表格(&E)"), this);
    m_CmdExport->setObjectName(QStringLiteral("CmdExport"));
    m_CmdChart = new QPushButton(QStringLiteral("导出图表(&G)"), this);
    m_CmdChart->setObjectName(QStringLiteral("CmdChart"));
    auto *close = new QPushButton(QStringLiteral("关闭(&C)"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_CmdPrint);
    buttons->addWidget(m_CmdExport);
    buttons->addWidget(m_CmdChart);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_TabReports, 1);
    layout->addLayout(buttons);
    resize(900, 640);

    connect(m_CmdPrint, &QPushButton::clicked, this, &ReportsDialog::cmdPrintClick);
    connect(m_CmdExport, &QPushButton::clicked, this, &ReportsDialog::cmdExportClick);
    connect(m_CmdChart, &QPushButton::clicked, this, &ReportsDialog::cmdChartClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_TabReports, &QTabWidget::currentChanged, this, &ReportsDialog::showButtons);
    if (m_cohortTab) {
        // The cohort tab's inner page and its count button both change which exports apply, so
        // they also refresh the buttons.
        connect(m_cohortTab->TabCohort(), &QTabWidget::currentChanged, this,
                &ReportsDialog::showButtons);
        connect(m_cohortTab->CmdCohort(), &QPushButton::clicked, this, &ReportsDialog::showButtons);
    }
    // Fills the table and chart for the current year as soon as the dialog opens.
    cmdCountClick();
}

ReportsDialog::~ReportsDialog() = default;

QWidget *ReportsDialog::buildMonthlyTab() {
    auto *tab = new QWidget(this);
    m_SpnYear = new QSpinBox(tab);
    m_SpnYear->setObjectName(QStringLiteral("SpnYear"));
    m_SpnYear->setAccessibleName(QStringLiteral("年份"));
    m_SpnYear->setRange(1900, 2999);
    m_SpnYear->setValue(m_today.year());
    m_SpnYear->setSuffix(QStringLiteral("年"));
    m_CmdCount = new QPushButton(QStringLiteral("统计(&S)"), tab);
    m_CmdCount->setObjectName(QStringLiteral("CmdCount"));
    // Default button, so Enter in the year box runs the count.
    m_CmdCount->setDefault(true);
    // Column 0 holds the row name and gets the wider width. The other thirteen columns get 52
    // each.
    m_GrdMonthly = new QTableWidget(0, 14, tab);
    m_GrdMonthly->setObjectName(QStringLiteral("GrdMonthly"));
    m_GrdMonthly->setAccessibleName(QStringLiteral("各月接种剂次"));
    QStringList captions;
    for (const doses::sheet::Column &column : monthlyColumns())
        captions << column.caption;
    m_GrdMonthly->setHorizontalHeaderLabels(captions);
    m_GrdMonthly->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_GrdMonthly->verticalHeader()->hide();
    m_GrdMonthly->setColumnWidth(0, 100);
    for (int c = 1; c < 14; ++c)
        m_GrdMonthly->setColumnWidth(c, 52);
    m_ChtMonthly = new QChartView(tab);
    m_ChtMonthly->setObjectName(QStringLiteral("ChtMonthly"));
    m_ChtMonthly->setAccessibleName(QStringLiteral("各月接种剂次图"));
    m_ChtMonthly->setRenderHint(QPainter::Antialiasing);
    m_ChtMonthly->setMinimumHeight(240);

    auto *label = new QLabel(QStringLiteral("年份(&Y)："), tab);
    label->setBuddy(m_SpnYear);
    auto *strip = new QHBoxLayout;
    strip->addWidget(label);
    strip->addWidget(m_SpnYear);
    strip->addStretch();
    strip->addWidget(m_CmdCount);
    auto *layout = new QVBoxLayout(tab);
    layout->addLayout(strip);
    layout->addWidget(m_GrdMonthly, 1);
    layout->addWidget(m_ChtMonthly, 1);
    connect(m_CmdCount, &QPushButton::clicked, this, &ReportsDialog::cmdCountClick);
    return tab;
}

QWidget *ReportsDialog::buildCountyTab() {
    auto *tab = new QWidget(this);
    // Defaults to the current calendar month. For example, a day in February of a leap year gives
    // the 1st to the 29th through first.addMonths(1).addDays(-1).
    const QDate first(m_today.year(), m_today.month(), 1);
    m_DatFrom = new QDateEdit(first, tab);
    m_DatFrom->setObjectName(QStringLiteral("DatFrom"));
    m_DatFrom->setAccessibleName(QStringLiteral("起始日期"));
    m_DatFrom->setCalendarPopup(true);
    m_DatFrom->setDisplayFormat(QStringLiteral("yyyy-M-d"));
    m_DatTo = new QDateEdit(first.addMonths(1).addDays(-1), tab);
    m_DatTo->setObjectName(QStringLiteral("DatTo"));
    m_DatTo->setAccessibleName(QStringLiteral("截止日期"));
    m_DatTo->setCalendarPopup(true);
    m_DatTo->setDisplayFormat(QStringLiteral("yyyy-M-d"));
    m_CmdCounty = new QPushButton(QStringLiteral("导出(&X)"), tab);
    m_CmdCounty->setObjectName(QStringLiteral("CmdCounty"));
    auto *note = new QLabel(countyNote(), tab);
    note->setWordWrap(true);

    auto *from = new QLabel(QStringLiteral("从(&F)："), tab);
    from->setBuddy(m_DatFrom);
    auto *to = new QLabel(QStringLiteral("至(&T)："), tab);
    to->setBuddy(m_DatTo);
    auto *strip = new QHBoxLayout;
    strip->addWidget(from);
    strip->addWidget(m_DatFrom);
    strip->addWidget(to);
    strip->addWidget(m_DatTo);
    strip->addStretch();
    strip->addWidget(m_CmdCounty);
    auto *layout = new QVBoxLayout(tab);
    layout->addLayout(strip);
    layout->addWidget(note);
    layout->addStretch();
    connect(m_CmdCounty, &QPushButton::clicked, this, &ReportsDialog::cmdCountyClick);
    return tab;
}

void ReportsDialog::cmdCountClick() {
    MonthlyDoses counted;
    bool cancelled = false;
    {
        // A pass over every card: busy, in slices, and stoppable.
        widgets::BusyWork busy(this, QStringLiteral("正在统计，请稍候……"),
                               widgets::BusyWork::Stop::Allowed);
        counted = countMonthlyDoses(m_cards, m_SpnYear->value(), &busy.pacer());
        cancelled = busy.cancelled();
    }
    // A cancelled count is also not ok, but only a real failure is reported. Either way m_monthly
    // and the table keep the previous count.
    if (!counted.ok) {
        if (!cancelled)
            MessageBox::inform(this, counted.error, MessageBox::Icon::Warning);
        return;
    }
    m_monthly = counted;
    showMonthly();
}

void ReportsDialog::showMonthly() {
    const QList<QStringList> rows = monthlyRows(m_monthly);
    m_GrdMonthly->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows.at(r).size(); ++c) {
            auto *item = new QTableWidgetItem(rows.at(r).at(c));
            // Every column after the first holds a number and is right-aligned.
            if (c > 0)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_GrdMonthly->setItem(r, c, item);
        }
    }
    // The view takes the new chart and releases the old one without deleting it, so the old chart
    // is deleted here after the swap.
    QChart *old = m_ChtMonthly->chart();
    m_ChtMonthly->setChart(charts::monthlyChart(m_monthly));
    delete old;
}

ReportDocument ReportsDialog::document() const {
    ReportDocument document;
    document.clinic = m_clinic;
    document.title = QStringLiteral("接种报表");
    // The period always covers the whole counted year.
    document.period = QStringLiteral("%1年1月1日至%1年12月31日").arg(m_monthly.year);
    document.parts << ReportPart{monthlyTitle(m_monthly.year), monthlyColumns(),
                                 monthlyRows(m_monthly), true};
    // Cohort parts follow the monthly part only once the cohort has been counted. Part 0 is always
    // the monthly table, which is the numbering chartOfPart relies on.
    if (m_cohortTab && m_cohortTab->counted()) {
        document.period += QStringLiteral("；") + m_cohortTab->period();
        document.parts << m_cohortTab->parts();
    }
    return document;
}

QChart *ReportsDialog::chartOfPart(int part) const {
    if (part == 0)
        return charts::monthlyChart(m_monthly);
    return m_cohortTab ? m_cohortTab->chartOf(part - 1) : nullptr;
}

bool ReportsDialog::printTo(QPrinter &printer) {
    return print::paint(printer, layoutReport(document()),
                        [this](int part) { return chartOfPart(part); });
}

// Printing takes every figure; the exports the page shown. The county
// export has its own button.
void ReportsDialog::showButtons() {
    QWidget *page = m_TabReports->currentWidget();
    const bool figures = page != m_countyTab;
    const bool cohort = page == m_cohortTab;
    m_CmdPrint->setEnabled(figures);
    // On the cohort tab, the table export waits for the cohort count.
    m_CmdExport->setEnabled(figures && (!cohort || m_cohortTab->counted()));
    // On the cohort tab, a chart exists only on its pages 0 and 1, so chart export is off from
    // page 2 on.
    m_CmdChart->setEnabled(figures &&
                           (!cohort || (m_cohortTab->counted() && m_cohortTab->shownPage() < 2)));
}

ReportPart ReportsDialog::shownPart() const {
    if (m_cohortTab && m_TabReports->currentWidget() == m_cohortTab)
        return m_cohortTab->shownPart();
    return ReportPart{monthlyTitle(m_monthly.year), monthlyColumns(), monthlyRows(m_monthly), true};
}

QChart *ReportsDialog::shownChart() const {
    if (m_cohortTab && m_TabReports->currentWidget() == m_cohortTab)
        return m_cohortTab->chartOf(m_cohortTab->shownPage());
    return charts::monthlyChart(m_monthly);
}

void ReportsDialog::cmdPrintClick() {
    // Nothing prints until a count has succeeded.
    if (m_monthly.ok)
        runPrint();
}

void ReportsDialog::runPrint() {
    // The preview paints what the printer prints: one painting for both.
    QPrinter printer(QPrinter::HighResolution);
    print::setUpPrinter(printer);
    QPrintPreviewDialog preview(&printer, this);
    preview.setWindowTitle(QStringLiteral("打印预览"));
    // paintRequested fires for every preview refresh and for printing from the preview, so both go
    // through printTo.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter *shown) { printTo(*shown); });
    preview.exec();
}

QString ReportsDialog::chooseTablePath() {
    return doses::chooseSheetPath(this, QStringLiteral("导出表格"), shownPart().heading);
}

QString ReportsDialog::chooseChartPath() {
    const QString png = QStringLiteral("PNG 图片 (*.png)");
    const QString svg = QStringLiteral("SVG 图形 (*.svg)");
    // Starts on the PNG filter, and saveFileName reports back which filter was chosen.
    QString chosen = png;
    QString path = widgets::saveFileName(this, QStringLiteral("导出图表"),
                                         shownPart().heading + QStringLiteral(".png"),
                                         png + QStringLiteral(";;") + svg, &chosen);
    if (path.isEmpty())
        return path;
    const QString suffix = QFileInfo(path).suffix().toLower();
    // A name with neither suffix, in any case, gets the chosen filter's suffix. For example, a
    // name of 图 with the SVG filter becomes 图.svg, while a.PNG is kept as it is.
    if (suffix != QStringLiteral("png") && suffix != QStringLiteral("svg"))
        path += chosen == svg ? QStringLiteral(".svg") : QStringLiteral(".png");
    return path;
}

QString ReportsDialog::chooseCountyPath() {
    QString path = widgets::saveFileName(this, QStringLiteral("上报导出"),
                                         countyTitle(m_DatFrom->date(), m_DatTo->date()) +
                                             QStringLiteral(".csv"),
                                         QStringLiteral("CSV 文件 (*.csv)"));
    // Appends .csv unless the name already ends with it in any case.
    if (!path.isEmpty() && !path.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive))
        path += QStringLiteral(".csv");
    return path;
}

void ReportsDialog::cmdExportClick() {
    // Also checked when called directly, so a disabled button's action does nothing.
    if (!m_monthly.ok || !m_CmdExport->isEnabled())
        return;
    const QString path = chooseTablePath();
    if (!path.isEmpty())
        exportTableTo(path);
}

void ReportsDialog::cmdChartClick() {
    if (!m_monthly.ok || !m_CmdChart->isEnabled())
        return;
    const QString path = chooseChartPath();
    if (!path.isEmpty())
        exportChartTo(path);
}

void ReportsDialog::cmdCountyClick() {
    // Refused before any file is asked for.
    if (m_DatFrom->date() > m_DatTo->date()) {
        MessageBox::inform(this, QStringLiteral("起始日期不能晚于截止日期。"),
                           MessageBox::Icon::Warning);
        return;
    }
    const QString path = chooseCountyPath();
    if (!path.isEmpty())
        exportCountyTo(path);
}

bool ReportsDialog::exportTableTo(const QString &path) {
    const ReportPart part = shownPart();
    // A worksheet's name is at most 31 characters and takes no brackets.
    const QString sheet = part.heading.section(QStringLiteral("（"), 0, 0).left(31);
    QString error;
    if (!doses::sheet::writeFile(path, {sheet, part.columns, part.rows}, &error)) {
        MessageBox::inform(this, error, MessageBox::Icon::Warning);
        return false;
    }
    return true;
}

bool ReportsDialog::exportChartTo(const QString &path) {
    QString error;
    std::unique_ptr<QChart> chart(shownChart());
    // A cohort page can yield no chart. When one exists, the unique_ptr deletes it after saving.
    if (!chart) {
        MessageBox::inform(this, QStringLiteral("这一页没有图表。"), MessageBox::Icon::Warning);
        return false;
    }
    if (!charts::saveChart(*chart, path, &error)) {
        MessageBox::inform(this, error, MessageBox::Icon::Warning);
        return false;
    }
    return true;
}

bool ReportsDialog::exportCountyTo(const QString &path) {
    const CountyRows rows =
        countyRows(m_cards, m_vaccineNames, m_links, m_DatFrom->date(), m_DatTo->date());
    // Starts from the count's own message, which is shown when the rows fail. writeFile runs only
    // after good rows and replaces the message on its own failure.
    QString error = rows.error;
    if (!rows.ok || !doses::sheet::writeFile(
                        path, {QStringLiteral("接种记录"), countyColumns(), rows.rows}, &error)) {
        MessageBox::inform(this, error, MessageBox::Icon::Warning);
        return false;
    }
    // Reports how many records were written.
    MessageBox::inform(this, QStringLiteral("已导出 %1 条接种记录。").arg(rows.rows.size()));
    return true;
}

} // namespace mirelto::reports
