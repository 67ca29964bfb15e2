#pragma once

#include "cards/TablePrintLayout.h"
#include "cards/TextTable.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QPointF>

#include <optional>

class QPainter;
class QPaintDevice;
class QPrinter;

namespace mirelto::cards {

// Paints laid-out pages of the card table onto any paint device (the
// preview, a printer, a PDF file), scaled from twips to the device.
//
// The layout counts a half-width character as one cell of 102 twips and a
// full-width one as two. The texts are drawn in a fixed-pitch CJK face
// narrowed until a half-width character takes half an em (100 twips at
// 10 points) and a full-width one at most an em, so the cells hold them; a
// text still wider than its field (a character the face draws wider than
// it counts) is squeezed into the field, never drawn across a rule.
class TablePagePainter {
public:
    // dotsPerInch: the device's resolution; sheetOrigin: where the sheet's
    // top left corner is in device coordinates (a printer draws from its
    // printable area).
    TablePagePainter(QPainter &painter, double dotsPerInch, QPointF sheetOrigin = {});

    void paint(const PrintPage &page);

    static void paint(QPainter &painter, const PrintPage &page, double dotsPerInch,
                      QPointF sheetOrigin = {});
    // Every page of a layout onto a printer set up for it; false when the
    // printer could not be started.
    static bool print(QPrinter &printer, const TablePrintLayout &layout, qint64 rowCount,
                      const TablePrintLayout::RowText &row, const QString &title, QDate today);

    // The face of the table's texts at a size, narrowed for the cells, as
    // drawn on device at dotsPerInch.
    static QFont tableFont(int points, double dotsPerInch, QPaintDevice *device);

private:
    void useSize(int points);
    void drawText(const PrintOp &op);
    // A text at the current size, shaped once per distinct text and size: a
    // table repeats its dates and names thousands of times, and drawing
    // shaped glyphs skips the shaping that drawing a string does every time.
    struct Shaped {
        bool blank = false; // nothing but blanks: nothing drawn
        QList<QGlyphRun> runs;
        double width = 0;  // the advance, as the face's metrics give it
        double ascent = 0; // from the line's top to its baseline
    };
    const Shaped &shaped(const QString &field);
    void drawShaped(QPointF baseline, const Shaped &text);

    QPainter &m_painter;
    double m_dotsPerInch;
    double m_scale;
    QPointF m_origin;
    // Fonts and pens are set only when they change: a page holds thousands
    // of texts and lines. m_lineWidth -1 stands for the text pen.
    int m_size = -1;
    std::optional<QFontMetricsF> m_metrics;
    int m_lineWidth = 0;
    QHash<int, QFont> m_fonts;
    QHash<int, TextTable<Shaped>> m_shaped; // by size, then text
    TextTable<Shaped> *m_sizeShaped = nullptr;
};

} // namespace mirelto::cards
