// The printed card table's layout, number by number: column geometry, room
// checks, rows and pages, margins, the fit operations, the paper list and
// what each page draws.
#include "cards/TablePrintLayout.h"
#include "cards/PaperSizes.h"
#include "text/DateForms.h"

#include <gtest/gtest.h>

using namespace mirelto::cards;

namespace {

PrintColumn shown(double width, int alignment = 0, const char *caption = "列") {
    return {true, width, alignment, QString::fromUtf8(caption)};
}

// A sheet whose usable height holds exactly rows rows of 400 twips (plus a
// little less than one more), with no margins.
QSize sheetWithRows(int rows, int width = 20000) {
    return {width, rows * 400 + 399};
}

QStringList texts(const PrintPage &page) {
    QStringList result;
    for (const PrintOp &op : page.ops) {
        if (op.kind == PrintOp::Kind::Text)
            result << op.text;
    }
    return result;
}

const PrintOp *textOp(const PrintPage &page, const QString &text) {
    for (const PrintOp &op : page.ops) {
        if (op.kind == PrintOp::Kind::Text && op.text == text)
            return &op;
    }
    return nullptr;
}

QList<qint64> verticalRules(const PrintPage &page) {
    QList<qint64> xs;
    for (const PrintOp &op : page.ops) {
        if (op.kind == PrintOp::Kind::Line && op.x == op.x2)
            xs << op.x;
    }
    return xs;
}

} // namespace

TEST(TablePrintLayout, ColumnGeometry) {
    PageSettings settings;
    settings.left = 10; // 567 twips
    const TablePrintLayout layout(
        {shown(850), shown(87), {false, 850, 0, QStringLiteral("隐藏")}, shown(849.6, 1)}, settings,
        {20000, 20000});
    const auto &columns = layout.columns();
    ASSERT_EQ(columns.size(), 4);
    EXPECT_EQ(layout.left(), 567);
    // 850 twips on screen: 9 cells, 918 twips on paper, 8 cells of text.
    EXPECT_EQ(columns[0].paper, 918);
    EXPECT_EQ(columns[0].cells, 8);
    EXPECT_EQ(columns[0].x, 567 + 50);
    // Narrower than one cell: no width and a cell count of -1.
    EXPECT_EQ(columns[1].paper, 0);
    EXPECT_EQ(columns[1].cells, -1);
    EXPECT_EQ(columns[1].x, 567 + 918);
    // Hidden: no width, no cells, and the next column starts at the same place.
    EXPECT_EQ(columns[2].paper, 0);
    EXPECT_EQ(columns[2].cells, 0);
    EXPECT_EQ(columns[2].x, 567 + 918);
    EXPECT_EQ(columns[3].x, 567 + 918);
    EXPECT_EQ(columns[3].paper, 918); // 849.6 is taken to 850 first
    EXPECT_EQ(columns[3].alignment, 1);
    EXPECT_EQ(layout.tableWidth(), 918 * 2);
}

TEST(TablePrintLayout, WideTablesNeedNoSixteenBitLimit) {
    QList<PrintColumn> columns(50, shown(850));
    const TablePrintLayout layout(columns, {}, {60000, 20000});
    EXPECT_EQ(layout.tableWidth(), 50 * 918);
    EXPECT_EQ(layout.columns().last().x, 49 * 918);
    EXPECT_EQ(layout.room(), TablePrintLayout::Room::Enough);
}

TEST(TablePrintLayout, RoomChecks) {
    PageSettings settings;
    settings.top = 10;    // 567
    settings.bottom = 20; // 1134
    settings.left = 5;    // 284 (283.5 to the nearest twip)
    settings.right = 5;
    // Usable height exactly 5000: too low.
    EXPECT_EQ(TablePrintLayout({shown(850)}, settings, {12000, 5000 + 567 + 1134}).room(),
              TablePrintLayout::Room::TooLow);
    EXPECT_EQ(TablePrintLayout({shown(850)}, settings, {12000, 5001 + 567 + 1134}).room(),
              TablePrintLayout::Room::Enough);
    // A table exactly as wide as the usable width fits; one twip less asks.
    const int tableWidth = 918 * 3;
    const QList<PrintColumn> three(3, shown(850));
    EXPECT_EQ(TablePrintLayout(three, settings, {tableWidth + 568, 9000}).room(),
              TablePrintLayout::Room::Enough);
    EXPECT_EQ(TablePrintLayout(three, settings, {tableWidth + 567, 9000}).room(),
              TablePrintLayout::Room::TooNarrow);
}

TEST(TablePrintLayout, MarginsRoundHalvesToEven) {
    EXPECT_EQ(marginTwips(12.5), 680);
    EXPECT_EQ(marginTwips(13.5), 794);
    EXPECT_EQ(marginTwips(12.4), 680);
    EXPECT_EQ(marginTwips(0), 0);
    EXPECT_EQ(marginTwips(25), 1418); // 1417.5 to the nearest twip
}

TEST(TablePrintLayout, RowsAndPages) {
    const TablePrintLayout layout({shown(850)}, {}, sheetWithRows(36));
    EXPECT_EQ(layout.rowsPerPage(), 36);
    EXPECT_EQ(layout.pageCount(100), 3);
    EXPECT_EQ(layout.cardsOn(1, 100), 32);
    EXPECT_EQ(layout.cardsOn(2, 100), 34);
    EXPECT_EQ(layout.cardsOn(3, 100), 34); // the last page full
    EXPECT_EQ(layout.firstCardOn(3), 66);
    EXPECT_EQ(layout.pageCount(32), 1);
    EXPECT_EQ(layout.pageCount(33), 2);
    EXPECT_EQ(layout.cardsOn(2, 33), 1);
    // No cards: one page with the header row only.
    EXPECT_EQ(layout.pageCount(0), 1);
    EXPECT_EQ(layout.cardsOn(1, 0), 0);
}

TEST(TablePrintLayout, PageDrawing) {
    PageSettings settings;
    settings.top = 10;  // 567
    settings.left = 10; // 567
    const QSize sheet(20000, 567 + 36 * 400 + 100);
    const TablePrintLayout layout(
        {shown(850, 0, " 编号 "), {false, 850, 0, QStringLiteral("父名")}, shown(850, 1, "姓名")},
        settings, sheet);
    const auto row = [](qint64 i) {
        return QStringList{QString::number(i + 1), QStringLiteral("张三"),
                           i == 0 ? QString() : QStringLiteral("李四")};
    };
    const QDate today(2005, 3, 7);
    const PrintPage first = layout.page(1, 100, row, QStringLiteral("2005年儿童建卡数据库"), today);

    const PrintOp *title = textOp(first, QStringLiteral("2005年儿童建卡数据库"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->x, 567 + (918 * 2) / 2 - 1400);
    EXPECT_EQ(title->y, 567 + 20);
    EXPECT_EQ(title->size, 24);

    // The frame from the table top 800 below the top margin, one header row and 32 cards.
    const PrintOp &box = first.ops.at(1);
    EXPECT_EQ(box.kind, PrintOp::Kind::Box);
    EXPECT_EQ(box.x, 567);
    EXPECT_EQ(box.y, 567 + 800);
    EXPECT_EQ(box.x2, 567 + 918 * 2);
    EXPECT_EQ(box.y2, 567 + 800 + 400 * 33);
    EXPECT_EQ(box.width, 20);

    // Header captions centred and trimmed; a hidden column shows nothing.
    const PrintOp *caption = textOp(first, QStringLiteral("  编号  "));
    ASSERT_TRUE(caption);
    EXPECT_EQ(caption->x, 567 + 50);
    EXPECT_EQ(caption->y, 567 + 800 + 100);
    EXPECT_FALSE(textOp(first, QStringLiteral("张三")));

    // Card 1: number flush left without trailing blanks; its empty name draws nothing.
    const PrintOp *number = textOp(first, QStringLiteral("1"));
    ASSERT_TRUE(number);
    EXPECT_EQ(number->y, 567 + 800 + 400 + 100);
    const PrintOp *name = textOp(first, QStringLiteral("    李四"));
    ASSERT_TRUE(name);
    EXPECT_EQ(name->y, 567 + 800 + 800 + 100);
    EXPECT_EQ(name->x, 567 + 918);
    EXPECT_EQ(texts(first).count(QStringLiteral("    李四")), 31);

    const qint64 lastRowTop = 567 + 800 + 400 * 32;
    const PrintOp *date = textOp(first, QStringLiteral("打印日期：2005-03-07"));
    ASSERT_TRUE(date);
    EXPECT_EQ(date->x, 567 + 1000);
    EXPECT_EQ(date->y, lastRowTop + 500);
    const PrintOp *pageNumber = textOp(first, QStringLiteral("第： 1 页 / 共： 3 页  "));
    ASSERT_TRUE(pageNumber);
    EXPECT_EQ(pageNumber->x, 567 + 5000);

    // Column rules 30 twips left of the next column's text; the hidden
    // column's two meet and are drawn once.
    EXPECT_EQ(verticalRules(first), (QList<qint64>{567 + 918 - 30}));

    // Later pages: no title, the table at the top margin, 34 cards.
    const PrintPage second = layout.page(2, 100, row, QStringLiteral("标题"), today);
    EXPECT_FALSE(textOp(second, QStringLiteral("标题")));
    EXPECT_EQ(second.ops.at(0).kind, PrintOp::Kind::Box);
    EXPECT_EQ(second.ops.at(0).y, 567);
    EXPECT_EQ(second.ops.at(0).y2, 567 + 400 * 35);
    EXPECT_TRUE(textOp(second, QStringLiteral("33")));
    EXPECT_TRUE(textOp(second, QStringLiteral("66")));
    EXPECT_FALSE(textOp(second, QStringLiteral("67")));
    EXPECT_TRUE(textOp(second, QStringLiteral("第： 2 页 / 共： 3 页  ")));
}

TEST(TablePrintLayout, TitleStaysOnTheSheet) {
    PageSettings settings;
    settings.left = settings.right = 10; // 567
    const QString title =
        QStringLiteral("2026年儿童建卡数据库"); // 20 cells, 4800 twips at 24 points
    const auto titleAt = [&title](const TablePrintLayout &layout) {
        const PrintPage page = layout.page(1, 0, {}, title, QDate(2026, 1, 1));
        const PrintOp *op = textOp(page, title);
        return op ? op->x : -1;
    };
    // Where the Part's place lies on the sheet, it is kept.
    EXPECT_EQ(titleAt(TablePrintLayout(QList<PrintColumn>(8, shown(850)), settings,
                                       sheetWithRows(30, 11906))),
              567 + 8 * 918 / 2 - 1400);
    // A table wider than the sheet would put it past the edge: centred on
    // the printable width 11906 - 2 x 567.
    EXPECT_EQ(titleAt(TablePrintLayout(QList<PrintColumn>(30, shown(850)), settings,
                                       sheetWithRows(30, 11906))),
              567 + (11906 - 1134 - 4800) / 2);
    // One narrow column would put it left of the sheet.
    settings.left = settings.right = 0;
    EXPECT_EQ(titleAt(TablePrintLayout({shown(850)}, settings, sheetWithRows(30, 11906))),
              (11906 - 4800) / 2);
}

TEST(TablePrintLayout, NothingIsDrawnPastTheSheet) {
    // 30 columns of 918 twips on a sheet 11906 wide: columns 0 to 11 lie on
    // it whole; column 12, from 11016 to 11934, is cut by its edge and is not
    // drawn, nor anything after it. The table ends at 11016, the rules left
    // of columns 1 to 11 between.
    const TablePrintLayout layout(QList<PrintColumn>(30, shown(850)), {}, sheetWithRows(30, 11906));
    const auto row = [](qint64) { return QStringList(30, QStringLiteral("1")); };
    const PrintPage page = layout.page(1, 1, row, {}, QDate(2026, 1, 1));
    int fieldTexts = 0;
    for (const PrintOp &op : page.ops) {
        if (op.kind == PrintOp::Kind::Text && op.cells >= 0) {
            ++fieldTexts;
            EXPECT_LT(op.x, 11906);
        }
        if (op.kind != PrintOp::Kind::Text) {
            EXPECT_LE(std::max(op.x, op.x2), 11016);
        }
    }
    EXPECT_EQ(fieldTexts, 2 * 12); // the header and one card
    const QList<qint64> rules = verticalRules(page);
    EXPECT_EQ(rules.size(), 11);
    EXPECT_EQ(rules.last(), 11 * 918 - 30);
    EXPECT_EQ(layout.columnsOnSheet(), 12);
    EXPECT_EQ(layout.columnsLeftOut(), 18);
}

// 50 columns on A3 landscape (23811 twips): a field is drawn whole or not at
// all, so no value is cut into one that reads as another ("A群流脑" for
// "A群流脑1", "2027-5-" for "2027-5-3").
TEST(TablePrintLayout, ColumnCutByTheEdgeIsLeftOut) {
    QList<PrintColumn> columns;
    for (int i = 0; i < 50; ++i)
        columns << shown(i < 6 ? 1100 : 850);
    columns[30].shown = false; // a hidden column past the edge is not counted
    PageSettings settings;
    settings.left = settings.right = 10;
    const TablePrintLayout layout(columns, settings, {23811, 16838});
    const auto row = [](qint64) {
        QStringList fields(50, QStringLiteral("2027-5-3"));
        fields[23] = QStringLiteral("A群流脑1");
        fields[24] = QStringLiteral("A群流脑1");
        return fields;
    };
    const PrintPage page = layout.page(1, 1, row, {}, QDate(2026, 1, 1));
    // 567 + 6 x 1224 + 17 x 918 = 23517: columns 0 to 22 end on the sheet;
    // column 23 would end at 24435.
    EXPECT_EQ(layout.columnsOnSheet(), 23);
    EXPECT_EQ(layout.columnsLeftOut(), 26);
    for (const PrintOp &op : page.ops) {
        if (op.kind != PrintOp::Kind::Text || op.cells < 0)
            continue;
        EXPECT_LE(op.x + op.cells * 102, 23811) << op.text.toStdString();
        EXPECT_NE(op.text.trimmed(), QStringLiteral("A群流脑"));
        EXPECT_NE(op.text.trimmed(), QStringLiteral("2027-5-"));
    }
    EXPECT_EQ(texts(page).count(QStringLiteral("2027-5-3")), 23);
}

// A date before the year 1000 prints whole or as a mark, never cut: the
// grid's text of 0999-01-01 in a column of 5 cells.
TEST(TablePrintLayout, EarlyYearIsMarkedNotCut) {
    const TablePrintLayout layout({shown(6 * 88), shown(9 * 88)}, {}, sheetWithRows(20));
    const QString date = mirelto::text::forms::shortDate(QDate(999, 1, 1));
    const auto row = [&date](qint64) { return QStringList{date, date}; };
    const QStringList drawn = texts(layout.page(1, 1, row, {}, QDate(2026, 1, 1)));
    EXPECT_TRUE(drawn.contains(QStringLiteral("#####"))) << drawn.join(u'|').toStdString();
    EXPECT_TRUE(drawn.contains(QStringLiteral("0999-1-1"))) << drawn.join(u'|').toStdString();
}

TEST(TablePrintLayout, EmptyResultIsOnePageWithTheHeader) {
    const TablePrintLayout layout({shown(850, 0, "编号")}, {}, sheetWithRows(20));
    const PrintPage page = layout.page(1, 0, {}, {}, QDate(2005, 1, 1));
    EXPECT_EQ(page.ops.at(0).kind, PrintOp::Kind::Box);
    EXPECT_EQ(page.ops.at(0).y2 - page.ops.at(0).y, 400);
    EXPECT_TRUE(textOp(page, QStringLiteral("第： 1 页 / 共： 1 页  ")));
    EXPECT_EQ(texts(page).size(), 3); // caption, date, page number
}

TEST(TablePrintLayout, DefaultTitle) {
    EXPECT_EQ(TablePrintLayout::defaultTitle(QDate(2005, 6, 1)).toStdString(),
              "2005年儿童建卡数据库");
}

struct FitCase {
    const char *text;
    int cells;
    const char *left;
    const char *right;
    const char *centred;
};

class Fit : public ::testing::TestWithParam<FitCase> {};

TEST_P(Fit, InCells) {
    const FitCase &c = GetParam();
    const QString text = QString::fromUtf8(c.text);
    EXPECT_EQ(fitLeft(text, c.cells).toStdString(), c.left);
    EXPECT_EQ(fitRight(text, c.cells).toStdString(), c.right);
    EXPECT_EQ(fitCentred(text, c.cells).toStdString(), c.centred);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Fit,
    ::testing::Values(FitCase{"12", 4, "12  ", "  12", " 12 "},
                      FitCase{"ab", 5, "ab   ", "   ab", " ab  "},
                      // full-width characters take two cells each
                      FitCase{"张三", 5, "张三 ", " 张三", "张三 "},
                      FitCase{"张三", 6, "张三  ", "  张三", " 张三 "},
                      // too long: cut at a whole character
                      FitCase{"张三丰", 5, "张三 ", " 张三", "张三 "},
                      FitCase{"2005-3-21", 8, "2005-3-2", "2005-3-2", "2005-3-2"},
                      FitCase{"张a", 2, "张", "张", "张"}, FitCase{"张", 1, " ", " ", " "},
                      // no room: nothing
                      FitCase{"12", 0, "", "", ""}, FitCase{"12", -1, "", "", ""}));

TEST(Fit, CellsAndCformat) {
    EXPECT_EQ(cellsOf(QStringLiteral("张三12")), 6);
    EXPECT_EQ(cellsOf(QStringLiteral("ＡＢ")), 4); // full-width Latin
    EXPECT_EQ(cformat(QStringLiteral("12"), 5, 0).toStdString(), "12");
    EXPECT_EQ(cformat(QStringLiteral("12"), 5, 1).toStdString(), "   12");
    EXPECT_EQ(cformat(QStringLiteral("12"), 5, 7).toStdString(), " 12  ");
}

struct ValueCase {
    const char *text;
    int cells;
    const char *printed;
};

class FieldValue : public ::testing::TestWithParam<ValueCase> {};

TEST_P(FieldValue, NeverCutIntoAnotherValue) {
    const ValueCase &c = GetParam();
    EXPECT_EQ(fieldText(QString::fromUtf8(c.text), c.cells).toStdString(), c.printed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FieldValue,
    ::testing::Values(
        // a default column holds 8 cells
        ValueCase{"2015-01-31", 8, "15-1-31"}, ValueCase{"2027-12-31", 8, "27-12-31"},
        ValueCase{"2027-01-13", 8, "27-1-13"}, ValueCase{"2015-01-31", 9, "2015-1-31"},
        ValueCase{"2015-01-31", 10, "2015-01-31"}, ValueCase{"2015年1月31日", 9, "2015-1-31"},
        // a two-digit year that would read as another century is not used
        ValueCase{"1925-3-1", 7, "#######"}, ValueCase{"2031-3-1", 7, "#######"},
        ValueCase{"2015-11-30", 6, "######"},
        // a year before 1000 has no shorter form that reads the same
        ValueCase{"0999-01-01", 5, "#####"}, ValueCase{"0999-01-01", 7, "#######"},
        ValueCase{"0999-01-01", 8, "0999-1-1"},
        // numbers are never cut
        ValueCase{"20260001", 8, "20260001"}, ValueCase{"202600001", 8, "########"},
        ValueCase{"-12.5", 4, "####"},
        // other text is cut later, at a whole character
        ValueCase{"王建国建国", 8, "王建国建国"}, ValueCase{"2026号", 4, "2026号"},
        ValueCase{"123456789", 0, "123456789"}));

TEST(TablePrintLayout, CardValuesPrintWhole) {
    const TablePrintLayout layout({shown(850), shown(850, 1), shown(850)}, {}, sheetWithRows(20));
    const auto row = [](qint64) {
        return QStringList{QStringLiteral("2015-01-31"), QStringLiteral("202600001"),
                           QStringLiteral("欧阳建国建国")};
    };
    const QStringList drawn = texts(layout.page(1, 1, row, {}, QDate(2026, 1, 1)));
    EXPECT_TRUE(drawn.contains(QStringLiteral("15-1-31")));
    EXPECT_TRUE(drawn.contains(QStringLiteral("########")));
    EXPECT_TRUE(drawn.contains(QStringLiteral("欧阳建国")));
}

// Each field prints its own text fitted, however many distinct texts a
// column holds: the fitted forms are kept per column and looked up, and a
// lookup that answered with another text's form would print another value.
TEST(TablePrintLayout, EveryFieldPrintsItsOwnFittedText) {
    const QList<PrintColumn> columns = {shown(850), shown(850, 1), shown(1100, 2), shown(850)};
    const TablePrintLayout layout(columns, {}, sheetWithRows(40));
    const auto row = [](qint64 i) {
        const QDate date = QDate(1990, 1, 1).addDays(i * 7);
        return QStringList{date.toString(Qt::ISODate),
                           QStringLiteral("王%1").arg(i % 977) + QString(int(i % 3), u'建'),
                           QString::number(i * 37 % 100000) + QString(int(i % 4), u' '),
                           date.toString(QStringLiteral("yyyy-M-d"))};
    };
    const qint64 cards = 6000;
    for (int page = 1; page <= layout.pageCount(cards); ++page) {
        const PrintPage drawn = layout.page(page, cards, row, {}, QDate(2026, 1, 1));
        const qint64 first = layout.firstCardOn(page);
        const QStringList printed = texts(drawn);
        // The captions, then each card's fields in order (none is empty).
        qsizetype at = columns.size();
        for (qint64 k = 0; k < layout.cardsOn(page, cards); ++k) {
            const QStringList fields = row(first + k);
            for (qsizetype j = 0; j < fields.size(); ++j) {
                const TablePrintLayout::Column &column = layout.columns().at(j);
                ASSERT_LT(at, printed.size());
                EXPECT_EQ(printed.at(at++), cformat(fieldText(fields.at(j), column.cells),
                                                    column.cells, column.alignment))
                    << "card " << first + k << " column " << j;
            }
        }
    }
}

TEST(Paper, ListAndCodes) {
    ASSERT_EQ(paper::entries().size(), 41);
    EXPECT_EQ(paper::entries().first().toStdString(), "1 letter 8 1/2 x 11 英寸");
    EXPECT_EQ(paper::entries().last().toStdString(), "41 德国法律复写簿 8 1/2 x 13 英寸");
    for (int k = 1; k <= 41; ++k)
        EXPECT_EQ(paper::codeOf(paper::entries().at(k - 1)), k);
    EXPECT_EQ(paper::codeOf(QStringLiteral("16 10 x 14 英寸")), 16);
    EXPECT_EQ(paper::codeOf(QStringLiteral("9 A4 210 x 297 毫米")), 9);
    EXPECT_EQ(paper::codeOf(QStringLiteral("A4")), 0);
    EXPECT_EQ(paper::orientations(), (QStringList{"1-纵向", "2-横向"}));
}

TEST(Paper, SheetsFromTheLabels) {
    EXPECT_EQ(paper::sheetTwips(9, 1), QSize(11906, 16838)); // A4
    EXPECT_EQ(paper::sheetTwips(9, 2), QSize(16838, 11906));
    EXPECT_EQ(paper::sheetTwips(1, 1), QSize(12240, 15840));     // letter
    EXPECT_EQ(paper::sheetTwips(16, 1), QSize(14400, 20160));    // 10 x 14 in
    EXPECT_EQ(paper::sheetTwips(4, 1), QSize(24480, 15840));     // 17 x 11 in as labelled
    EXPECT_EQ(paper::sheetTwips(0, 1), paper::sheetTwips(9, 1)); // unknown: A4
    for (int k = 1; k <= 41; ++k) {
        const QSize sheet = paper::sheetTwips(k, 1);
        EXPECT_GT(sheet.width(), 3000) << k;
        EXPECT_GT(sheet.height(), 3000) << k;
    }
}
