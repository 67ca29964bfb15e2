/*
 * Lays out a report document as pages of text and line operations in twips, plus chart rectangles,
 * on a sheet of any size. Builder keeps a running y position and opens a new page whenever the
 * next block would pass the bottom limit. That limit keeps room for the page number. Tables are
 * measured once per part, redrawn with their header on each new page, and closed with vertical
 * rules on every page they cover. Page numbers are added only at the end, once the page count is
 * known.
 */
#include "ReportPages.h"

#include <algorithm>

namespace mirelto::reports {

namespace {

using cards::PrintOp;

// About 56.7 twips to the millimetre, so 15 mm comes to about 850.
constexpr qint64 Margin = 850;      // 15 mm
constexpr qint64 CellTwips = 102;   // one half-width character of the page painter
constexpr qint64 RowTwips = 300;    // a table row of 9-point text
constexpr qint64 ChartTwips = 5400; // about 9.5 cm
constexpr qint64 FootTwips = 400;   // the page number's line
constexpr int TableSize = 9;

// A free text's width at a size: a half-width character is half an em.
qint64 textWidth(const QString &text, int size) {
    // One em is size points, or size × 20 twips, and half of it is size × 10. Four cells at 9
    // points are therefore 360 twips wide.
    return static_cast<qint64>(cards::cellsOf(text)) * size * 10;
}

PrintOp textOp(qint64 x, qint64 y, int size, const QString &text) {
    PrintOp op;
    op.kind = PrintOp::Kind::Text;
    op.x = x;
    op.y = y;
    op.size = size;
    op.text = text;
    return op;
}

PrintOp lineOp(qint64 x, qint64 y, qint64 x2, qint64 y2, int width = 10) {
    PrintOp op;
    op.kind = PrintOp::Kind::Line;
    op.x = x;
    op.y = y;
    op.x2 = x2;
    op.y2 = y2;
    op.width = width;
    return op;
}

class Builder {
public:
    // m_bottom keeps FootTwips free above the lower margin for the page number.
    Builder(const ReportDocument &document, QSize sheet)
        : m_document(document), m_sheet(sheet), m_right(sheet.width() - Margin),
          m_bottom(sheet.height() - Margin - FootTwips) {}

    QList<ReportPage> build() {
        newPage();
        const QString title = reportTitle(m_document);
        centred(title, 16);
        m_y += 520;
        if (!m_document.period.isEmpty()) {
            centred(m_document.period, 10);
            m_y += 400;
        }
        for (int i = 0; i < m_document.parts.size(); ++i)
            part(i);
        // The signature goes on a new page when fewer than 700 twips are left.
        if (m_y + 700 > m_bottom)
            newPage();
        m_y += 300;
        current().page.ops << textOp(Margin, m_y, 10, signatureLine());
        const int count = static_cast<int>(m_pages.size());
        // Runs after every part is laid out, because each number needs the final page count.
        for (int p = 0; p < count; ++p) {
            const QString number = pageNumberText(p + 1, count);
            m_pages[p].page.ops << textOp((m_sheet.width() - textWidth(number, 9)) / 2,
                                          m_sheet.height() - Margin - 250, 9, number);
        }
        return m_pages;
    }

private:
    ReportPage &current() { return m_pages.last(); }

    void newPage() {
        m_pages << ReportPage{};
        m_y = Margin;
    }

    void centred(const QString &text, int size) {
        const qint64 width = textWidth(text, size);
        // Text wider than the sheet starts at the margin instead of off the left edge.
        current().page.ops << textOp(std::max(Margin, (m_sheet.width() - width) / 2), m_y, size,
                                     text);
    }

    // Each column as wide as its widest text and a blank each side, all of
    // them narrowed alike when the table is wider than the sheet.
    QList<int> columnCells(const ReportPart &part) const {
        QList<int> cells;
        for (int j = 0; j < part.columns.size(); ++j) {
            int widest = cards::cellsOf(part.columns.at(j).caption);
            for (const QStringList &row : part.rows)
                widest = std::max(widest, cards::cellsOf(row.value(j)));
            cells << widest + 2;
        }
        qint64 total = 0;
        for (const int c : cells)
            total += c;
        // With A4 this is (11906 − 1700) / 102 = 100 cells. A table of 120 cells is then scaled to
        // 100/120, so a column of 30 becomes 25, and no column falls below 3.
        const qint64 room = (m_right - Margin) / CellTwips;
        if (total > room)
            for (int &c : cells)
                c = std::max(3, static_cast<int>(c * room / total));
        return cells;
    }

    void row(const QStringList &texts, const QList<int> &cells, const ReportPart &part,
             bool header) {
        qint64 x = Margin;
        for (int j = 0; j < cells.size(); ++j) {
            // The text starts one cell in, and op.cells leaves out the blank on each side.
            PrintOp op = textOp(x + CellTwips, m_y + 60, TableSize, texts.value(j));
            op.cells = cells.at(j) - 2;
            const bool number = part.columns.at(j).kind == doses::sheet::Kind::Number;
            // The header row gets alignment 2, number columns 1 and the rest 0.
            op.alignment = header ? 2 : (number ? 1 : 0);
            current().page.ops << op;
            x += cells.at(j) * CellTwips;
        }
        m_y += RowTwips;
        // A rule under each row; its right end is the table's right edge.
        current().page.ops << lineOp(Margin, m_y, x, m_y);
    }

    // The table's outline and column rules, from its top on this page.
    void closeTable(qint64 top, const QList<int> &cells) {
        qint64 x = Margin;
        // The left edge, then one rule at the right end of each column.
        current().page.ops << lineOp(x, top, x, m_y);
        for (const int c : cells) {
            x += c * CellTwips;
            current().page.ops << lineOp(x, top, x, m_y);
        }
    }

    void startTable(const ReportPart &part, const QList<int> &cells, qint64 *top) {
        *top = m_y;
        qint64 width = 0;
        for (const int c : cells)
            width += c * CellTwips;
        current().page.ops << lineOp(Margin, m_y, Margin + width, m_y);
        QStringList captions;
        for (const doses::sheet::Column &column : part.columns)
            captions << column.caption;
        row(captions, cells, part, true);
    }

    void part(int index) {
        const ReportPart &part = m_document.parts.at(index);
        // A heading stays with its header and first row.
        if (m_y + 400 + 2 * RowTwips > m_bottom)
            newPage();
        current().page.ops << textOp(Margin, m_y, 12, part.heading);
        m_y += 400;
        const QList<int> cells = columnCells(part);
        qint64 top = 0;
        startTable(part, cells, &top);
        for (const QStringList &texts : part.rows) {
            // Before a row would cross the bottom, the table is closed on this page and its header
            // is repeated on the next.
            if (m_y + RowTwips > m_bottom) {
                closeTable(top, cells);
                newPage();
                startTable(part, cells, &top);
            }
            row(texts, cells, part, false);
        }
        closeTable(top, cells);
        m_y += 300;
        if (part.chart) {
            if (m_y + ChartTwips > m_bottom)
                newPage();
            // The place is recorded on the page the chart lands on, with the part's index, so the
            // window can draw that part's chart into it.
            current().charts << ChartPlace{index, Margin, m_y, m_right, m_y + ChartTwips};
            m_y += ChartTwips + 300;
        }
    }

    const ReportDocument &m_document;
    QSize m_sheet;
    qint64 m_right;
    qint64 m_bottom;
    qint64 m_y = Margin;
    QList<ReportPage> m_pages;
};

} // namespace

QSize a4Sheet() {
    // 210 × 297 mm at 56.7 twips to the millimetre.
    return {11906, 16838};
}

QString reportTitle(const ReportDocument &document) {
    if (document.clinic.isEmpty())
        return document.title;
    // Two spaces separate the clinic's name from the title.
    return document.clinic + QStringLiteral("  ") + document.title;
}

QString signatureLine() {
    return QStringLiteral("制表人：__________    审核人：__________    日期：______年____月____日");
}

QString pageNumberText(int page, int count) {
    return QStringLiteral("第 %1 页，共 %2 页").arg(page).arg(count);
}

QList<ReportPage> layoutReport(const ReportDocument &document, QSize sheet) {
    // Each call uses a new Builder, so no layout state carries over between calls.
    return Builder(document, sheet).build();
}

} // namespace mirelto::reports
