/*
 * Lays out a notice for a given printer and paints it page by page. pagesFor measures the font
 * against the printer device and passes the paint area, the line spacing and a width-measuring
 * callback to NoticePrintLayout::layout, which returns the pages. print then paints those pages
 * with the same font, so the wraps and line positions it computed still fit. printOnDefaultPrinter
 * picks its target: a PDF file while the static seam names one, otherwise the system default
 * printer.
 */
#include "NoticePrinter.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

namespace mirelto::schedule {

QFont NoticePrinter::font() {
    // In points, not pixels: the printer's resolution decides the pixels.
    QFont font(QStringLiteral("宋体"));
    font.setPointSizeF(9);
    return font;
}

QList<NoticePage> NoticePrinter::pagesFor(QPrinter &printer, const QString &notice) {
    // Metrics are bound to the printer so widths come out in device pixels, the same unit as
    // paintRectPixels below.
    const QFontMetricsF metrics(font(), &printer);
    const QRectF area = printer.pageLayout().paintRectPixels(printer.resolution());
    const PageMetrics page{area.width(), area.height(), metrics.lineSpacing()};
    return NoticePrintLayout::layout(
        notice, page, [&metrics](const QString &text) { return metrics.horizontalAdvance(text); });
}

void NoticePrinter::paintPage(QPainter &painter, const NoticePage &page) {
    const QFontMetricsF metrics(painter.font(), painter.device());
    // line.y is the top of the line, but drawText places text on its baseline, so the ascent is
    // added to each y.
    for (const PrintedLine &line : page.lines)
        painter.drawText(QPointF(0, line.y + metrics.ascent()), line.text);
}

bool NoticePrinter::print(QPrinter &printer, const QString &notice) {
    const QList<NoticePage> pages = pagesFor(printer, notice);
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    painter.setFont(font());
    painter.setPen(Qt::black);
    for (qsizetype i = 0; i < pages.size(); ++i) {
        // A new page is started only between pages; if the printer refuses one, the remaining
        // pages are not painted.
        if (i > 0 && !printer.newPage())
            break;
        paintPage(painter, pages.at(i));
    }
    return painter.end();
}

namespace {

QString &pdfInsteadOfPrinter() {
    // Function-local static shared by every call; an empty string means the real printer is used.
    static QString file;
    return file;
}

} // namespace

void NoticePrinter::setPdfInsteadOfPrinter(const QString &file) {
    pdfInsteadOfPrinter() = file;
}

bool NoticePrinter::printOnDefaultPrinter(const QString &notice) {
    if (!pdfInsteadOfPrinter().isEmpty()) {
        // High resolution matches the real-printer path, so the PDF gets the same layout as paper
        // would.
        QPrinter pdf(QPrinter::HighResolution);
        pdf.setOutputFormat(QPrinter::PdfFormat);
        pdf.setOutputFileName(pdfInsteadOfPrinter());
        pdf.setDocName(QStringLiteral("接种通知单"));
        return print(pdf, notice);
    }
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    // A null info means no default printer is configured; nothing is printed and false is
    // returned.
    if (info.isNull())
        return false;
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("接种通知单"));
    if (!printer.isValid())
        return false;
    return print(printer, notice);
}

} // namespace mirelto::schedule
