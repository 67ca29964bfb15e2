/*
 * Shows one child's programme standing on a chosen day in a dialog and hands it to the printer.
 * The constructor builds the controls and sets the assessment date before connecting its change
 * signal, so showStanding runs once at start and again on each date change. showStanding asks
 * standingOf for the standing and keeps it in m_standing. It then fills both grids from doseTable
 * and vaccineTable and writes a count summary, and printing reuses that kept standing through
 * standingSheet. openStanding reads the clinic's programme links and checks the preconditions
 * before creating the dialog.
 */
#include "StandingDialog.h"

#include "StandingPrinter.h"
#include "programme/StandingSheet.h"
#include "widgets/MessageBox.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace mirelto::programme {

using widgets::MessageBox;

namespace {

// Black on a light red: the mark reads at well over 7:1, and the row says it
// in words too (不计, 已逾期).
const QColor MarkedBack(255, 221, 221);

// Builds a read-only grid that selects whole rows, with one column per width given, rows 22 pixels
// high, no row numbers and the last column stretched to the grid's edge.
QTableWidget *tableFor(const QString &name, const QString &spoken, const QList<int> &widths,
                       QWidget *parent) {
    auto *grid = new QTableWidget(parent);
    grid->setObjectName(name);
    grid->setAccessibleName(spoken);
    grid->setColumnCount(int(widths.size()));
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setTabKeyNavigation(false); // Tab goes on to the buttons
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(22);
    for (int i = 0; i < widths.size(); ++i)
        grid->setColumnWidth(i, widths.at(i));
    grid->horizontalHeader()->setStretchLastSection(true);
    return grid;
}

// Refills a grid from scratch: the captions become the headers, the row count is reset and every
// cell gets a new item, with a cell missing from a short row left blank. Only marked rows are
// coloured, and a row past the end of the marked list counts as unmarked.
void fill(QTableWidget *grid, const SheetTable &table) {
    grid->setHorizontalHeaderLabels(table.captions);
    grid->setRowCount(int(table.rows.size()));
    for (int r = 0; r < table.rows.size(); ++r) {
        const bool marked = table.marked.value(r);
        for (int c = 0; c < table.captions.size(); ++c) {
            auto *item = new QTableWidgetItem(table.rows.at(r).value(c));
            if (marked) {
                item->setBackground(MarkedBack);
                item->setForeground(Qt::black);
            }
            grid->setItem(r, c, item);
        }
    }
}

} // namespace

QString noProgrammeMessage() {
    return QStringLiteral("尚未选择免疫规划，请在设置程序中选择。");
}

StandingDialog::StandingDialog(Child child, ProgrammeLinks links, QWidget *parent, QDate today)
    : QDialog(parent), m_child(std::move(child)), m_links(std::move(links)) {
    setObjectName(QStringLiteral("FrmStanding"));
    setWindowTitle(QStringLiteral("接种评估"));
    buildControls();
    // A day before birth has nothing to judge; the change handler is not
    // run for the first date, the standing is shown once below.
    m_DatAsOf->setMinimumDate(m_child.birth.isValid() ? m_child.birth : QDate(1900, 1, 1));
    // An initial day before birth is raised to the minimum, so the first date shown is never
    // before birth.
    m_DatAsOf->setDate(std::max(today, m_DatAsOf->minimumDate()));
    connect(m_DatAsOf, &QDateEdit::dateChanged, this, &StandingDialog::datAsOfChange);
    showStanding();
}

void StandingDialog::buildControls() {
    m_LabChild = new QLabel(childLine(m_child), this);
    m_LabChild->setObjectName(QStringLiteral("LabChild"));
    m_LabChild->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_DatAsOf = new QDateEdit(this);
    m_DatAsOf->setObjectName(QStringLiteral("DatAsOf"));
    m_DatAsOf->setDisplayFormat(QStringLiteral("yyyy-M-d")); // the program's short date form
    m_DatAsOf->setCalendarPopup(true);
    m_DatAsOf->setAccessibleName(QStringLiteral("评估日期"));
    auto *asOfCaption = new QLabel(QStringLiteral("评估日期(&D)："), this);
    asOfCaption->setBuddy(m_DatAsOf);
    auto *strip = new QHBoxLayout;
    strip->addWidget(m_LabChild);
    strip->addStretch();
    strip->addWidget(asOfCaption);
    strip->addWidget(m_DatAsOf);

    m_LabSummary = new QLabel(this);
    m_LabSummary->setObjectName(QStringLiteral("LabSummary"));
    m_GrdDoses = tableFor(QStringLiteral("GrdDoses"), QStringLiteral("已接种的规划疫苗"),
                          {80, 90, 120, 60, 150}, this);
    m_GrdVaccines = tableFor(QStringLiteral("GrdVaccines"), QStringLiteral("各疫苗的接种情况"),
                             {130, 170, 90, 90, 90}, this);
    auto *dosesCaption = new QLabel(QStringLiteral("已接种的规划疫苗："), this);
    auto *vaccinesCaption = new QLabel(QStringLiteral("各疫苗的接种情况："), this);

    m_CmdPrint = new QPushButton(QStringLiteral("打印(&P)"), this);
    m_CmdPrint->setObjectName(QStringLiteral("CmdPrint"));
    m_CmdClose = new QPushButton(QStringLiteral("关闭(&C)"), this);
    m_CmdClose->setObjectName(QStringLiteral("CmdClose"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_CmdPrint);
    buttons->addWidget(m_CmdClose);

    // Tab runs from the date to the doses grid, the vaccines grid, Print and Close, each stop set
    // after the one before it.
    const QList<QWidget *> stops = {m_DatAsOf, m_GrdDoses, m_GrdVaccines, m_CmdPrint, m_CmdClose};
    for (qsizetype i = 1; i < stops.size(); ++i)
        setTabOrder(stops.at(i - 1), stops.at(i));

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(strip);
    layout->addWidget(m_LabSummary);
    layout->addWidget(dosesCaption);
    // Stretch factors 2 and 3 share spare height between the two grids in that ratio, with the
    // vaccines grid taking more.
    layout->addWidget(m_GrdDoses, 2);
    layout->addWidget(vaccinesCaption);
    layout->addWidget(m_GrdVaccines, 3);
    layout->addLayout(buttons);
    resize(720, 560);

    connect(m_CmdPrint, &QPushButton::clicked, this, &StandingDialog::cmdPrintClick);
    connect(m_CmdClose, &QPushButton::clicked, this, &QDialog::reject);
}

void StandingDialog::datAsOfChange() {
    showStanding();
}

void StandingDialog::showStanding() {
    // The standing is recomputed from the child, the links and the date on every call, and kept so
    // that Print and standing() use exactly what is shown.
    m_standing = standingOf(m_child, m_links, m_DatAsOf->date());
    // On failure both grids are emptied and Print is disabled, so no earlier standing stays on
    // screen or can be printed.
    if (!m_standing.ok) {
        m_LabSummary->setText(QStringLiteral("无法评估：%1").arg(m_standing.error));
        m_GrdDoses->setRowCount(0);
        m_GrdVaccines->setRowCount(0);
        m_CmdPrint->setEnabled(false);
        return;
    }
    const SheetTable doses = doseTable(m_standing);
    const SheetTable vaccines = vaccineTable(m_standing);
    fill(m_GrdDoses, doses);
    fill(m_GrdVaccines, vaccines);
    // Example: 7 dose rows with 1 marked and 2 marked vaccine rows read 已接种规划疫苗 7剂，其中不计 1剂；逾期未种的疫苗
    // 2种。
    const auto notCounted = std::count(doses.marked.cbegin(), doses.marked.cend(), true);
    const auto overdue = std::count(vaccines.marked.cbegin(), vaccines.marked.cend(), true);
    m_LabSummary->setText(
        QStringLiteral("已接种规划疫苗 %1剂，其中不计 %2剂；逾期未种的疫苗 %3种。")
            .arg(doses.rows.size())
            .arg(notCounted)
            .arg(overdue));
    m_CmdPrint->setEnabled(true);
}

void StandingDialog::cmdPrintClick() {
    // Print is disabled when the standing failed, but the handler is public, so it checks ok
    // itself before building the sheet.
    if (m_standing.ok)
        StandingPrinter::preview(standingSheet(m_child, m_standing), this);
}

// Checks in order that the links can be read, that a national programme is chosen and that the
// child has a birth date; each failure tells the operator and returns null. The dialog is shown
// non-modal and deletes itself on close, so the returned pointer must not be kept past that.
StandingDialog *openStanding(store::Database &start, Child child, QWidget *parent, QDate today) {
    ProgrammeLinks links;
    QString error;
    if (!readLinks(start, &links, &error)) {
        MessageBox::inform(parent, QStringLiteral("无法读取免疫规划的设置：%1").arg(error),
                           MessageBox::Icon::Warning);
        return nullptr;
    }
    if (!links.national) {
        MessageBox::inform(parent, noProgrammeMessage());
        return nullptr;
    }
    if (!child.birth.isValid()) {
        MessageBox::inform(parent, QStringLiteral("这张卡片没有出生日期，无法评估。"),
                           MessageBox::Icon::Warning);
        return nullptr;
    }
    auto *dialog = new StandingDialog(std::move(child), std::move(links), parent, today);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    return dialog;
}

} // namespace mirelto::programme
