#include "DueListDialog.h"

#include "DoseEntryDialog.h"
#include "DoseTallyDialog.h"
#include "SheetFileChooser.h"
#include "doses/BatchBook.h"
#include "doses/CsvText.h"
#include "doses/DoseExport.h"
#include "doses/DoseMarking.h"
#include "doses/DueListModel.h"
#include "doses/ProgrammeCheck.h"
#include "store/CardFile.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "text/DateForms.h"
#include "widgets/BusyWork.h"
#include "widgets/MessageBox.h"
#include "widgets/SaveFileDialog.h"
#include "widgets/ScanBurst.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>

namespace mirelto::doses {

using widgets::MessageBox;

namespace {

const QString AllVaccines = QStringLiteral("全部疫苗");
constexpr int DaysAhead = 7;
// How far back overdue doses are listed: a recent period by default, so a
// big older file (whose doses were never marked) opens on what the desk can
// still act on; 全部 lists every one.
const struct {
    const char16_t *text;
    int days;
} OverdueRanges[] = {{u"90天内", 90}, {u"一年内", 365}, {u"全部", AllOverdue}};

QDateEdit *dateEdit(QDate date, const QString &name, QWidget *parent) {
    auto *edit = new QDateEdit(date, parent);
    edit->setObjectName(name);
    edit->setDisplayFormat(QStringLiteral("yyyy-M-d")); // the program's short date form
    edit->setCalendarPopup(true);
    return edit;
}

} // namespace

DueListDialog::DueListDialog(store::Database &cards, QList<schedule::VaccineRow> vaccines,
                             const cards::PageSettings &pageSettings, QWidget *parent, QDate today)
    : QDialog(parent), m_cards(cards), m_vaccines(std::move(vaccines)),
      m_pageSettings(pageSettings), m_today(today) {
    setObjectName(QStringLiteral("FrmDue"));
    setWindowTitle(QStringLiteral("应种名单"));
    buildControls();
    cmdFindClick();
}

void DueListDialog::buildControls() {
    m_DatFrom = dateEdit(m_today, QStringLiteral("DatFrom"), this);
    m_DatFrom->setAccessibleName(QStringLiteral("从（起始日期）"));
    m_DatTo = dateEdit(m_today.addDays(DaysAhead), QStringLiteral("DatTo"), this);
    m_DatTo->setAccessibleName(QStringLiteral("至（截止日期）"));
    m_CobVaccine = new QComboBox(this);
    m_CobVaccine->setObjectName(QStringLiteral("CobVaccine"));
    m_CobVaccine->setAccessibleName(QStringLiteral("疫苗"));
    m_CobVaccine->addItem(AllVaccines);
    if (const auto def = m_cards.tableDef(store::schema::CardTable)) {
        for (const store::VaccineColumn &column : store::vaccineColumns(*def))
            m_CobVaccine->addItem(column.name);
    }
    m_ChkOverdue = new QCheckBox(QStringLiteral("包括逾期未种(&O)"), this);
    m_ChkOverdue->setObjectName(QStringLiteral("ChkOverdue"));
    m_ChkOverdue->setChecked(true);
    m_CobOverdueRange = new QComboBox(this);
    m_CobOverdueRange->setObjectName(QStringLiteral("CobOverdueRange"));
    m_CobOverdueRange->setAccessibleName(QStringLiteral("逾期范围"));
    for (const auto &range : OverdueRanges)
        m_CobOverdueRange->addItem(QString::fromUtf16(range.text), range.days);
    m_CobOverdueRange->setCurrentIndex(0);
    m_ChkRecentFirst = new QCheckBox(QStringLiteral("最近逾期在前(&R)"), this);
    m_ChkRecentFirst->setObjectName(QStringLiteral("ChkRecentFirst"));
    // Out of the Tab walk, which goes from the range straight to 查询; the
    // keyboard reaches it by Alt+R.
    m_ChkRecentFirst->setFocusPolicy(Qt::ClickFocus);
    m_CmdFind = new QPushButton(QStringLiteral("查询(&Q)"), this);
    m_CmdFind->setObjectName(QStringLiteral("CmdFind"));
    m_CmdFind->setDefault(true);

    auto *strip = new QHBoxLayout;
    strip->addWidget(new QLabel(QStringLiteral("从"), this));
    strip->addWidget(m_DatFrom);
    strip->addWidget(new QLabel(QStringLiteral("至"), this));
    strip->addWidget(m_DatTo);
    strip->addSpacing(8);
    strip->addWidget(new QLabel(QStringLiteral("疫苗："), this));
    strip->addWidget(m_CobVaccine);
    strip->addWidget(m_ChkOverdue);
    strip->addWidget(m_CobOverdueRange);
    strip->addWidget(m_ChkRecentFirst);
    strip->addStretch();
    strip->addWidget(m_CmdFind);

    m_LabCount = new QLabel(this);
    m_LabCount->setObjectName(QStringLiteral("LabCount"));
    m_model = new DueListModel(this);
    m_GrdDue = new QTableView(this);
    m_GrdDue->setObjectName(QStringLiteral("GrdDue"));
    m_GrdDue->setAccessibleName(QStringLiteral("应种名单"));
    m_GrdDue->setModel(m_model);
    m_GrdDue->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_GrdDue->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_GrdDue->setTabKeyNavigation(false); // Tab goes on to the buttons
    m_GrdDue->verticalHeader()->setDefaultSectionSize(22);
    m_GrdDue->verticalHeader()->hide();
    const int widths[] = {70, 80, 80, 200, 90, 90, 70};
    for (int i = 0; i < m_model->columnCount(); ++i)
        m_GrdDue->setColumnWidth(i, widths[i]);
    // The address takes what room the window gives.
    QHeaderView *header = m_GrdDue->horizontalHeader();
    header->setSectionResizeMode(3, QHeaderView::Stretch);
    // Every column sorts on a click; the list opens in its own order, which
    // a third click on the same column brings back.
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setSortIndicatorClearable(true);
    header->setSortIndicator(-1, Qt::AscendingOrder);

    m_CmdPrint = new QPushButton(QStringLiteral("打印(&P)"), this);
    m_CmdPrint->setObjectName(QStringLiteral("CmdPrint"));
    m_CmdExport = new QPushButton(QStringLiteral("导出(&E)"), this);
    m_CmdExport->setObjectName(QStringLiteral("CmdExport"));
    m_CmdClose = new QPushButton(QStringLiteral("关闭(&C)"), this);
    m_CmdClose->setObjectName(QStringLiteral("CmdClose"));
    m_CmdMark = new QPushButton(QStringLiteral("标记已种(&M)"), this);
    m_CmdMark->setObjectName(QStringLiteral("CmdMark"));
    widgets::clickAtOnce(m_CmdMark); // the scan that follows Alt+M finds its window
    m_CmdTally = new QPushButton(QStringLiteral("月统计(&T)"), this);
    m_CmdTally->setObjectName(QStringLiteral("CmdTally"));
    m_CmdDoseExport = new QPushButton(QStringLiteral("导出接种记录(&X)"), this);
    m_CmdDoseExport->setObjectName(QStringLiteral("CmdDoseExport"));
    m_CmdDoseExport->setToolTip(
        QStringLiteral("把上面日期范围内登记的接种记录导出为表格文件（.xlsx）或CSV文件"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_CmdMark);
    buttons->addWidget(m_CmdTally);
    buttons->addWidget(m_CmdDoseExport);
    buttons->addStretch();
    buttons->addWidget(m_CmdPrint);
    buttons->addWidget(m_CmdExport);
    buttons->addWidget(m_CmdClose);

    // Tab follows the button row as it reads, left to right.
    const QList<QWidget *> stops = {m_CmdFind,       m_GrdDue,   m_CmdMark,   m_CmdTally,
                                    m_CmdDoseExport, m_CmdPrint, m_CmdExport, m_CmdClose};
    for (qsizetype i = 1; i < stops.size(); ++i)
        setTabOrder(stops.at(i - 1), stops.at(i));

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(strip);
    layout->addWidget(m_LabCount);
    layout->addWidget(m_GrdDue, 1);
    layout->addLayout(buttons);
    resize(780, 480);

    connect(m_CmdFind, &QPushButton::clicked, this, &DueListDialog::cmdFindClick);
    connect(m_CmdPrint, &QPushButton::clicked, this, &DueListDialog::cmdPrintClick);
    connect(m_CmdExport, &QPushButton::clicked, this, &DueListDialog::cmdExportClick);
    connect(m_CmdMark, &QPushButton::clicked, this, &DueListDialog::cmdMarkClick);
    connect(m_CmdTally, &QPushButton::clicked, this, &DueListDialog::cmdTallyClick);
    connect(m_CmdDoseExport, &QPushButton::clicked, this, &DueListDialog::cmdDoseExportClick);
    connect(m_CmdClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ChkOverdue, &QCheckBox::toggled, m_CobOverdueRange, &QWidget::setEnabled);
    connect(m_ChkOverdue, &QCheckBox::toggled, m_ChkRecentFirst, &QWidget::setEnabled);
    connect(m_ChkRecentFirst, &QCheckBox::toggled, this, &DueListDialog::chkRecentFirstToggled);
    connect(header, &QHeaderView::sortIndicatorChanged, this, &DueListDialog::grdDueSortChanged);
}

DueRequest DueListDialog::request() const {
    DueRequest request;
    request.from = m_DatFrom->date();
    request.to = m_DatTo->date();
    if (m_CobVaccine->currentIndex() > 0)
        request.vaccine = m_CobVaccine->currentText();
    request.overdue = m_ChkOverdue->isChecked();
    request.overdueDays = m_CobOverdueRange->currentData().toInt();
    return request;
}

void DueListDialog::cmdFindClick() {
    const DueRequest asked = request();
    DueEntries result;
    std::vector<quint32> rows;
    bool cancelled = false;
    {
        // One pass over every card: busy, in slices, and stoppable.
        widgets::BusyWork busy(this, QStringLiteral("正在查找应种的儿童，请稍候……"),
                               widgets::BusyWork::Stop::Allowed);
        result = findDueEntries(m_cards, asked, &busy.pacer());
        // Shown in the order chosen before, in the same busy time.
        if (result.ok && m_model->order() != DueOrder{} &&
            !dueListRows(m_cards, result, m_model->order(), &busy.pacer(), &rows, &result.error))
            result.ok = false;
        cancelled = busy.cancelled();
    }
    if (!result.ok) {
        // The list shown before stays, with the range it belongs to.
        if (!cancelled)
            MessageBox::inform(this, result.error, MessageBox::Icon::Warning);
        return;
    }
    m_shown = asked;
    const bool any = !result.entries.empty();
    QString count = QStringLiteral("共有 %1剂应种").arg(result.entries.size());
    if (asked.overdue)
        count += QStringLiteral("，其中逾期 %1剂").arg(result.overdue);
    m_model->setList(m_cards, std::move(result), m_model->order(), std::move(rows));
    m_LabCount->setText(count + QStringLiteral("。"));
    m_CmdPrint->setEnabled(any);
    m_CmdExport->setEnabled(any);
    m_CmdMark->setEnabled(any);
}

void DueListDialog::grdDueSortChanged(int column, Qt::SortOrder direction) {
    showInOrder(column < 0 ? DueOrder{} : DueOrder{column, direction});
    showOrderChoice();
}

void DueListDialog::chkRecentFirstToggled(bool checked) {
    showInOrder(checked ? DueOrder{DueOrder::RecentOverdueFirst, Qt::AscendingOrder} : DueOrder{});
    showOrderChoice();
}

bool DueListDialog::showInOrder(DueOrder order) {
    if (order == m_model->order())
        return true;
    QString error;
    bool cancelled = false;
    bool sorted = false;
    {
        // The name and address columns read the list's cards once.
        widgets::BusyWork busy(this, QStringLiteral("正在排序，请稍候……"),
                               widgets::BusyWork::Stop::Allowed);
        sorted = m_model->sortBy(order, &busy.pacer(), &error);
        cancelled = busy.cancelled();
    }
    if (!sorted && !cancelled)
        MessageBox::inform(this, QStringLiteral("无法排序：%1").arg(error),
                           MessageBox::Icon::Warning);
    return sorted;
}

void DueListDialog::showOrderChoice() {
    const DueOrder order = m_model->order();
    const bool byColumn = order.column >= 0;
    QHeaderView *header = m_GrdDue->horizontalHeader();
    const QSignalBlocker quietHeader(header);
    header->setSortIndicator(byColumn ? order.column : -1, order.direction);
    header->viewport()->update();
    const QSignalBlocker quietBox(m_ChkRecentFirst);
    m_ChkRecentFirst->setChecked(order.column == DueOrder::RecentOverdueFirst);
}

cards::CardTablePrintJob::Source DueListDialog::printSource() const {
    cards::CardTablePrintJob::Source source;
    for (int j = 0; j < m_model->columnCount(); ++j) {
        cards::PrintColumn column;
        column.widthTwips = m_GrdDue->columnWidth(j) * 15.0;
        column.alignment =
            m_model->data(m_model->index(0, j), Qt::TextAlignmentRole).isValid() ? 1 : 0;
        column.caption = m_model->headerData(j, Qt::Horizontal).toString();
        source.columns << column;
    }
    source.rowCount = m_model->rowCount();
    const QPointer<DueListModel> model = m_model;
    source.row = [model](qint64 row) {
        return model ? dueListRow(model->dose(static_cast<int>(row))) : QStringList();
    };
    source.defaultTitle = dueListTitle(m_shown);
    return source;
}

void DueListDialog::cmdPrintClick() {
    if (m_model->rowCount() == 0)
        return;
    QString error;
    if (!m_model->readAll(&error)) {
        MessageBox::inform(this, error, MessageBox::Icon::Warning);
        return;
    }
    runPrint(printSource());
}

void DueListDialog::runPrint(const cards::CardTablePrintJob::Source &source) {
    cards::CardTablePrintJob job(source, m_pageSettings, this, m_today);
    job.run();
}

QString DueListDialog::chooseCsvPath() {
    return chooseSheetPath(this, QStringLiteral("导出应种名单"), dueListTitle(m_shown));
}

void DueListDialog::cmdExportClick() {
    const QString path = chooseCsvPath();
    if (!path.isEmpty())
        exportTo(path);
}

bool DueListDialog::exportTo(const QString &path) {
    QList<QStringList> rows;
    rows.reserve(m_model->rowCount());
    QString error;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const std::optional<DueDose> dose = m_model->readDose(row, &error);
        if (!dose) {
            MessageBox::inform(this, error, MessageBox::Icon::Warning);
            return false;
        }
        rows << dueListRow(*dose);
    }
    if (!sheet::writeFile(path, {QStringLiteral("应种名单"), dueListColumns(), rows}, &error)) {
        MessageBox::inform(this, error, MessageBox::Icon::Warning);
        return false;
    }
    return true;
}

QString DueListDialog::chooseDoseCsvPath() {
    return chooseSheetPath(this, QStringLiteral("导出接种记录"),
                           doseExportTitle(m_DatFrom->date(), m_DatTo->date()));
}

void DueListDialog::cmdDoseExportClick() {
    if (m_DatFrom->date() > m_DatTo->date()) {
        MessageBox::inform(this, QStringLiteral("起始日期晚于终止日期，请改正日期范围。"),
                           MessageBox::Icon::Warning);
        return;
    }
    const QString path = chooseDoseCsvPath();
    if (!path.isEmpty())
        exportDosesTo(path);
}

bool DueListDialog::exportDosesTo(const QString &path) {
    QStringList names;
    for (const schedule::VaccineRow &row : std::as_const(m_vaccines))
        names << row.name;
    // A clinic that follows the programme gets the exceptions' reasons too.
    const bool exceptions = programme().follows();
    const DoseExportRows rows =
        doseExportRows(m_cards, names, m_DatFrom->date(), m_DatTo->date(), exceptions);
    QString error = rows.error;
    if (!rows.ok ||
        !sheet::writeFile(
            path, {QStringLiteral("接种记录"), doseExportColumns(exceptions), rows.rows}, &error)) {
        MessageBox::inform(this, error, MessageBox::Icon::Warning);
        return false;
    }
    MessageBox::inform(this, QStringLiteral("已导出 %1 条接种记录。").arg(rows.rows.size()));
    return true;
}

void DueListDialog::cmdMarkClick() {
    QList<DoseToGive> doses;
    const QModelIndexList rows = m_GrdDue->selectionModel()->selectedRows();
    for (const QModelIndex &row : rows) {
        const DueDose dose = m_model->dose(row.row());
        doses << DoseToGive{dose.number, dose.child, dose.vaccine, {}};
    }
    if (doses.isEmpty()) {
        MessageBox::inform(this, QStringLiteral("请先选择要标记已种的行。"));
        return;
    }
    // Each dose is recorded with its batch and code, the card's mark and
    // moved dates written with it.
    QList<VaccineBatch> batches;
    if (m_start) {
        QList<StoredBatch> stored;
        QString error;
        if (!readBatches(*m_start, &stored, &error))
            MessageBox::inform(this, QStringLiteral("无法读取疫苗批次：%1").arg(error),
                               MessageBox::Icon::Warning);
        batches = batchesOf(stored);
    }
    DoseEntryDialog entry(m_cards, m_vaccines, std::move(batches), std::move(doses), this, m_today);
    entry.setProgramme(programme());
    runDoseEntry(entry);
    if (entry.recorded() > 0)
        emit cardsChanged();
    cmdFindClick();
}

ProgrammeCheck DueListDialog::programme() {
    if (!m_start)
        return {};
    QString error;
    ProgrammeCheck check = ProgrammeCheck::read(*m_start, &error);
    if (!error.isEmpty())
        MessageBox::inform(this, QStringLiteral("无法读取免疫规划：%1").arg(error),
                           MessageBox::Icon::Warning);
    return check;
}

void DueListDialog::runDoseEntry(DoseEntryDialog &entry) {
    entry.exec();
}

void DueListDialog::cmdTallyClick() {
    auto *tally = new DoseTallyDialog(m_cards, m_pageSettings, this, m_today);
    tally->setAttribute(Qt::WA_DeleteOnClose);
    tally->show();
}

} // namespace mirelto::doses
