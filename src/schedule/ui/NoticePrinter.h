#pragma once

#include "schedule/NoticePrintLayout.h"

#include <QFont>
#include <QString>

class QPainter;
class QPrinter;

namespace mirelto::schedule {

// Prints the parents' notice as it stands in the notice box: 宋体 9 pt, one
// printed line per line of text, from the top left of the printable area;
// long lines wrap and a full page continues on the next.
class NoticePrinter {
public:
    // Sends the notice to the system's default printer as one document. With
    // no printer nothing happens; failures are not reported (the operator
    // sees the printer's own state). Returns whether a document was sent.
    static bool printOnDefaultPrinter(const QString &notice);
    // Test seam: while a file is named, the notice goes there as a PDF
    // instead of to the default printer; an empty name ends it.
    static void setPdfInsteadOfPrinter(const QString &file);
    // Prints on a printer the caller has set up (also a PDF file).
    static bool print(QPrinter &printer, const QString &notice);

    static QFont font();
    // The pages of the notice as they come out of this printer.
    static QList<NoticePage> pagesFor(QPrinter &printer, const QString &notice);
    static void paintPage(QPainter &painter, const NoticePage &page);
};

} // namespace mirelto::schedule
