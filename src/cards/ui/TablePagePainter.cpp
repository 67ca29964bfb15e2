#include "TablePagePainter.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>

#include <optional>

namespace mirelto::cards {

namespace {

QFont tableFont(int points) {
    QFont font(QStringLiteral("宋体"));
    font.setPointSizeF(points);
    return font;
}

} // namespace

void TablePagePainter::paint(QPainter &painter, const PrintPage &page, double dotsPerInch,
                             QPointF sheetOrigin) {
    const double scale = dotsPerInch / 1440.0;
    auto at = [&](qint64 x, qint64 y) { return sheetOrigin + QPointF(x * scale, y * scale); };
    painter.save();
    painter.setBrush(Qt::NoBrush);
    // Fonts and pens are set only when they change: a page holds thousands
    // of texts and lines. lineWidth -1 stands for the text pen.
    int fontSize = -1;
    std::optional<QFontMetricsF> metrics;
    int lineWidth = 0;
    for (const PrintOp &op : page.ops) {
        switch (op.kind) {
        case PrintOp::Kind::Line:
        case PrintOp::Kind::Box: {
            if (lineWidth != op.width) {
                QPen pen(Qt::black);
                pen.setWidthF(std::max(op.width * scale, 1.0));
                pen.setCapStyle(Qt::SquareCap);
                painter.setPen(pen);
                lineWidth = op.width;
            }
            if (op.kind == PrintOp::Kind::Line)
                painter.drawLine(at(op.x, op.y), at(op.x2, op.y2));
            else
                painter.drawRect(QRectF(at(op.x, op.y), at(op.x2, op.y2)));
            break;
        }
        case PrintOp::Kind::Text: {
            if (fontSize != op.size) {
                // Sizes are points: the font scales with the device's resolution.
                const QFont font = tableFont(op.size);
                painter.setFont(font);
                metrics.emplace(font, painter.device());
                fontSize = op.size;
            }
            if (lineWidth != -1) {
                painter.setPen(Qt::black);
                lineWidth = -1;
            }
            const QString shown = op.cells < 0 ? op.text : op.text.trimmed();
            if (shown.isEmpty())
                break;
            QPointF origin = at(op.x, op.y) + QPointF(0, metrics->ascent());
            // A fitted text stands in its field of cells; the field's
            // alignment places it, as blanks do in a fixed-pitch face.
            if (op.cells >= 0 && op.alignment != 0) {
                const double room = op.cells * 102 * scale - metrics->horizontalAdvance(shown);
                origin.rx() += std::max(0.0, op.alignment == 1 ? room : room / 2);
            }
            painter.drawText(origin, shown);
            break;
        }
        }
    }
    painter.restore();
}

bool TablePagePainter::print(QPrinter &printer, const TablePrintLayout &layout, qint64 rowCount,
                             const TablePrintLayout::RowText &row, const QString &title,
                             QDate today) {
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    // The layout measures from the sheet's corner; the printer draws from
    // its printable area.
    const double dpi = printer.resolution();
    const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
    const QRectF area = printer.pageRect(QPrinter::DevicePixel);
    const QPointF origin = paper.topLeft() - area.topLeft();
    const qint64 pages = layout.pageCount(rowCount);
    for (qint64 p = 1; p <= pages; ++p) {
        if (p > 1 && !printer.newPage())
            break;
        paint(painter, layout.page(static_cast<int>(p), rowCount, row, title, today), dpi, origin);
    }
    return painter.end();
}

} // namespace mirelto::cards
