// The page settings' paper list against its own labels and against the
// toolkit's page sizes: the rules keep the list themselves (they link no
// Gui), and this test keeps the two from drifting apart. Each entry's code is
// the printer's paper number, which QPageSize knows too.
#include "cards/PaperSizes.h"

#include <QMap>
#include <QPageSize>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>

using namespace mirelto::cards;

namespace {

// To a tenth of a millimetre against a label; within a millimetre against the
// toolkit, whose sheets are sometimes defined in the other unit (its quarto is
// 8.5 x 10.83 inches, the label's 215 x 275 mm).
bool sameSheet(const QSizeF &a, const QSizeF &b, double within = 0.1) {
    return std::abs(a.width() - b.width()) < within && std::abs(a.height() - b.height()) < within;
}

QSizeF toolkitSheet(QPageSize::PageSizeId id) {
    return QPageSize::definitionUnits(id) == QPageSize::Inch
               ? QPageSize::definitionSize(id) * 25.4
               : QPageSize::size(id, QPageSize::Millimeter);
}

std::string shown(const QSizeF &size) {
    return std::to_string(size.width()) + " x " + std::to_string(size.height()) + " mm";
}

// "8 1/2" -> 8.5, "3 7/8" -> 3.875, "297" -> 297.
double mixedNumber(const QString &text) {
    double value = 0;
    for (const QString &part : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const qsizetype slash = part.indexOf(QLatin1Char('/'));
        value += slash < 0 ? part.toDouble()
                           : part.left(slash).toDouble() / part.mid(slash + 1).toDouble();
    }
    return value;
}

// The size an entry's label gives, in millimetres; empty when it gives none.
QSizeF labelSize(const QString &entry) {
    static const QRegularExpression size(
        QStringLiteral("(\\d+(?: \\d+/\\d+)?) x (\\d+(?: \\d+/\\d+)?) (英寸|毫米)$"));
    const QRegularExpressionMatch match = size.match(entry);
    if (!match.hasMatch())
        return {};
    const double unit = match.captured(3) == QStringLiteral("英寸") ? 25.4 : 1.0;
    return {mixedNumber(match.captured(1)) * unit, mixedNumber(match.captured(2)) * unit};
}

// The papers whose number the toolkit reads otherwise: either the sheet
// follows its label and the toolkit's sheet of that number differs (or it has
// none: Custom), or the label gives no size and the sheet is another of the
// toolkit's. Every other entry is the toolkit's sheet of its number.
struct Difference {
    QPageSize::PageSizeId sheet; // the toolkit's sheet ours is; Custom: the label's
    const char *why;
};
const QMap<int, Difference> &differences() {
    static const QMap<int, Difference> papers = {
        {7, {QPageSize::Custom, "the label reads 7 1/2 in wide; the toolkit's executive is 7 1/4"}},
        {12,
         {QPageSize::Custom, "the label's B4 is 250 x 354 mm; the toolkit's is JIS B4, 257 x 364"}},
        {14, {QPageSize::Custom, "the toolkit has no sheet for the folio's number"}},
        {22,
         {QPageSize::Custom, "the label reads 4 1/2 in wide; the toolkit's #12 envelope is 4 3/4"}},
        // The printer's C, D and E sheets are the ANSI ones; the toolkit
        // reads these numbers as the architectural sheets.
        {24, {QPageSize::AnsiC, "ANSI C, 17 x 22 in"}},
        {25, {QPageSize::AnsiD, "ANSI D, 22 x 34 in"}},
        {26, {QPageSize::AnsiE, "ANSI E, 34 x 44 in"}},
    };
    return papers;
}

} // namespace

TEST(PaperSizes, EverySheetIsTheSizeItsLabelGives) {
    ASSERT_EQ(paper::entries().size(), 41);
    int labelled = 0;
    for (const QString &entry : paper::entries()) {
        const QSizeF label = labelSize(entry);
        if (label.isEmpty())
            continue;
        ++labelled;
        EXPECT_TRUE(sameSheet(paper::millimetres(paper::codeOf(entry)), label))
            << entry.toStdString() << ": the sheet is "
            << shown(paper::millimetres(paper::codeOf(entry)));
    }
    // All but the three engineering sheets name their size.
    EXPECT_EQ(labelled, 38);
}

TEST(PaperSizes, EverySheetIsTheToolkitsSheetOfItsPaperNumber) {
    for (const QString &entry : paper::entries()) {
        const int code = paper::codeOf(entry);
        if (differences().contains(code))
            continue;
        const QPageSize::PageSizeId id = QPageSize::id(code);
        if (id == QPageSize::Custom) {
            ADD_FAILURE() << entry.toStdString() << ": the toolkit knows no paper number " << code;
            continue;
        }
        EXPECT_TRUE(sameSheet(paper::millimetres(code), toolkitSheet(id), 1.0))
            << entry.toStdString() << ": ours " << shown(paper::millimetres(code))
            << ", the toolkit's " << QPageSize::name(id).toStdString() << " "
            << shown(toolkitSheet(id));
    }
}

TEST(PaperSizes, ThePapersTheToolkitReadsOtherwiseAreAsNoted) {
    // A difference that went away (a newer toolkit, a mended entry) fails
    // here: the paper then leaves the list, and the check above covers it.
    for (auto it = differences().cbegin(); it != differences().cend(); ++it) {
        SCOPED_TRACE(std::to_string(it.key()) + ": " + it.value().why);
        const QSizeF ours = paper::millimetres(it.key());
        if (it.value().sheet != QPageSize::Custom) {
            EXPECT_TRUE(sameSheet(ours, toolkitSheet(it.value().sheet), 1.0)) << shown(ours);
            EXPECT_NE(QPageSize::id(it.key()), it.value().sheet);
            continue;
        }
        const QPageSize::PageSizeId id = QPageSize::id(it.key());
        if (id != QPageSize::Custom) {
            EXPECT_FALSE(sameSheet(ours, toolkitSheet(id), 1.0)) << shown(ours);
        }
    }
}

TEST(PaperSizes, TheSheetInTwipsIsTheSheetInPointsTimesTwenty) {
    // Twips are twentieths of a point; the printed layout is made in them.
    for (const int code : {1, 8, 9, 11, 13, 20, 27, 39}) {
        SCOPED_TRACE(code);
        const QSize points = QPageSize::sizePoints(QPageSize::id(code));
        const QSize portrait = paper::sheetTwips(code, 1);
        EXPECT_LE(std::abs(portrait.width() - points.width() * 20), 20);
        EXPECT_LE(std::abs(portrait.height() - points.height() * 20), 20);
        EXPECT_EQ(paper::sheetTwips(code, 2), portrait.transposed());
    }
}
