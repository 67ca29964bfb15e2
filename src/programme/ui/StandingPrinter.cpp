/*
 * Lays a StandingSheet out on one A4 portrait page and sends it to a preview, a printer or a PDF
 * file. preview sets up a high-resolution printer. It either writes straight to the PDF file set
 * through setPdfInsteadOfPreview or opens a preview dialog that calls print whenever it repaints.
 * print opens a painter and hands paint the page's paintable area moved to the origin. paint draws
 * title, child line, date, both tables and signature top to bottom, shrinking everything when the
 * estimate from heightOf exceeds the area.
 */
#include "StandingPrinter.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include <algorithm>

namespace mirelto::programme {

namespace {

// One file name shared by every preview in the process; empty means the preview dialog is shown.
QString &pdfFile() {
    static QString file;
    return file;
}

// Share of the width per column, left to right.
const QList<qreal> DoseColumns = {0.13, 0.17, 0.2, 0.1, 0.4};
// Each list of shares sums to 1 across five columns, so a table spans the full width; a cell past
// the fifth is not drawn.
const QList<qreal> VaccineColumns = {0.24, 0.28, 0.16, 0.16, 0.16};
const QColor MarkedBack(255, 221, 221);

// 宋体 in points, which the printer scales to its own resolution (the
// windows' fonts are sized in pixels for the screen).
QFont songti(qreal points, bool bold = false) {
    QFont font(QStringLiteral("宋体"));
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// What the page takes from the top, with widths in the painter's units.
struct Metrics {
    QFont title = songti(16, true);
    QFont text = songti(10.5);
    QFont heading = songti(10.5, true);
    QFont cell = songti(9);
    qreal line = 0;
    qreal row = 0;
    qreal titleLine = 0;
    // Heights come from the device's own font metrics, so they are in the painter's units for that
    // printer: a text or table row is 1.6 font heights, the title 2.
    Metrics(QPaintDevice *device) {
        line = QFontMetricsF(text, device).height() * 1.6;
        row = QFontMetricsF(cell, device).height() * 1.6;
        titleLine = QFontMetricsF(title, device).height() * 2;
    }
};

qreal heightOf(const Metrics &m, const StandingSheet &sheet) {
    // The unscaled height is a header row plus the data rows for each table, two text lines, two
    // headings and three more lines, one line more than paint draws. An empty dose list, drawn as
    // one sentence a row high, takes the same height as its header row.
    const qreal tables = (sheet.doses.rows.size() + 1 + sheet.vaccines.rows.size() + 1) * m.row;
    // Title, child, date, two headings, the gaps and the signature line.
    return m.titleLine + 2 * m.line + 2 * m.line + tables + 3 * m.line;
}

qreal drawTable(QPainter &painter, const Metrics &m, qreal top, qreal width,
                const SheetTable &table, const QList<qreal> &shares) {
    const qreal pad = m.row * 0.2;
    // The fill is painted first so that borders and text go over it. Each cell's text is cut with
    // an ellipsis to the cell's width less a padding of a fifth of a row height on each side.
    auto drawRow = [&](qreal y, const QStringList &cells, bool marked, bool header) {
        const QRectF rowRect(0, y, width, m.row);
        if (marked)
            painter.fillRect(rowRect, MarkedBack);
        painter.setFont(header ? m.heading : m.cell);
        const QFontMetricsF fm(painter.font(), painter.device());
        qreal x = 0;
        for (qsizetype i = 0; i < shares.size(); ++i) {
            const QRectF cellRect(x, y, shares.at(i) * width, m.row);
            painter.drawRect(cellRect);
            const QRectF inside = cellRect.adjusted(pad, 0, -pad, 0);
            painter.drawText(inside, Qt::AlignVCenter | Qt::AlignLeft,
                             fm.elidedText(cells.value(i), Qt::ElideRight, inside.width()));
            x += cellRect.width();
        }
    };
    drawRow(top, table.captions, false, true);
    qreal y = top + m.row;
    for (qsizetype r = 0; r < table.rows.size(); ++r, y += m.row)
        drawRow(y, table.rows.at(r), table.marked.value(r), false);
    // Returns the y just below the last row, where the caller carries on.
    return y;
}

} // namespace

// An empty name sends preview back to the dialog.
void StandingPrinter::setPdfInsteadOfPreview(const QString &file) {
    pdfFile() = file;
}

// A4 portrait with 15 mm margins on every side.
void StandingPrinter::setUp(QPrinter &printer) {
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                      QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter));
    printer.setDocName(QStringLiteral("预防接种评估"));
}

void StandingPrinter::preview(const StandingSheet &sheet, QWidget *parent) {
    QPrinter printer(QPrinter::HighResolution);
    setUp(printer);
    if (!pdfFile().isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdfFile());
        // The PDF is written without any dialog, and print's result is not checked.
        print(printer, sheet);
        return;
    }
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("打印预览"));
    // The lambda holds sheet by reference, which stays valid because exec blocks until the dialog
    // closes.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&sheet](QPrinter *on) { print(*on, sheet); });
    dialog.exec();
}

bool StandingPrinter::print(QPrinter &printer, const StandingSheet &sheet) {
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    // A painter on a printer starts at the paint rectangle's top left, so the rectangle is moved
    // to the origin to give paint the area it may fill.
    paint(painter,
          printer.pageLayout()
              .paintRectPixels(printer.resolution())
              .translated(-printer.pageLayout().paintRectPixels(printer.resolution()).topLeft()),
          sheet);
    // Returns false when the painter cannot begin or end on the printer.
    return painter.end();
}

void StandingPrinter::paint(QPainter &painter, const QRectF &area, const StandingSheet &sheet) {
    const Metrics m(painter.device());
    painter.save();
    painter.translate(area.topLeft());
    // One page whatever the history: a longer one is drawn smaller.
    const qreal scale = std::min<qreal>(1.0, area.height() / heightOf(m, sheet));
    painter.scale(scale, scale);
    // Example: an estimate 1.25 times the area's height gives a scale of 0.8, and width becomes
    // the area's width over 0.8, which after scaling fills the area's width exactly.
    const qreal width = area.width() / scale;
    // Pen width 0 draws cosmetic lines one device pixel wide at any scale.
    painter.setPen(QPen(Qt::black, 0));

    qreal y = 0;
    painter.setFont(m.title);
    painter.drawText(QRectF(0, y, width, m.titleLine), Qt::AlignCenter, sheet.title);
    y += m.titleLine;
    painter.setFont(m.text);
    painter.drawText(QRectF(0, y, width, m.line), Qt::AlignVCenter | Qt::AlignLeft, sheet.child);
    y += m.line;
    painter.drawText(QRectF(0, y, width, m.line), Qt::AlignVCenter | Qt::AlignLeft, sheet.asOf);
    y += m.line;

    painter.setFont(m.heading);
    painter.drawText(QRectF(0, y, width, m.line), Qt::AlignBottom | Qt::AlignLeft,
                     QStringLiteral("已接种的规划疫苗"));
    y += m.line;
    // An empty dose list prints one sentence instead of an empty table; the vaccine table is drawn
    // even with no rows, as its header alone.
    if (sheet.doses.rows.isEmpty()) {
        painter.setFont(m.text);
        painter.drawText(QRectF(0, y, width, m.row), Qt::AlignVCenter | Qt::AlignLeft,
                         QStringLiteral("没有接种过规划疫苗。"));
        y += m.row;
    } else {
        y = drawTable(painter, m, y, width, sheet.doses, DoseColumns);
    }

    painter.setFont(m.heading);
    painter.drawText(QRectF(0, y, width, m.line), Qt::AlignBottom | Qt::AlignLeft,
                     QStringLiteral("各疫苗的接种情况"));
    y += m.line;
    y = drawTable(painter, m, y, width, sheet.vaccines, VaccineColumns);

    // One line of gap above the signature.
    y += m.line;
    painter.setFont(m.text);
    painter.drawText(QRectF(0, y, width, m.line), Qt::AlignVCenter | Qt::AlignLeft,
                     sheet.signature);
    painter.restore();
}

} // namespace mirelto::programme
