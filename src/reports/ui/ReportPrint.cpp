/*
 * Prints the report's laid-out pages with one painter for the whole job. For each page it paints
 * the texts and lines first, then each chart placed on that page. Every chart is made fresh
 * through chartOf, drawn into its rectangle and deleted right away. Page positions are in 1440ths
 * of an inch, converted with the printer's resolution and shifted from the sheet corner to the
 * printable area.
 */
#include "ReportPrint.h"

#include "ReportCharts.h"
#include "cards/ui/TablePagePainter.h"

#include <QChart>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>

#include <memory>

namespace mirelto::reports::print {

void setUpPrinter(QPrinter &printer) {
    // Full-page mode with zero margins lets the layout's own margins place everything from the
    // sheet edge.
    printer.setFullPage(true);
    printer.setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    printer.setDocName(QStringLiteral("报表"));
}

bool paint(QPrinter &printer, const QList<ReportPage> &pages, const ChartOf &chartOf) {
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const double dpi = printer.resolution();
    // Converts layout units to device pixels. For example, at 1200 dpi the factor is 0.8333, so
    // 1440 units become 1200 pixels.
    const double scale = dpi / 1440.0;
    // The layout measures from the sheet's corner; the printer draws from
    // its printable area.
    const QPointF origin = printer.paperRect(QPrinter::DevicePixel).topLeft() -
                           printer.pageRect(QPrinter::DevicePixel).topLeft();
    cards::TablePagePainter texts(painter, dpi, origin);
    for (qsizetype p = 0; p < pages.size(); ++p) {
        // If a new page cannot be started, the remaining pages are dropped but the painter is
        // still ended.
        if (p > 0 && !printer.newPage())
            break;
        texts.paint(pages.at(p).page);
        for (const ChartPlace &place : pages.at(p).charts) {
            // An empty chartOf or a null chart skips the place. The unique_ptr deletes the chart
            // once it is drawn.
            std::unique_ptr<QChart> chart(chartOf ? chartOf(place.part) : nullptr);
            if (!chart)
                continue;
            const QRectF target(origin + QPointF(place.x * scale, place.y * scale),
                                origin + QPointF(place.x2 * scale, place.y2 * scale));
            // Save and restore keep antialiasing from carrying over to the next page's texts.
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing);
            charts::drawChart(*chart, painter, target);
            painter.restore();
        }
    }
    return painter.end();
}

} // namespace mirelto::reports::print
