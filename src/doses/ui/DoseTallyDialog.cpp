#include "DoseTallyDialog.h"

#include "SheetFileChooser.h"
#include "doses/DoseTally.h"
#include "doses/CsvText.h"
#include "widgets/BusyWork.h"
#include "widgets/MessageBox.h"
#include "widgets/SaveFileDialog.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace mirelto::doses {

using widgets::MessageBox;

DoseTallyDialog::DoseTallyDialog(store::Database &cards, const cards::PageSettings &pageSettings,
                                 QWidget *parent, QDate today)
    : QDialog(parent), m_cards(cards), m_pageSettings(pageSettings), m_today(today) {
    setObjectName(QStringLiteral("FrmTally"));
    setWindowTitle(QStringLiteral("接种统计"));
    m_DatMonth = new QDateEdit(QDate(today.year(), today.month(), 1), this);
    m_DatMonth->setObjectName(QStringLiteral("DatMonth"));
    m_DatMonth->setAccessibleName(QStringLiteral("月份"));
    m_DatMonth->setDisplayFormat(QStringLiteral("yyyy年M月"));
    m_CmdCount = new QPushButton(QStringLiteral("统计(&S)"), this);
    m_CmdCount->setObjectName(QStringLiteral("CmdCount"));
    m_CmdCount->setDefault(true);
    m_GrdTally = new QTableWidget(0, 2, this);
    m_GrdTally->setObjectName(QStringLiteral("GrdTally"));
    m_GrdTally->setAccessibleName(QStringLiteral("接种统计"));
    m_GrdTally->setHorizontalHeaderLabels(tallyHeader());
    m_GrdTally->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_GrdTally->verticalHeader()->hide();
    m_GrdTally->setColumnWidth(0, 140);
    m_GrdTally->horizontalHeader()->setStretchLastSection(true);
    m_CmdPrint = new QPushButton(QStringLiteral("打印(&P)"), this);
    m_CmdPrint->setObjectName(QStringLiteral("CmdPrint"));
    m_CmdExport = new QPushButton(QStringLiteral("导出(&E)"), this);
    m_CmdExport->setObjectName(QStringLiteral("CmdExport"));
    auto *close = new QPushButton(QStringLiteral("关闭(&C)"), this);

    auto *strip = new QHBoxLayout;
    strip->addWidget(new QLabel(QStringLiteral("月份："), this));
    strip->addWidget(m_DatMonth);
    strip->addStretch();
    strip->addWidget(m_CmdCount);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_CmdPrint);
    buttons->addWidget(m_CmdExport);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(strip);
    layout->addWidget(m_GrdTally, 1);
    layout->addLayout(buttons);
    resize(340, 480);

    connect(m_CmdCount, &QPushButton::clicked, this, &DoseTallyDialog::cmdCountClick);
    connect(m_CmdPrint, &QPushButton::clicked, this, &DoseTallyDialog::cmdPrintClick);
    connect(m_CmdExport, &QPushButton::clicked, this, &DoseTallyDialog::cmdExportClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    cmdCountClick();
}

void DoseTallyDialog::cmdCountClick() {
    const QDate month = m_DatMonth->date();
    DoseTallyResult tally;
    bool cancelled = false;
    {
        // A pass over every card: busy, in slices, and stoppable.
        widgets::BusyWork busy(this, QStringLiteral("正在统计，请稍候……"),
                               widgets::BusyWork::Stop::Allowed);
        tally = tallyDoses(m_cards, month.year(), month.month(), &busy.pacer());
        cancelled = busy.cancelled();
    }
    if (!tally.ok) {
        if (!cancelled)
            MessageBox::inform(this, tally.error, MessageBox::Icon::Warning);
        return;
    }
    m_month = QDate(month.year(), month.month(), 1);
    m_rows = tallyRows(tally);
    m_GrdTally->setRowCount(static_cast<int>(m_rows.size()));
    for (int r = 0; r < m_rows.size(); ++r) {
        for (int c = 0; c < 2; ++c) {
            auto *item = new QTableWidgetItem(m_rows.at(r).at(c));
            if (c == 1)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_GrdTally->setItem(r, c, item);
        }
    }
}

cards::CardTablePrintJob::Source DoseTallyDialog::printSource() const {
    cards::CardTablePrintJob::Source source;
    const QStringList header = tallyHeader();
    for (int j = 0; j < header.size(); ++j) {
        cards::PrintColumn column;
        column.widthTwips = m_GrdTally->columnWidth(j) * 15.0;
        column.alignment = j == 1 ? 1 : 0;
        column.caption = header.at(j);
        source.columns << column;
    }
    source.rowCount = m_rows.size();
    const QList<QStringList> rows = m_rows;
    source.row = [rows](qint64 row) { return rows.at(row); };
    source.defaultTitle = tallyTitle(m_month.year(), m_month.month());
    return source;
}

void DoseTallyDialog::cmdPrintClick() {
    if (!m_rows.isEmpty())
        runPrint(printSource());
}

void DoseTallyDialog::runPrint(const cards::CardTablePrintJob::Source &source) {
    cards::CardTablePrintJob job(source, m_pageSettings, this, m_today);
    job.run();
}

QString DoseTallyDialog::chooseCsvPath() {
    return chooseSheetPath(this, QStringLiteral("导出接种统计"),
                           tallyTitle(m_month.year(), m_month.month()));
}

void DoseTallyDialog::cmdExportClick() {
    const QString path = chooseCsvPath();
    if (!path.isEmpty())
        exportTo(path);
}

bool DoseTallyDialog::exportTo(const QString &path) {
    QString error;
    if (!sheet::writeFile(path, {QStringLiteral("接种统计"), tallyColumns(), m_rows}, &error)) {
        MessageBox::inform(this, error, MessageBox::Icon::Warning);
        return false;
    }
    return true;
}

} // namespace mirelto::doses
