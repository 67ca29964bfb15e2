#include "TablePagePainter.h"

#include <QFontDatabase>
#include <QPainter>
#include <QPrinter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace mirelto::cards {

namespace {

constexpr double CellTwips = 102;

// A fixed-pitch face with CJK glyphs, where the machine has one (the first
// comes with fonts-wqy-microhei, a dependency); otherwise whatever the
// system gives for fixed pitch.
QString tableFamily() {
    static const QString family = [] {
        const QStringList installed = QFontDatabase::families();
        for (const QString &candidate :
             {QStringLiteral("WenQuanYi Micro Hei Mono"), QStringLiteral("Noto Sans Mono CJK SC"),
              QStringLiteral("Noto Sans Mono CJK TC")}) {
            if (installed.contains(candidate))
                return candidate;
        }
        return QStringLiteral("monospace");
    }();
    return family;
}

} // namespace

QFont TablePagePainter::tableFont(int points, double dotsPerInch, QPaintDevice *device) {
    QFont font(tableFamily());
    font.setStyleHint(QFont::Monospace);
    font.setPointSizeF(points);
    // Fixed-pitch faces draw a half-width character 0.6 em wide (WenQuanYi
    // Micro Hei Mono: 120 twips at 10 points, against a cell of 102): narrow
    // the face until it takes half an em, and a full-width one at most an em.
    const QFontMetricsF metrics(font, device);
    const double em = points * dotsPerInch / 72.0;
    const double half = metrics.horizontalAdvance(QLatin1Char('0'));
    const double full = metrics.horizontalAdvance(QChar(0x56FD)); // 国
    double stretch = 100;
    if (half > 0)
        stretch = std::min(stretch, 100 * em / 2 / half);
    if (full > 0)
        stretch = std::min(stretch, 100 * em / full);
    if (stretch < 100)
        font.setStretch(std::max(1, static_cast<int>(std::floor(stretch))));
    return font;
}

TablePagePainter::TablePagePainter(QPainter &painter, double dotsPerInch, QPointF sheetOrigin)
    : m_painter(painter), m_dotsPerInch(dotsPerInch), m_scale(dotsPerInch / 1440.0),
      m_origin(sheetOrigin) {}

void TablePagePainter::useSize(int points) {
    if (m_size == points)
        return;
    auto font = m_fonts.find(points);
    if (font == m_fonts.end())
        font = m_fonts.insert(points, tableFont(points, m_dotsPerInch, m_painter.device()));
    m_painter.setFont(*font);
    m_metrics.emplace(*font, m_painter.device());
    m_sizeShaped = &m_shaped[points];
    m_size = points;
}

const TablePagePainter::Shaped &TablePagePainter::shaped(const QString &field) {
    if (const Shaped *known = m_sizeShaped->find(field))
        return *known;
    // Card numbers seldom repeat: the memory stays bounded on a long table.
    if (m_sizeShaped->size() >= 50000)
        m_sizeShaped->clear();
    // The field's blanks are where the text stands, which the alignment
    // places: only what is between them is shaped.
    const QString text = field.trimmed();
    Shaped result;
    result.blank = text.isEmpty();
    if (!result.blank) {
        QTextLayout layout(text, m_painter.font(), m_painter.device());
        layout.beginLayout();
        QTextLine line = layout.createLine();
        layout.endLayout();
        result.runs = layout.glyphRuns();
        result.width = m_metrics->horizontalAdvance(text);
        result.ascent = line.isValid() ? line.ascent() : m_metrics->ascent();
    }
    return m_sizeShaped->insert(field, std::move(result));
}

void TablePagePainter::drawShaped(QPointF baseline, const Shaped &text) {
    const QPointF top = baseline - QPointF(0, text.ascent);
    for (const QGlyphRun &run : text.runs)
        m_painter.drawGlyphRun(top, run);
}

void TablePagePainter::drawText(const PrintOp &op) {
    useSize(op.size);
    if (m_lineWidth != -1) {
        m_painter.setPen(Qt::black);
        m_lineWidth = -1;
    }
    if (op.cells < 0) {
        if (!op.text.isEmpty())
            m_painter.drawText(
                m_origin + QPointF(op.x * m_scale, op.y * m_scale + m_metrics->ascent()), op.text);
        return;
    }
    // A fitted text stands in its field of cells; the field's alignment
    // places it, as blanks do in a fixed-pitch face. Looked up as the layout
    // padded it, so no field is trimmed again once its text is known.
    const Shaped &text = shaped(op.text);
    if (text.blank)
        return;
    QPointF origin = m_origin + QPointF(op.x * m_scale, op.y * m_scale + m_metrics->ascent());
    const double field = op.cells * CellTwips * m_scale;
    if (text.width > field) {
        m_painter.save();
        m_painter.translate(origin);
        m_painter.scale(field / text.width, 1);
        drawShaped(QPointF(), text);
        m_painter.restore();
        return;
    }
    if (op.alignment != 0)
        origin.rx() += op.alignment == 1 ? field - text.width : (field - text.width) / 2;
    drawShaped(origin, text);
}

void TablePagePainter::paint(const PrintPage &page) {
    m_painter.save();
    m_painter.setBrush(Qt::NoBrush);
    m_size = -1;
    m_lineWidth = 0;
    auto at = [this](qint64 x, qint64 y) { return m_origin + QPointF(x * m_scale, y * m_scale); };
    for (const PrintOp &op : page.ops) {
        switch (op.kind) {
        case PrintOp::Kind::Line:
        case PrintOp::Kind::Box: {
            if (m_lineWidth != op.width) {
                QPen pen(Qt::black);
                pen.setWidthF(std::max(op.width * m_scale, 1.0));
                pen.setCapStyle(Qt::SquareCap);
                m_painter.setPen(pen);
                m_lineWidth = op.width;
            }
            if (op.kind == PrintOp::Kind::Line)
                m_painter.drawLine(at(op.x, op.y), at(op.x2, op.y2));
            else
                m_painter.drawRect(QRectF(at(op.x, op.y), at(op.x2, op.y2)));
            break;
        }
        case PrintOp::Kind::Text:
            drawText(op);
            break;
        }
    }
    m_painter.restore();
}

void TablePagePainter::paint(QPainter &painter, const PrintPage &page, double dotsPerInch,
                             QPointF sheetOrigin) {
    TablePagePainter(painter, dotsPerInch, sheetOrigin).paint(page);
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
    TablePagePainter pages(painter, dpi, paper.topLeft() - area.topLeft());
    const qint64 count = layout.pageCount(rowCount);
    for (qint64 p = 1; p <= count; ++p) {
        if (p > 1 && !printer.newPage())
            break;
        pages.paint(layout.page(static_cast<int>(p), rowCount, row, title, today));
    }
    return painter.end();
}

} // namespace mirelto::cards
