#include "CardTablePrintJob.h"

#include "TablePagePainter.h"
#include "cards/PaperSizes.h"
#include "widgets/MessageBox.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QWidget>

namespace mirelto::cards {

using widgets::MessageBox;

namespace {

const QString Warning = QStringLiteral("警告！");

QSize sheetOf(const QPrinter &printer) {
    const QSizeF points = printer.pageLayout().fullRect(QPageLayout::Point).size();
    return {qRound(points.width() * 20), qRound(points.height() * 20)};
}

} // namespace

CardTablePrintJob::CardTablePrintJob(Source source, const PageSettings &panelSettings,
                                     QWidget *parent, QDate today)
    : QObject(parent), m_source(std::move(source)), m_panel(panelSettings),
      m_settings(panelSettings), m_parent(parent), m_today(today) {}

CardTablePrintJob::~CardTablePrintJob() = default;

bool CardTablePrintJob::build(int argument, const QPrinter *printer) {
    if (m_parent)
        m_parent->window()->repaint();
    PageSettings settings = m_settings;
    QSize sheet;
    if (argument == 0) {
        settings = m_panel;
        sheet = paper::sheetTwips(settings.paperCode, settings.orientation);
    } else {
        sheet = printer ? sheetOf(*printer) : m_sheet;
        if (printer)
            settings.orientation =
                printer->pageLayout().orientation() == QPageLayout::Landscape ? 2 : 1;
    }
    auto layout = std::make_unique<TablePrintLayout>(m_source.columns, settings, sheet);
    switch (layout->room()) {
    case TablePrintLayout::Room::TooLow:
        MessageBox::inform(m_parent, QStringLiteral("没有足够的尺寸按排此表格！"),
                           MessageBox::Icon::Warning, Warning);
        return false;
    case TablePrintLayout::Room::TooNarrow:
        if (!MessageBox::ask(m_parent, QStringLiteral("可用宽度不足，是否继续生成表格？"),
                             MessageBox::Icon::Question, Warning))
            return false;
        break;
    case TablePrintLayout::Room::Enough:
        break;
    }
    const QString offered = m_source.defaultTitle.isEmpty()
                                ? TablePrintLayout::defaultTitle(m_today)
                                : m_source.defaultTitle;
    m_title = MessageBox::input(m_parent, QStringLiteral("请输入打印标题："), {}, offered);
    m_settings = settings;
    m_sheet = sheet;
    m_layout = std::move(layout);
    return true;
}

void CardTablePrintJob::setUpPrinter(QPrinter &printer) {
    const QSizeF mm = paper::millimetres(m_settings.paperCode);
    // The page size as the label gives it; the orientation turns it.
    const QPageSize size(mm, QPageSize::Millimeter, {}, QPageSize::FuzzyMatch);
    printer.setPageLayout(QPageLayout(
        size, m_settings.orientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait,
        QMarginsF()));
    // The layout measures from the sheet's corner and keeps its own margins.
    printer.setFullPage(true);
    printer.setDocName(m_title.isEmpty() ? QStringLiteral("儿童建卡数据库") : m_title);
    m_printerSheet = sheetOf(printer);
}

void CardTablePrintJob::paint(QPrinter *printer) {
    if (!m_layout)
        return;
    // The preview's page setup changed the paper: build again with its sheet.
    if (sheetOf(*printer) != m_printerSheet) {
        if (!build(1, printer))
            return;
        m_printerSheet = sheetOf(*printer);
    }
    TablePagePainter::print(*printer, *m_layout, m_source.rowCount, m_source.row, m_title, m_today);
}

bool CardTablePrintJob::printTo(QPrinter &printer) {
    if (!build(0))
        return false;
    setUpPrinter(printer);
    return TablePagePainter::print(printer, *m_layout, m_source.rowCount, m_source.row, m_title,
                                   m_today);
}

std::unique_ptr<QPrintPreviewDialog> CardTablePrintJob::preview(QPrinter &printer) {
    setUpPrinter(printer);
    auto dialog = std::make_unique<QPrintPreviewDialog>(&printer, m_parent);
    dialog->setWindowTitle(QStringLiteral("打印预览"));
    connect(dialog.get(), &QPrintPreviewDialog::paintRequested, this, &CardTablePrintJob::paint);
    return dialog;
}

bool CardTablePrintJob::run() {
    if (!build(0))
        return false;
    QPrinter printer(QPrinter::HighResolution);
    preview(printer)->exec();
    return true;
}

} // namespace mirelto::cards
