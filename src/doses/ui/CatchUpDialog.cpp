#include "CatchUpDialog.h"

#include "SheetFileChooser.h"
#include "doses/CatchUpModel.h"
#include "text/DateForms.h"
#include "widgets/BusyWork.h"
#include "widgets/MessageBox.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

namespace mirelto::doses {

using widgets::MessageBox;

CatchUpDialog::CatchUpDialog(store::Database &cards, programme::ProgrammeLinks links,
                             QWidget *parent, QDate today)
    : QDialog(parent), m_cards(cards), m_links(std::move(links)), m_today(today) {
    setObjectName(QStringLiteral("FrmCatchUp"));
    setWindowTitle(QStringLiteral("需补种名单"));
    buildControls();
    m_model->start(m_cards);
    m_CmdExport->setEnabled(false);
    if (!m_links.national) {
        // The desk without a programme: nothing to judge the doses by.
        m_LabCount->setText(QStringLiteral("尚未选择免疫规划，请在设置程序中选择。"));
        for (QWidget *control :
             {static_cast<QWidget *>(m_DatAsOf), static_cast<QWidget *>(m_SpnAge),
              static_cast<QWidget *>(m_CmdFind)})
            control->setEnabled(false);
        m_CmdClose->setDefault(true);
        return;
    }
    m_LabCount->setText(QStringLiteral("选好截止日期和年龄，按“查询”列出需补种的儿童。"));
}

void CatchUpDialog::buildControls() {
    m_DatAsOf = new QDateEdit(m_today, this);
    m_DatAsOf->setObjectName(QStringLiteral("DatAsOf"));
    m_DatAsOf->setDisplayFormat(QStringLiteral("yyyy-M-d")); // the program's short date form
    m_DatAsOf->setCalendarPopup(true);
    m_DatAsOf->setAccessibleName(QStringLiteral("截止日期"));
    m_SpnAge = new QSpinBox(this);
    m_SpnAge->setObjectName(QStringLiteral("SpnAge"));
    m_SpnAge->setRange(CatchUpMinYears, CatchUpMaxYears);
    m_SpnAge->setValue(CatchUpMaxYears);
    m_SpnAge->setSuffix(QStringLiteral("岁以下"));
    m_SpnAge->setAccessibleName(QStringLiteral("年龄"));
    m_CmdFind = new QPushButton(QStringLiteral("查询(&Q)"), this);
    m_CmdFind->setObjectName(QStringLiteral("CmdFind"));
    m_CmdFind->setDefault(true);

    auto *strip = new QHBoxLayout;
    auto *asOfLabel = new QLabel(QStringLiteral("截止日期(&D)："), this);
    asOfLabel->setBuddy(m_DatAsOf);
    auto *ageLabel = new QLabel(QStringLiteral("年龄(&A)："), this);
    ageLabel->setBuddy(m_SpnAge);
    strip->addWidget(asOfLabel);
    strip->addWidget(m_DatAsOf);
    strip->addSpacing(8);
    strip->addWidget(ageLabel);
    strip->addWidget(m_SpnAge);
    strip->addStretch();
    strip->addWidget(m_CmdFind);

    m_LabCount = new QLabel(this);
    m_LabCount->setObjectName(QStringLiteral("LabCount"));
    m_model = new CatchUpModel(this);
    m_GrdCatchUp = new QTableView(this);
    m_GrdCatchUp->setObjectName(QStringLiteral("GrdCatchUp"));
    m_GrdCatchUp->setAccessibleName(QStringLiteral("需补种名单"));
    m_GrdCatchUp->setModel(m_model);
    m_GrdCatchUp->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_GrdCatchUp->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_GrdCatchUp->setTabKeyNavigation(false); // Tab goes on to the buttons
    m_GrdCatchUp->verticalHeader()->setDefaultSectionSize(22);
    m_GrdCatchUp->verticalHeader()->hide();
    const int widths[] = {70, 70, 40, 90, 70, 160, 110, 45, 90, 90};
    for (int i = 0; i < m_model->columnCount(); ++i)
        m_GrdCatchUp->setColumnWidth(i, widths[i]);
    QHeaderView *header = m_GrdCatchUp->horizontalHeader();
    header->setSectionResizeMode(5, QHeaderView::Stretch); // the address takes the room left
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setSortIndicatorClearable(true);
    header->setSortIndicator(-1, Qt::AscendingOrder);

    m_CmdExport = new QPushButton(QStringLiteral("导出(&E)"), this);
    m_CmdExport->setObjectName(QStringLiteral("CmdExport"));
    m_CmdExport->setToolTip(QStringLiteral("把名单导出为表格文件（.xlsx）或CSV文件"));
    m_CmdClose = new QPushButton(QStringLiteral("关闭(&C)"), this);
    m_CmdClose->setObjectName(QStringLiteral("CmdClose"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_CmdExport);
    buttons->addWidget(m_CmdClose);

    setTabOrder(m_DatAsOf, m_SpnAge);
    setTabOrder(m_SpnAge, m_CmdFind);
    setTabOrder(m_CmdFind, m_GrdCatchUp);
    setTabOrder(m_GrdCatchUp, m_CmdExport);
    setTabOrder(m_CmdExport, m_CmdClose);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(strip);
    layout->addWidget(m_LabCount);
    layout->addWidget(m_GrdCatchUp, 1);
    layout->addLayout(buttons);
    resize(900, 480);

    connect(m_CmdFind, &QPushButton::clicked, this, &CatchUpDialog::cmdFindClick);
    connect(m_CmdExport, &QPushButton::clicked, this, &CatchUpDialog::cmdExportClick);
    connect(m_CmdClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(header, &QHeaderView::sortIndicatorChanged, this, &CatchUpDialog::grdSortChanged);
}

CatchUpRequest CatchUpDialog::request() const {
    return {m_DatAsOf->date(), m_SpnAge->value()};
}

void CatchUpDialog::cmdFindClick() {
    if (!m_links.national)
        return;
    const CatchUpRequest asked = request();
    CatchUpEntries result;
    bool cancelled = false;
    // The rows found so far show while the cards are read, in no order yet.
    m_model->start(m_cards);
    m_CmdExport->setEnabled(false);
    showSortIndicator();
    {
        widgets::BusyWork busy(this, QStringLiteral("正在查找需补种的儿童，请稍候……"),
                               widgets::BusyWork::Stop::Allowed);
        result = findCatchUp(
            m_cards, m_links, asked, &busy.pacer(), [this](std::vector<CatchUpEntry> found) {
                m_model->add(std::move(found));
                m_LabCount->setText(
                    QStringLiteral("正在查找……已找到 %1剂").arg(m_model->rowCount()));
            });
        cancelled = busy.cancelled();
    }
    if (!result.ok) {
        // No part of a list is left to pass for the whole of it.
        m_model->start(m_cards);
        m_LabCount->setText(cancelled ? QStringLiteral("已取消查找。") : result.error);
        if (!cancelled)
            MessageBox::inform(this, result.error, MessageBox::Icon::Warning);
        return;
    }
    m_shown = asked;
    QString count = QStringLiteral("截至%1，%2岁以下需补种的儿童共 %3人，需补种 %4剂。")
                        .arg(text::forms::longDate(asked.asOf))
                        .arg(asked.underYears)
                        .arg(result.children)
                        .arg(result.entries.size());
    if (result.unreadable > 0)
        count += QStringLiteral("另有 %1张卡片的接种日期无法评估，未列入。").arg(result.unreadable);
    const bool any = !result.entries.empty();
    m_model->setList(m_cards, std::move(result));
    m_LabCount->setText(count);
    m_CmdExport->setEnabled(any);
}

void CatchUpDialog::grdSortChanged(int column, Qt::SortOrder direction) {
    QString error;
    bool sorted = false;
    bool cancelled = false;
    {
        widgets::BusyWork busy(this, QStringLiteral("正在排序，请稍候……"),
                               widgets::BusyWork::Stop::Allowed);
        sorted = m_model->sortBy(column, direction, &busy.pacer(), &error);
        cancelled = busy.cancelled();
    }
    if (!sorted && !cancelled)
        MessageBox::inform(this, QStringLiteral("无法排序：%1").arg(error),
                           MessageBox::Icon::Warning);
    showSortIndicator();
}

void CatchUpDialog::showSortIndicator() {
    QHeaderView *header = m_GrdCatchUp->horizontalHeader();
    const QSignalBlocker quiet(header);
    header->setSortIndicator(m_model->sortColumn(), m_model->sortDirection());
    header->viewport()->update();
}

QString CatchUpDialog::chooseSheetFile() {
    return chooseSheetPath(this, QStringLiteral("导出需补种名单"), catchUpTitle(m_shown));
}

void CatchUpDialog::cmdExportClick() {
    if (m_model->rowCount() == 0)
        return;
    const QString path = chooseSheetFile();
    if (!path.isEmpty())
        exportTo(path);
}

bool CatchUpDialog::exportTo(const QString &path) {
    QList<QStringList> rows;
    rows.reserve(m_model->rowCount());
    QString error;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const std::optional<CatchUpDose> dose = m_model->readDose(row, &error);
        if (!dose) {
            MessageBox::inform(this, error, MessageBox::Icon::Warning);
            return false;
        }
        rows << catchUpRow(*dose);
    }
    if (!sheet::writeFile(path, {QStringLiteral("需补种名单"), catchUpColumns(), rows}, &error)) {
        MessageBox::inform(this, error, MessageBox::Icon::Warning);
        return false;
    }
    return true;
}

} // namespace mirelto::doses
