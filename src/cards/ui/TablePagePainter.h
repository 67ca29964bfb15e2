#pragma once

#include "cards/TablePrintLayout.h"

#include <QPointF>

class QPainter;
class QPrinter;

namespace mirelto::cards {

// Paints laid-out pages of the card table onto any paint device (the
// preview, a printer, a PDF file), scaled from twips to the device.
class TablePagePainter {
public:
    // dotsPerInch: the device's resolution; sheetOrigin: where the sheet's
    // top left corner is in device coordinates (a printer draws from its
    // printable area).
    static void paint(QPainter &painter, const PrintPage &page, double dotsPerInch,
                      QPointF sheetOrigin = {});
    // Every page of a layout onto a printer set up for it; false when the
    // printer could not be started.
    static bool print(QPrinter &printer, const TablePrintLayout &layout, qint64 rowCount,
                      const TablePrintLayout::RowText &row, const QString &title, QDate today);
};

} // namespace mirelto::cards
