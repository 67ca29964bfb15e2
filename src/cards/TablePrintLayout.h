#pragma once

#include "TextTable.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// The printed card table laid out as plain data, in twips from the top left
// corner of the sheet: what text and which lines go where on every page. No
// printer and no widgets are needed, so the layout can be checked number by
// number; a painter turns a page into ink.
namespace mirelto::cards {

// One grid column as the operator sees it.
struct PrintColumn {
    bool shown = true;
    double widthTwips = 0; // on-screen width
    int alignment = 0;     // 0 left, 1 right, anything else centred
    QString caption;
};

// The six page settings: paper code 1-41, orientation 1 portrait or 2
// landscape, margins in millimetres.
struct PageSettings {
    int paperCode = 9;
    int orientation = 1;
    double top = 0;
    double bottom = 0;
    double left = 0;
    double right = 0;
};

struct PrintOp {
    enum class Kind { Text, Line, Box };
    Kind kind = Kind::Text;
    // Text: top left corner (x, y). Line and box: from (x, y) to (x2, y2).
    qint64 x = 0;
    qint64 y = 0;
    qint64 x2 = 0;
    qint64 y2 = 0;
    int size = 10;  // text size in points
    int width = 10; // line width in twips
    QString text;   // a fitted text keeps its padding
    // A text set into a field: its cells and alignment (cells < 0: free text).
    int cells = -1;
    int alignment = 0;
};

struct PrintPage {
    QList<PrintOp> ops;
};

// Millimetres to twips: to the nearest whole millimetre (halves to the even
// one), then 56.7 twips to the millimetre, to the nearest twip.
qint64 marginTwips(double millimetres);

// Character cells of a text: a full-width character (East Asian Width W or F)
// takes two.
int cellsOf(const QString &text);
// The fit operations: the text set into a field of that many cells, flush
// left, flush right or centred, padded with blanks; a text longer than the
// field is cut at a whole character; a field of 0 or fewer cells gives "".
QString fitLeft(const QString &text, int cells);
QString fitRight(const QString &text, int cells);
QString fitCentred(const QString &text, int cells);
// A cell's text by the column's alignment (left-fitted text loses its
// trailing blanks).
QString cformat(const QString &text, int cells, int alignment);
// What a field's value prints as in a field of that many cells, before it is
// fitted: a value that fits as it is. A date that does not fit takes the
// program's short form, then the same with a two-digit year where that still
// reads as the same date; a date or a number that does not fit even so fills
// its field with '#', since a cut one would read as another value. Any other
// text is left to be cut at a whole character.
QString fieldText(const QString &text, int cells);

class TablePrintLayout {
public:
    struct Column {
        qint64 x = 0;     // text start
        qint64 paper = 0; // paper width
        int cells = 0;
        int alignment = 0;
        qint64 right = 0; // where its paper ends
        int shape = 0;    // columns of the same cells and alignment share one
    };
    enum class Room { Enough, TooLow, TooNarrow };

    // sheet: the paper in twips, orientation applied.
    TablePrintLayout(const QList<PrintColumn> &columns, const PageSettings &settings, QSize sheet);

    // Whether the table fits: too low ends the job, too narrow asks.
    Room room() const;
    // The columns that lie on the sheet whole, from the first; the shown
    // columns past them are left out of the printout (a column cut by the
    // sheet's edge would print values that read as others).
    qsizetype columnsOnSheet() const { return m_onSheet; }
    int columnsLeftOut() const;
    qint64 tableWidth() const { return m_tableWidth; }
    const QList<Column> &columns() const { return m_columns; }
    qint64 top() const { return m_top; }
    qint64 bottom() const { return m_bottom; }
    qint64 left() const { return m_left; }
    qint64 right() const { return m_right; }

    // Rows of 400 twips on a full page, and the pages that rowCount cards take.
    qint64 rowsPerPage() const;
    qint64 pageCount(qint64 rowCount) const;
    // The cards on a page (1-based): the first card's index and how many.
    qint64 firstCardOn(int page) const;
    qint64 cardsOn(int page, qint64 rowCount) const;

    // The drawing of one page. row(i) gives card i's fields as text.
    using RowText = std::function<QStringList(qint64)>;
    PrintPage page(int page, qint64 rowCount, const RowText &row, const QString &title,
                   QDate today) const;

    static QString defaultTitle(QDate today);

    // Where the title starts: left + T / 2 - 1400 when the title lies on the
    // sheet there, otherwise centred on the printable width.
    qint64 titleX(const QString &title) const;

private:
    qint64 pageTableTop(int page) const;
    // A field's text as printed. A short half-width text that fits is set
    // at once; any other is fitted once for each distinct text of a column
    // shape and looked up after that (a table repeats its dates).
    QString printed(const QString &text, const Column &column) const;

    QList<PrintColumn> m_input;
    QList<Column> m_columns;
    QSize m_sheet;
    qint64 m_tableWidth = 0;
    qint64 m_top = 0;
    qint64 m_bottom = 0;
    qint64 m_left = 0;
    qint64 m_right = 0;
    qsizetype m_onSheet = 0;
    qint64 m_drawnWidth = 0;                                // the paper of the columns on the sheet
    mutable std::vector<TextTable<QString>> m_printed;      // by column shape
};

} // namespace mirelto::cards
