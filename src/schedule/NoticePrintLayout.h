#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// Where each line of the notice goes on the printed pages. Measuring text is
// left to the caller (the printer's font metrics), so the layout itself needs
// no printer and no widgets.
namespace mirelto::schedule {

struct PrintedLine {
    double y = 0; // top of the line, from the top of the printable area; x is always 0
    QString text;
};

struct NoticePage {
    QList<PrintedLine> lines;
};

// Printable area and line height, in the printer's device units.
struct PageMetrics {
    double width = 0;
    double height = 0;
    double lineHeight = 0;
};

using TextWidth = std::function<double(const QString &)>;

class NoticePrintLayout {
public:
    // The lines of the notice: each ends at a line break (carriage return and
    // line feed, or either alone as an edited box gives them); a break at the
    // very end starts no further line.
    static QStringList lines(const QString &notice);
    // A line wider than the page is broken into pieces that fit, never
    // splitting a character; each piece holds at least one character.
    static QStringList wrap(const QString &line, double width, const TextWidth &widthOf);
    // One printed line per line of the notice (or per piece of a wrapped
    // line), top to bottom; a full page continues on the next.
    static QList<NoticePage> layout(const QString &notice, const PageMetrics &metrics,
                                    const TextWidth &widthOf);
};

} // namespace mirelto::schedule
