#include "PaperSizes.h"

#include <cmath>

namespace mirelto::cards::paper {

namespace {

constexpr double MmPerInch = 25.4;

struct Sheet {
    double width;
    double height;
    bool inches;
};

// By the sizes the labels give; the three engineering sheets, whose labels
// give none, have the ANSI C, D and E sizes. Rules link no Gui, so QPageSize
// cannot give this list; PaperSizesTest holds it to QPageSize's sheets.
constexpr Sheet Sheets[41] = {
    {8.5, 11, true},     {8.5, 11, true},    {11, 17, true},       {17, 11, true},
    {8.5, 14, true},     {5.5, 8.5, true},   {7.5, 10.5, true},    {297, 420, false},
    {210, 297, false},   {210, 297, false},  {148, 210, false},    {250, 354, false},
    {182, 257, false},   {8.5, 13, true},    {215, 275, false},    {10, 14, true},
    {11, 17, true},      {8.5, 11, true},    {3.875, 8.875, true}, {4.125, 9.5, true},
    {4.5, 10.375, true}, {4.5, 11, true},    {5, 11.5, true},      {17, 22, true},
    {22, 34, true},      {34, 44, true},     {110, 220, false},    {162, 229, false},
    {324, 458, false},   {229, 324, false},  {114, 162, false},    {114, 229, false},
    {250, 353, false},   {176, 250, false},  {176, 125, false},    {110, 230, false},
    {3.875, 7.5, true},  {3.625, 6.5, true}, {14.875, 11, true},   {8.5, 12, true},
    {8.5, 13, true},
};

} // namespace

const QStringList &entries() {
    static const QStringList list = {
        QStringLiteral("1 letter 8 1/2 x 11 英寸"),
        QStringLiteral("2 letterTra 8 1/2 x 11 英寸"),
        QStringLiteral("3 小型报 11 x 17 英寸"),
        QStringLiteral("4 分类帐 17 x 11 英寸"),
        QStringLiteral("5 法律文件 8 1/2 x 14 英寸"),
        QStringLiteral("6 声明书 5 1/2 x 8 1/2 英寸"),
        QStringLiteral("7 行政文件 7 1/2 x 10 1/2 英寸"),
        QStringLiteral("8 A3 297 x 420 毫米"),
        QStringLiteral("9 A4 210 x 297 毫米"),
        QStringLiteral("10 A4小号 210 x 297 毫米"),
        QStringLiteral("11 A5 148 x 210 毫米"),
        QStringLiteral("12 B4 250 x 354 毫米"),
        QStringLiteral("13 B5 182 x 257 毫米"),
        QStringLiteral("14 对开本 8 1/2 x 13 英寸"),
        QStringLiteral("15 四开本 215 x 275 毫米"),
        QStringLiteral("16 10 x 14 英寸"),
        QStringLiteral("17 11 x 17 英寸"),
        QStringLiteral("18 便条 8 1/2 x 11 英寸"),
        QStringLiteral("19 #9 信封 3 7/8 x 8 7/8 英寸"),
        QStringLiteral("20 #10 信封 4 1/8 x 9 1/2 英寸"),
        QStringLiteral("21 #11 信封 4 1/2 x 10 3/8 英寸"),
        QStringLiteral("22 #12 信封 4 1/2 x 11 英寸"),
        QStringLiteral("23 #14 信封 5 x 11 1/2 英寸"),
        QStringLiteral("24 C 尺寸工作单"),
        QStringLiteral("25 D 尺寸工作单"),
        QStringLiteral("26 E 尺寸工作单"),
        QStringLiteral("27 DL 型信封 110 x 220 毫米"),
        QStringLiteral("28 C5 型信封 162 x 229 毫米"),
        QStringLiteral("29 C3 型信封 324 x 458 毫米"),
        QStringLiteral("30 C4 型信封 229 x 324 毫米"),
        QStringLiteral("31 C6 型信封 114 x 162 毫米"),
        QStringLiteral("32 C65 型信封 114 x 229 毫米"),
        QStringLiteral("33 B4 型信封 250 x 353 毫米"),
        QStringLiteral("34 B5 型信封 176 x 250 毫米"),
        QStringLiteral("35 B6 型信封 176 x 125 毫米"),
        QStringLiteral("36 信封 110 x 230 毫米"),
        QStringLiteral("37 信封 3 7/8 x 7 1/2 英寸"),
        QStringLiteral("38 信封 3 5/8 x 6 1/2 英寸"),
        QStringLiteral("39 美国标准复写簿 14 7/8 x 11 英寸"),
        QStringLiteral("40 德国标准复写簿 8 1/2 x 12 英寸"),
        QStringLiteral("41 德国法律复写簿 8 1/2 x 13 英寸"),
    };
    return list;
}

const QStringList &orientations() {
    static const QStringList list = {QStringLiteral("1-纵向"), QStringLiteral("2-横向")};
    return list;
}

int codeOf(const QString &entry) {
    // The digits the entry begins with: in "16 10 x 14 英寸" the code is 16,
    // so the blank ends the number.
    const QString text = entry.trimmed();
    int code = 0;
    for (const QChar c : text) {
        if (!c.isDigit() || c.unicode() > 0x7f || code > 1000)
            break;
        code = code * 10 + c.digitValue();
    }
    return code;
}

QSizeF millimetres(int code) {
    if (code < 1 || code > 41)
        code = 9;
    const Sheet &sheet = Sheets[code - 1];
    const double scale = sheet.inches ? MmPerInch : 1.0;
    return {sheet.width * scale, sheet.height * scale};
}

QSize sheetTwips(int code, int orientation) {
    const QSizeF mm = millimetres(code);
    const auto twips = [](double millimetre) {
        return static_cast<int>(std::lround(millimetre / MmPerInch * 1440));
    };
    QSize sheet(twips(mm.width()), twips(mm.height()));
    if (orientation == 2)
        sheet.transpose();
    return sheet;
}

} // namespace mirelto::cards::paper
