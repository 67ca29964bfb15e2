#include "text/DateForms.h"

#include <gtest/gtest.h>

using namespace mirelto::text::forms;

struct DateCase {
    const char *text;
    QDate expected; // invalid: not a date
};

class DateRecognition : public ::testing::TestWithParam<DateCase> {};

TEST_P(DateRecognition, ReadsOnlyRealDates) {
    const auto &c = GetParam();
    const auto read = readDate(QString::fromUtf8(c.text));
    if (c.expected.isValid()) {
        ASSERT_TRUE(read.has_value()) << c.text;
        EXPECT_EQ(*read, c.expected) << c.text;
    } else {
        EXPECT_FALSE(read.has_value()) << c.text;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Forms, DateRecognition,
    ::testing::Values(
        DateCase{"2005-3-21", QDate(2005, 3, 21)}, DateCase{"2005-03-21", QDate(2005, 3, 21)},
        DateCase{"2005/3/21", QDate(2005, 3, 21)}, DateCase{"2005.3.21", QDate(2005, 3, 21)},
        DateCase{"2005年3月21日", QDate(2005, 3, 21)}, DateCase{"  2005-3-21 ", QDate(2005, 3, 21)},
        DateCase{"05-3-21", QDate(2005, 3, 21)}, DateCase{"29-12-31", QDate(2029, 12, 31)},
        DateCase{"30-1-1", QDate(1930, 1, 1)}, DateCase{"99-1-1", QDate(1999, 1, 1)},
        DateCase{"2004-2-29", QDate(2004, 2, 29)}, DateCase{"2005-2-29", QDate()},
        DateCase{"2005-2-30", QDate()}, DateCase{"2005-13-1", QDate()}, DateCase{"", QDate()},
        DateCase{"   ", QDate()}, DateCase{"2005-3/21", QDate()}, DateCase{"abc", QDate()},
        DateCase{"2005", QDate()}, DateCase{"12", QDate()}, DateCase{"2005-3-21x", QDate()},
        DateCase{"2005年3月21", QDate()},
        // full-width digits and minus, as an input method in full-width mode types them
        DateCase{"２００５－３－２１", QDate(2005, 3, 21)},
        DateCase{"２００５年３月２１日", QDate(2005, 3, 21)},
        // the full-width slash and point, as the minus
        DateCase{"２００５／３／２１", QDate(2005, 3, 21)},
        DateCase{"2005／3／21", QDate(2005, 3, 21)}, DateCase{"０５／３／２１", QDate(2005, 3, 21)},
        DateCase{"２００５．３．２１", QDate(2005, 3, 21)}, DateCase{"2005／3-21", QDate()}));

struct NumberCase {
    const char *text;
    bool isNumber;
    double value;
};

class NumberRecognition : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberRecognition, ReadsPlainDecimals) {
    const auto &c = GetParam();
    const auto read = readNumber(QString::fromUtf8(c.text));
    EXPECT_EQ(read.has_value(), c.isNumber) << c.text;
    if (read && c.isNumber) {
        EXPECT_DOUBLE_EQ(*read, c.value) << c.text;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Forms, NumberRecognition,
    ::testing::Values(NumberCase{"12", true, 12}, NumberCase{" 20050001", true, 20050001},
                      NumberCase{"-3.5", true, -3.5}, NumberCase{"+7", true, 7},
                      NumberCase{"1e3", true, 1000}, NumberCase{".5", true, 0.5},
                      NumberCase{"5.", true, 5}, NumberCase{" 1.5E-2 ", true, 0.015},
                      NumberCase{"", false, 0}, NumberCase{" ", false, 0},
                      NumberCase{"1,000", false, 0}, NumberCase{"12abc", false, 0},
                      NumberCase{"2005-3-21", false, 0}, NumberCase{"e5", false, 0},
                      NumberCase{"1 2", false, 0},
                      // full-width digits, point and minus read as the digits they are
                      NumberCase{"１５", true, 15}, NumberCase{"－１５．５", true, -15.5},
                      NumberCase{"１5", true, 15}, NumberCase{"１，０００", false, 0},
                      NumberCase{"１５ａ", false, 0}, NumberCase{"＋７", true, 7},
                      NumberCase{"２０２６０００１", true, 20260001}));

// The short form is read back as the date it was written from, whatever the
// year: a year before 1000 keeps its leading zeros.
TEST(Forms, ShortFormReadsBackAsTheSameDate) {
    for (const QDate date :
         {QDate(999, 1, 1), QDate(100, 12, 31), QDate(1000, 2, 3), QDate(2005, 3, 21)}) {
        const QString text = shortDate(date);
        EXPECT_EQ(readDate(text), std::optional<QDate>(date)) << text.toStdString();
    }
    EXPECT_EQ(shortDate(QDate(999, 1, 1)), QStringLiteral("0999-1-1"));
}

TEST(Forms, WritesShortLongAndTimeForms) {
    EXPECT_EQ(shortDate(QDate(2005, 3, 1)), QStringLiteral("2005-3-1"));
    EXPECT_EQ(shortDate(QDate(2005, 12, 21)), QStringLiteral("2005-12-21"));
    EXPECT_EQ(longDate(QDate(2005, 3, 21)), QStringLiteral("2005年3月21日"));
    EXPECT_EQ(timeText(QTime(9, 5, 7)), QStringLiteral("9:05:07"));
    EXPECT_EQ(timeText(QTime(23, 59, 0)), QStringLiteral("23:59:00"));
    EXPECT_EQ(shortDate(QDate()), QString());
}

TEST(Forms, LeadingNumberReadsTheStartOfAText) {
    EXPECT_EQ(leadingNumber(QStringLiteral("2005年")), 2005);
    EXPECT_EQ(leadingNumber(QStringLiteral(" 20050001")), 20050001);
    EXPECT_EQ(leadingNumber(QStringLiteral("每年")), 0);
    EXPECT_EQ(leadingNumber(QStringLiteral("12日")), 12);
    EXPECT_EQ(leadingNumber(QString()), 0);
    EXPECT_EQ(leadingNumber(QStringLiteral("9 A4 210 x 297 毫米")), 9);
    EXPECT_EQ(leadingNumber(QStringLiteral("２００５年")), 2005);
    EXPECT_EQ(halfWidthDigits(QStringLiteral("１５．５－ａ")).toStdString(), "15.5-ａ");
}

TEST(Forms, NumbersPastTheReadingLimitAreNotNumbers) {
    // 1,000 characters is far above any real number; a damaged field with a
    // longer run is refused instead of read.
    const QString longest = QString(999, QLatin1Char('0')) + QLatin1Char('7');
    EXPECT_EQ(readNumber(longest), 7);
    EXPECT_EQ(readNumber(QStringLiteral("  ") + longest + QStringLiteral(" ")), 7);
    EXPECT_FALSE(isNumber(QLatin1Char('0') + longest));
    EXPECT_FALSE(isNumber(QString(80000, QLatin1Char('7')) + QLatin1Char('x')));
    EXPECT_EQ(leadingNumber(longest + QStringLiteral("年")), 7);
    EXPECT_EQ(leadingNumber(QString(80000, QLatin1Char('7')) + QStringLiteral("年")), 0);
    EXPECT_EQ(leadingNumber(QStringLiteral("12") + QString(80000, QLatin1Char(' '))), 12);
}
