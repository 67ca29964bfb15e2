#pragma once

#include "programme/StandingSheet.h"

#include <QString>

class QPainter;
class QPrinter;
class QRectF;
class QWidget;

namespace mirelto::programme {

// The child's standing on one A4 page: title, the child, the assessment
// date, the two tables and the line to sign. A long history is drawn smaller
// rather than run onto a second page, since the page goes with the child.
class StandingPrinter {
public:
    // The program's print preview, from which the operator prints or saves a PDF.
    static void preview(const StandingSheet &sheet, QWidget *parent);
    // Test seam: while a file is named, preview() prints to it as a PDF
    // instead of showing the preview; an empty name ends it.
    static void setPdfInsteadOfPreview(const QString &file);

    // A4 upright, 15 mm margins.
    static void setUp(QPrinter &printer);
    // Prints on a printer the caller has set up (also a PDF file).
    static bool print(QPrinter &printer, const StandingSheet &sheet);
    // Draws the page into area (the painter's printable rectangle).
    static void paint(QPainter &painter, const QRectF &area, const StandingSheet &sheet);
};

} // namespace mirelto::programme
