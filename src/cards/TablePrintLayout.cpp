#include "TablePrintLayout.h"

#include "text/DateForms.h"

#include <QStringBuilder>

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace mirelto::cards {

namespace {

constexpr qint64 ScreenTwipsPerCell = 88;
constexpr qint64 PaperTwipsPerCell = 102;
constexpr qint64 RowHeight = 400;
constexpr qint64 TitleSpace = 800;
constexpr qint64 LeastHeight = 5000;

bool fullWidth(char32_t c) {
    if (c < 0x1100)
        return false; // Latin, Greek, Cyrillic and the like: never wide
    const int width = u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_EAST_ASIAN_WIDTH);
    return width == U_EA_WIDE || width == U_EA_FULLWIDTH;
}

// Calls visit(character, length in UTF-16 units) for each character of text;
// stops when visit returns false.
template <typename Visit> void forEachCharacter(const QString &text, Visit visit) {
    const QChar *data = text.constData();
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size;) {
        char32_t c = data[i].unicode();
        qsizetype length = 1;
        if (data[i].isHighSurrogate() && i + 1 < size && data[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(data[i], data[i + 1]);
            length = 2;
        }
        if (!visit(c, length))
            return;
        i += length;
    }
}

// The text cut at a whole character so that it takes at most cells.
QString cut(const QString &text, int cells, int *used) {
    int width = 0;
    qsizetype end = 0;
    forEachCharacter(text, [&](char32_t c, qsizetype length) {
        const int w = fullWidth(c) ? 2 : 1;
        if (width + w > cells)
            return false;
        width += w;
        end += length;
        return true;
    });
    *used = width;
    return end == text.size() ? text : text.left(end);
}

// Whether every character of text takes one cell, seen without a look-up.
bool halfWidthOnly(const QString &text) {
    for (const QChar c : text) {
        if (c.unicode() >= 0x1100)
            return false;
    }
    return true;
}

QString blanks(int count) {
    return QString(std::max(count, 0), QLatin1Char(' '));
}

// QString::endsWith(QChar) compares through the general string comparison; a
// layout asks it of every field.
bool endsInBlank(const QString &text) {
    return !text.isEmpty() && text.back() == QLatin1Char(' ');
}

// A short text padded into its field in one allocation: the blanks taken
// from a constant run of them rather than made for every cell.
QString padded(int before, const QString &text, int after) {
    static constexpr char Blanks[] =
        "                                                                "
        "                                                                ";
    constexpr int Most = static_cast<int>(sizeof(Blanks)) - 1;
    if (before > Most || after > Most)
        return blanks(before) + text + blanks(after);
    return QLatin1StringView(Blanks, before) % text % QLatin1StringView(Blanks, after);
}

} // namespace

qint64 marginTwips(double millimetres) {
    // Far beyond any sheet, and still safe to round: such a margin leaves no room.
    if (!std::isfinite(millimetres))
        millimetres = 0;
    millimetres = std::clamp(millimetres, -100000.0, 100000.0);
    const double whole = std::nearbyint(millimetres); // the default rounding: halves to even
    return std::llround(whole * 56.7);
}

int cellsOf(const QString &text) {
    int cells = 0;
    forEachCharacter(text, [&cells](char32_t c, qsizetype) {
        cells += fullWidth(c) ? 2 : 1;
        return true;
    });
    return cells;
}

QString fitLeft(const QString &text, int cells) {
    if (cells <= 0)
        return {};
    int used = 0;
    const QString fitted = cut(text, cells, &used);
    return fitted + blanks(cells - used);
}

QString fitRight(const QString &text, int cells) {
    if (cells <= 0)
        return {};
    int used = 0;
    const QString fitted = cut(text, cells, &used);
    return blanks(cells - used) + fitted;
}

QString fitCentred(const QString &text, int cells) {
    if (cells <= 0)
        return {};
    int used = 0;
    const QString fitted = cut(text, cells, &used);
    const int before = (cells - used) / 2;
    return blanks(before) + fitted + blanks(cells - used - before);
}

QString cformat(const QString &text, int cells, int alignment) {
    switch (alignment) {
    case 0: {
        QString fitted = fitLeft(text, cells);
        while (endsInBlank(fitted))
            fitted.chop(1);
        return fitted;
    }
    case 1:
        return fitRight(text, cells);
    default:
        return fitCentred(text, cells);
    }
}

QString fieldText(const QString &text, int cells) {
    if (cells <= 0 || cellsOf(text) <= cells)
        return text;
    const QString mark(cells, QLatin1Char('#'));
    if (const std::optional<QDate> date = text::forms::readDate(text)) {
        const QString shortForm = text::forms::shortDate(*date);
        if (cellsOf(shortForm) <= cells && text::forms::readDate(shortForm) == date)
            return shortForm;
        // "15-1-31": read back as the same date, or not used.
        const QString twoDigitYear = shortForm.mid(shortForm.indexOf(QLatin1Char('-')) - 2);
        if (twoDigitYear.size() < shortForm.size() && cellsOf(twoDigitYear) <= cells &&
            text::forms::readDate(twoDigitYear) == date)
            return twoDigitYear;
        return mark;
    }
    if (text::forms::isNumber(text))
        return mark;
    return text;
}

TablePrintLayout::TablePrintLayout(const QList<PrintColumn> &columns, const PageSettings &settings,
                                   QSize sheet)
    : m_input(columns), m_sheet(sheet), m_top(marginTwips(settings.top)),
      m_bottom(marginTwips(settings.bottom)), m_left(marginTwips(settings.left)),
      m_right(marginTwips(settings.right)) {
    qint64 x = m_left;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const PrintColumn &input = columns.at(i);
        Column column;
        column.alignment = input.alignment;
        if (input.shown) {
            const qint64 cells = std::llround(input.widthTwips) / ScreenTwipsPerCell;
            column.paper = PaperTwipsPerCell * cells;
            column.cells = static_cast<int>(cells - 1);
        }
        column.x = i == 0 ? m_left + 50 : x;
        x += column.paper;
        column.right = x;
        m_tableWidth += column.paper;
        m_columns << column;
    }
    for (const Column &column : std::as_const(m_columns)) {
        if (column.right > m_sheet.width())
            break;
        ++m_onSheet;
        m_drawnWidth += column.paper;
    }
    // Columns of one shape print a text alike.
    QList<std::pair<int, int>> shapes;
    for (Column &column : m_columns) {
        const std::pair<int, int> shape{column.cells, column.alignment};
        column.shape = static_cast<int>(shapes.indexOf(shape));
        if (column.shape < 0) {
            column.shape = static_cast<int>(shapes.size());
            shapes << shape;
        }
    }
    m_printed.resize(static_cast<size_t>(shapes.size()));
}

int TablePrintLayout::columnsLeftOut() const {
    int count = 0;
    for (qsizetype j = m_onSheet; j < m_columns.size(); ++j) {
        if (m_input.at(j).shown)
            ++count;
    }
    return count;
}

QString TablePrintLayout::printed(const QString &text, const Column &column) const {
    // Each half-width character takes one cell: the text's length is its width.
    const qsizetype size = text.size();
    if (size <= column.cells && !endsInBlank(text) && halfWidthOnly(text)) {
        const int room = column.cells - static_cast<int>(size);
        switch (column.alignment) {
        case 0:
            return text;
        case 1:
            return padded(room, text, 0);
        default:
            return padded(room / 2, text, room - room / 2);
        }
    }
    TextTable<QString> &known = m_printed[static_cast<size_t>(column.shape)];
    if (const QString *found = known.find(text))
        return *found;
    // A card number or a name seldom repeats: the memory stays bounded on
    // the largest result.
    if (known.size() >= 50000)
        known.clear();
    return known.insert(text,
                        cformat(fieldText(text, column.cells), column.cells, column.alignment));
}

TablePrintLayout::Room TablePrintLayout::room() const {
    if (m_sheet.height() - m_top - m_bottom <= LeastHeight)
        return Room::TooLow;
    if (m_sheet.width() - m_left - m_right < m_tableWidth)
        return Room::TooNarrow;
    return Room::Enough;
}

qint64 TablePrintLayout::rowsPerPage() const {
    return (m_sheet.height() - m_bottom - m_top) / RowHeight;
}

qint64 TablePrintLayout::pageCount(qint64 rowCount) const {
    const qint64 perPage = rowsPerPage() - 2;
    if (perPage <= 0)
        return 1;
    return (rowCount + 2 + perPage - 1) / perPage;
}

qint64 TablePrintLayout::titleX(const QString &title) const {
    // Half an em a cell at 24 points, as the painter draws it.
    const qint64 width = cellsOf(title) * 240;
    const qint64 x = m_left + m_tableWidth / 2 - 1400;
    if (x >= 0 && x + width <= m_sheet.width())
        return x;
    // Past the sheet's edge (a table wider than the sheet): centred on the
    // printable width instead.
    const qint64 usable = m_sheet.width() - m_left - m_right;
    return std::max<qint64>(0, m_left + (usable - width) / 2);
}

qint64 TablePrintLayout::pageTableTop(int page) const {
    return page == 1 ? m_top + TitleSpace : m_top;
}

qint64 TablePrintLayout::firstCardOn(int page) const {
    // Page 1 holds R0 - 4 cards, every further page R0 - 2.
    if (page <= 1)
        return 0;
    return (rowsPerPage() - 4) + (page - 2) * (rowsPerPage() - 2);
}

qint64 TablePrintLayout::cardsOn(int page, qint64 rowCount) const {
    const qint64 rows = (m_sheet.height() - m_bottom - pageTableTop(page) - RowHeight) / RowHeight;
    const qint64 left = rowCount - firstCardOn(page);
    return std::max<qint64>(0, std::min(rows, left + 1) - 1);
}

PrintPage TablePrintLayout::page(int page, qint64 rowCount, const RowText &row,
                                 const QString &title, QDate today) const {
    PrintPage result;
    const qint64 cards = cardsOn(page, rowCount);
    result.ops.reserve((cards + 1) * (m_columns.size() + 1) + m_columns.size() + 8);
    // Each operation made in its place in the list, not copied into it.
    auto text = [&result](qint64 x, qint64 y, int size, QString value, int cells = -1,
                          int alignment = 0) {
        PrintOp &op = result.ops.emplaceBack();
        op.kind = PrintOp::Kind::Text;
        op.x = x;
        op.y = y;
        op.size = size;
        op.text = std::move(value);
        op.cells = cells;
        op.alignment = alignment;
    };
    auto line = [&result](PrintOp::Kind kind, qint64 x1, qint64 y1, qint64 x2, qint64 y2,
                          int width) {
        PrintOp &op = result.ops.emplaceBack();
        op.kind = kind;
        op.x = x1;
        op.y = y1;
        op.x2 = x2;
        op.y2 = y2;
        op.width = width;
    };

    const qint64 pages = pageCount(rowCount);
    const qint64 y0 = pageTableTop(page);
    if (page == 1 && !title.isEmpty())
        text(titleX(title), m_top + 20, 24, title);
    const qint64 rows = cards + 1;
    // A table wider than the sheet runs past its right edge: the columns not
    // on it whole are not drawn at all, and the table ends where they begin.
    const qsizetype onSheet = m_onSheet;
    const qint64 tableRight = m_left + m_drawnWidth;
    line(PrintOp::Kind::Box, m_left, y0, tableRight, y0 + RowHeight * rows, 20);

    for (qsizetype j = 0; j < onSheet; ++j) {
        const Column &column = m_columns.at(j);
        text(column.x, y0 + 100, 10, fitCentred(m_input.at(j).caption.trimmed(), column.cells),
             column.cells, 2);
    }
    line(PrintOp::Kind::Line, m_left, y0 + RowHeight, tableRight, y0 + RowHeight, 20);

    qint64 y = y0;
    const qint64 first = firstCardOn(page);
    for (qint64 k = 0; k < cards; ++k) {
        y += RowHeight;
        const QStringList fields = row(first + k);
        for (qsizetype j = 0; j < onSheet && j < fields.size(); ++j) {
            if (fields.at(j).isEmpty())
                continue; // a field with no value draws nothing
            const Column &column = m_columns.at(j);
            text(column.x, y + 100, 10, printed(fields.at(j), column), column.cells,
                 column.alignment);
        }
        line(PrintOp::Kind::Line, m_left, y + RowHeight, tableRight, y + RowHeight, 10);
    }

    text(m_left + 1000, y + 500, 10,
         QStringLiteral("打印日期：") + today.toString(QStringLiteral("yyyy-MM-dd")));
    text(m_left + 5000, y + 500, 10,
         QStringLiteral("第： %1 页 / 共： %2 页  ").arg(page).arg(pages));
    // A hidden column puts the rules on either side of it in one place: a
    // rule is drawn once, or it prints twice as heavy as the others.
    qint64 lastRule = std::numeric_limits<qint64>::min();
    for (qsizetype j = 1; j < onSheet; ++j) {
        const qint64 x = m_columns.at(j).x - 30;
        if (x == lastRule || x < 0)
            continue;
        lastRule = x;
        line(PrintOp::Kind::Line, x, y0, x, y0 + RowHeight * rows, 10);
    }
    return result;
}

QString TablePrintLayout::defaultTitle(QDate today) {
    return QStringLiteral("%1年儿童建卡数据库").arg(today.year(), 4, 10, QLatin1Char('0'));
}

} // namespace mirelto::cards
