// The export writer: a spreadsheet file read back as a spreadsheet reads it
// (codes and card numbers stay text, dates are dates, the header stays in
// sight), CSV for any other name, and an older file kept when writing fails.
#include "doses/SheetExport.h"
#include "SheetReader.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

using namespace mirelto::doses;
using sheet::Kind;

namespace {

struct CellCase {
    const char *label;
    Kind kind;
    const char *written;
    const char *read; // "kind:value" as SheetReader gives it
};

class SheetCell : public ::testing::TestWithParam<CellCase> {};

TEST_P(SheetCell, ReadBackAsItsKind) {
    const CellCase &c = GetParam();
    TempFolder folder;
    const QString path = folder.file(QStringLiteral("表.xlsx"));
    const sheet::Table table{
        QStringLiteral("名单"), {{QStringLiteral("列"), c.kind}}, {{QString::fromUtf8(c.written)}}};
    QString error;
    ASSERT_TRUE(sheet::writeFile(path, table, &error)) << error.toStdString();
    const ReadSheet read = readSheet(path);
    ASSERT_TRUE(read.ok) << read.error.toStdString();
    ASSERT_EQ(read.rows.size(), 2);
    EXPECT_EQ(read.rows.at(1).value(0).toStdString(), c.read);
}

const CellCase Cells[] = {
    // A 20-digit code as a number would be 8.12346E+19 and lose its digits.
    {"code", Kind::Text, "81234560000000000002", "s:81234560000000000002"},
    {"cardNumberWithZeros", Kind::Text, "00120", "s:00120"},
    {"formulaLikeTextStaysText", Kind::Text, "=1+1", "s:=1+1"},
    {"chineseName", Kind::Text, "张小明", "s:张小明"},
    {"lineBreakKept", Kind::Text, "东街\n五号", "s:东街\\n五号"},
    {"shortDate", Kind::Date, "2005-2-20", "d:2005-02-20"},
    {"isoDate", Kind::Date, "2026-12-31", "d:2026-12-31"},
    // Spreadsheet dates start in 1900: an earlier one stays as written.
    {"dateBefore1900", Kind::Date, "0999-01-01", "s:0999-01-01"},
    {"notADate", Kind::Date, "不详", "s:不详"},
    {"count", Kind::Number, "61077", "n:61077"},
    {"notANumber", Kind::Number, "约10", "s:约10"},
    // A rate with its decimal is a number; forms a spreadsheet reads another
    // way stay text.
    {"rate", Kind::Number, "66.7", "n:66.7"},
    {"exponentStaysText", Kind::Number, "1e5", "s:1e5"},
    {"decimalCommaStaysText", Kind::Number, "1,5", "s:1,5"},
    // More digits than a double holds exactly: kept whole as text.
    {"longDigitsInNumberColumn", Kind::Number, "81234560000000000002", "s:81234560000000000002"},
};

INSTANTIATE_TEST_SUITE_P(Cells, SheetCell, ::testing::ValuesIn(Cells),
                         [](const auto &cell) { return std::string(cell.param.label); });

TEST(SheetExport, HeaderRowFrozenAndColumnsInOrder) {
    TempFolder folder;
    const QString path = folder.file(QStringLiteral("接种记录.xlsx"));
    const sheet::Table table{
        QStringLiteral("接种记录"),
        {{QStringLiteral("编号"), Kind::Text},
         {QStringLiteral("接种日期"), Kind::Date},
         {QStringLiteral("剂次"), Kind::Number}},
        {{QStringLiteral("1"), QStringLiteral("2005-03-01"), QStringLiteral("2")},
         {QStringLiteral("2"), QString(), QStringLiteral("1")}}};
    QString error;
    ASSERT_TRUE(sheet::writeFile(path, table, &error)) << error.toStdString();
    const ReadSheet read = readSheet(path);
    ASSERT_TRUE(read.ok) << read.error.toStdString();
    EXPECT_EQ(read.name, QStringLiteral("接种记录"));
    EXPECT_EQ(read.frozen, QStringLiteral("A2"));
    ASSERT_EQ(read.rows.size(), 3);
    EXPECT_EQ(read.rows.at(0), (QStringList{"s:编号", "s:接种日期", "s:剂次"}));
    EXPECT_EQ(read.rows.at(1), (QStringList{"s:1", "d:2005-03-01", "n:2"}));
    EXPECT_EQ(read.rows.at(2), (QStringList{"s:2", "", "n:1"}));
}

TEST(SheetExport, FormatFollowsTheName) {
    EXPECT_EQ(sheet::formatOf(QStringLiteral("a.xlsx")), sheet::Format::Xlsx);
    EXPECT_EQ(sheet::formatOf(QStringLiteral("a.XLSX")), sheet::Format::Xlsx);
    EXPECT_EQ(sheet::formatOf(QStringLiteral("a.csv")), sheet::Format::Csv);
    EXPECT_EQ(sheet::formatOf(QStringLiteral("a.xlsx.csv")), sheet::Format::Csv);

    // Any other name is the CSV it always was, guarded the CSV way.
    TempFolder folder;
    const sheet::Table table{QStringLiteral("名单"),
                             {{QStringLiteral("追溯码"), Kind::Text}},
                             {{QStringLiteral("=1+1")}}};
    QString error;
    ASSERT_TRUE(sheet::writeFile(folder.file(QStringLiteral("名单.csv")), table, &error));
    EXPECT_EQ(folder.read(QStringLiteral("名单.csv")),
              QStringLiteral("\uFEFF追溯码\r\n'=1+1\r\n").toUtf8());
}

TEST(SheetExport, FailureReportedAndOlderFileKept) {
    TempFolder folder;
    const sheet::Table table{QStringLiteral("名单"), {{QStringLiteral("姓名"), Kind::Text}}, {}};
    QString error;
    const QString missing = folder.file(QStringLiteral("没有的文件夹/名单.xlsx"));
    EXPECT_FALSE(sheet::writeFile(missing, table, &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("无法写入文件“%1”：").arg(missing)))
        << error.toStdString();

    // A folder where the file would go cannot be replaced; it stays, and no
    // half-written file is left beside it.
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("名单.xlsx")));
    folder.write(QStringLiteral("名单.xlsx/留着.txt"), "kept");
    error.clear();
    EXPECT_FALSE(sheet::writeFile(folder.file(QStringLiteral("名单.xlsx")), table, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(folder.read(QStringLiteral("名单.xlsx/留着.txt")), QByteArray("kept"));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 0);
}

} // namespace
