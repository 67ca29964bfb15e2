#include "CardTablePrintJob.h"

#include "TablePagePainter.h"
#include "cards/PaperSizes.h"
#include "widgets/MessageBox.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPaintEngine>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QWidget>

namespace mirelto::cards {

using widgets::MessageBox;

namespace {

const QString Warning = QStringLiteral("警告！");

// The width question names the columns the sheet leaves out: a column cut by
// its edge is not printed at all.
QString narrowQuestion(int leftOut) {
    if (leftOut <= 0)
        return QStringLiteral("可用宽度不足，是否继续生成表格？");
    return QStringLiteral("可用宽度不足，右边的%1列纸上放不下，不会打印。是否继续生成表格？")
        .arg(leftOut);
}

QSize sheetOf(const QPageLayout &layout) {
    const QSizeF points = layout.fullRect(QPageLayout::Point).size();
    return {qRound(points.width() * 20), qRound(points.height() * 20)};
}

QSize sheetOf(const QPrinter &printer) {
    return sheetOf(printer.pageLayout());
}

// The preview draws into pictures of its own; printing, to a queue or to a
// file, draws with the printer's engine.
bool previewing(QPrinter &printer) {
    const QPaintEngine *engine = printer.paintEngine();
    return engine && engine->type() == QPaintEngine::Picture;
}

// The queue's own entry for a paper (names differ between queues and Qt), an
// invalid size when the queue has no such paper; a file takes any paper.
QPageSize queuePaper(const QPrinter &printer, const QPageSize &paper) {
    if (printer.outputFormat() != QPrinter::NativeFormat)
        return paper;
    const QPrinterInfo queue(printer);
    if (queue.isNull())
        return paper;
    const QSizeF wanted = paper.size(QPageSize::Point);
    for (const QPageSize &offered : queue.supportedPageSizes()) {
        const QSizeF size = offered.size(QPageSize::Point);
        // Within two points: queues round their sizes in their own ways.
        if (qAbs(size.width() - wanted.width()) <= 2 && qAbs(size.height() - wanted.height()) <= 2)
            return offered;
    }
    return queue.supportsCustomPageSizes() ? paper : QPageSize();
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
        if (sheet != m_narrowAccepted) {
            if (!MessageBox::ask(m_parent, narrowQuestion(layout->columnsLeftOut()),
                                 MessageBox::Icon::Question, Warning))
                return false;
            m_narrowAccepted = sheet;
        }
        break;
    case TablePrintLayout::Room::Enough:
        break;
    }
    // A later build of the same job offers the title typed last.
    QString offered = m_source.defaultTitle.isEmpty() ? TablePrintLayout::defaultTitle(m_today)
                                                      : m_source.defaultTitle;
    if (m_titleAsked && !m_title.isEmpty())
        offered = m_title;
    m_title = MessageBox::input(m_parent, QStringLiteral("请输入打印标题："), {}, offered);
    m_titleAsked = true;
    m_settings = settings;
    m_sheet = sheet;
    m_layout = std::move(layout);
    return true;
}

void CardTablePrintJob::setUpPrinter(QPrinter &printer) {
    const QSizeF mm = paper::millimetres(m_settings.paperCode);
    // The page size as the label gives it; the orientation turns it.
    const QPageSize size(mm, QPageSize::Millimeter, {}, QPageSize::FuzzyMatch);
    const QPageSize offered = queuePaper(printer, size);
    // The layout measures from the sheet's corner and keeps its own margins.
    printer.setPageLayout(QPageLayout(
        offered.isValid() ? offered : size,
        m_settings.orientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF()));
    printer.setFullPage(true);
    printer.setDocName(m_title.isEmpty() ? QStringLiteral("儿童建卡数据库") : m_title);
    m_printerSheet = sheetOf(printer);
    m_shown = printer.pageLayout();
}

bool CardTablePrintJob::putSheetOn(QPrinter &printer, const QPageLayout &layout) {
    const QPageSize paper = queuePaper(printer, layout.pageSize());
    if (!paper.isValid()) {
        const QSizeF mm = layout.pageSize().size(QPageSize::Millimeter);
        MessageBox::inform(m_parent,
                           QStringLiteral("打印机“%1”没有 %2 x %3 毫米的纸张，表格没有打印。")
                               .arg(printer.printerName())
                               .arg(qRound(mm.width()))
                               .arg(qRound(mm.height())),
                           MessageBox::Icon::Warning, Warning);
        return false;
    }
    printer.setPageLayout(QPageLayout(paper, layout.orientation(), QMarginsF()));
    printer.setFullPage(true);
    return true;
}

void CardTablePrintJob::paint(QPrinter *printer) {
    if (!m_layout)
        return;
    if (!previewing(*printer)) {
        // The print dialog hands the printer its queue's default paper:
        // what is printed is the sheet the preview showed.
        if (!putSheetOn(*printer, m_shown))
            return;
    } else if (sheetOf(*printer) != m_printerSheet) {
        // The preview's page setup changed the paper: build again with its sheet.
        if (!build(1, printer))
            return;
        m_printerSheet = sheetOf(*printer);
    }
    if (previewing(*printer))
        m_shown = printer->pageLayout();
    TablePagePainter::print(*printer, *m_layout, m_source.rowCount, m_source.row, m_title, m_today);
}

bool CardTablePrintJob::printTo(QPrinter &printer) {
    if (!build(0))
        return false;
    setUpPrinter(printer);
    if (!putSheetOn(printer, m_shown))
        return false;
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
