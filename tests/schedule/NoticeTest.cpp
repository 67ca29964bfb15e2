#include "schedule/Notice.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace mirelto::schedule;

namespace {

QString u(const char *text) {
    return QString::fromUtf8(text);
}

// ---------------------------------------------------------------------------
// The preview's date check.

struct RangeCase {
    QDate born;
    QDate card;
    bool accepted;
};

void PrintTo(const RangeCase &c, std::ostream *os) {
    *os << c.born.toString(Qt::ISODate).toStdString() << " to "
        << c.card.toString(Qt::ISODate).toStdString();
}

class FirstYear : public ::testing::TestWithParam<RangeCase> {};

TEST_P(FirstYear, AcceptsZeroTo365Days) {
    const RangeCase &c = GetParam();
    EXPECT_EQ(withinFirstYear(c.born, c.card), c.accepted);
    const CheckedDates checked =
        checkDates(c.born.toString(u("yyyy-M-d")), c.card.toString(u("yyyy-M-d")));
    EXPECT_EQ(checked.check, c.accepted ? DateCheck::Accepted : DateCheck::OutOfRange);
    EXPECT_EQ(checked.born, c.born);
    EXPECT_EQ(checked.card, c.card);
}

INSTANTIATE_TEST_SUITE_P(
    Preview, FirstYear,
    ::testing::Values(RangeCase{QDate(2005, 3, 1), QDate(2005, 3, 1), true},
                      RangeCase{QDate(2005, 3, 1), QDate(2006, 3, 1), true}, // 365 days
                      RangeCase{QDate(2004, 3, 1), QDate(2005, 3, 1), true}, // 365 days
                      RangeCase{QDate(2003, 3, 1), QDate(2004, 3, 1),
                                false}, // 366: one year across 29 Feb
                      RangeCase{QDate(2004, 1, 1), QDate(2004, 12, 31), true}, // 365 days
                      RangeCase{QDate(2004, 1, 1), QDate(2005, 1, 1), false},  // 366 days
                      RangeCase{QDate(2005, 3, 2), QDate(2005, 3, 1), false},  // card before birth
                      RangeCase{QDate(2005, 3, 1), QDate(1999, 3, 1), false}));

TEST(Preview, TextsThatAreNotDatesStopSilently) {
    EXPECT_EQ(checkDates(u("2005-2-30"), u("2005-3-1")).check, DateCheck::NotDates);
    EXPECT_EQ(checkDates(u("2005-3-1"), QString()).check, DateCheck::NotDates);
    EXPECT_EQ(checkDates(u("abc"), u("2005-3-1")).check, DateCheck::NotDates);
    const CheckedDates read = checkDates(u(" 2005年3月1日"), u("05/3/21"));
    EXPECT_EQ(read.check, DateCheck::Accepted);
    EXPECT_EQ(read.born, QDate(2005, 3, 1));
    EXPECT_EQ(read.card, QDate(2005, 3, 21));
}

TEST(Preview, OutOfRangeMessageWordForWord) {
    EXPECT_EQ(outOfRangeMessage(), u("输入错误！可能有以下原因：\r\n"
                                     "1.小孩还未出生；\r\n"
                                     "2.小孩已经超过了一周岁。\r\n"
                                     "\r\n"
                                     "——请重新输入日期！！！——"));
}

// ---------------------------------------------------------------------------
// The notice text, byte for byte.

struct NoticeCase {
    const char *what;
    const char *header;
    const char *footer;
    QList<ScheduleEntry> schedule;
    const char *expected;
};

void PrintTo(const NoticeCase &c, std::ostream *os) {
    *os << c.what;
}

class NoticeLayout : public ::testing::TestWithParam<NoticeCase> {};

TEST_P(NoticeLayout, LinesInOrderWithCrLf) {
    const NoticeCase &c = GetParam();
    const QString text =
        noticeText({u(c.header), u(c.footer)}, QDate(2005, 3, 1), QDate(2005, 3, 21), c.schedule);
    EXPECT_EQ(text.toUtf8(), QByteArray(c.expected));
}

const QList<ScheduleEntry> TwoVaccines = {{QStringLiteral("乙肝1"), QDate(2005, 3, 21)},
                                          {QStringLiteral("脊灰1"), QDate(2005, 5, 1)}};

INSTANTIATE_TEST_SUITE_P(
    Preview, NoticeLayout,
    ::testing::Values(NoticeCase{"header and footer", "儿童预防接种通知单", "请按时接种。",
                                 TwoVaccines,
                                 "儿童预防接种通知单\r\n"
                                 "出生日期：2005年3月1日\r\n"
                                 "建卡日期：2005年3月21日\r\n"
                                 "\r\n"
                                 "2005年3月21日：乙肝1\r\n"
                                 "2005年5月1日：脊灰1\r\n"
                                 "\r\n"
                                 "请按时接种。"},
                      NoticeCase{"empty header and footer", "", "", TwoVaccines,
                                 "\r\n"
                                 "出生日期：2005年3月1日\r\n"
                                 "建卡日期：2005年3月21日\r\n"
                                 "\r\n"
                                 "2005年3月21日：乙肝1\r\n"
                                 "2005年5月1日：脊灰1\r\n"
                                 "\r\n"},
                      NoticeCase{"texts with their own line breaks",
                                 "卫生院\r\n通知",
                                 "地址：\r\n电话：",
                                 {{QStringLiteral("卡介苗"), QDate(2005, 12, 31)}},
                                 "卫生院\r\n通知\r\n"
                                 "出生日期：2005年3月1日\r\n"
                                 "建卡日期：2005年3月21日\r\n"
                                 "\r\n"
                                 "2005年12月31日：卡介苗\r\n"
                                 "\r\n"
                                 "地址：\r\n电话："},
                      NoticeCase{"no vaccines",
                                 "头",
                                 "尾",
                                 {},
                                 "头\r\n"
                                 "出生日期：2005年3月1日\r\n"
                                 "建卡日期：2005年3月21日\r\n"
                                 "\r\n"
                                 "\r\n"
                                 "尾"}),
    [](const ::testing::TestParamInfo<NoticeCase> &param) {
        return "case" + std::to_string(param.index);
    });

TEST(Preview, NoticeOfASortedScheduleWithAGivenDate) {
    ScheduleInputs inputs;
    inputs.rows = {{u("A"), u("出生时"), u("零个月"), u("无")},
                   {u("B"), u("A"), u("一个月"), u("无")},
                   {u("C"), u("出生时"), u("零个月"), u("无")}};
    inputs.given = {std::nullopt, std::nullopt, QDate(2005, 3, 2)};
    inputs.bornDate = QDate(2005, 3, 1);
    inputs.cardDate = QDate(2005, 3, 21);
    const ScheduleResult result = DateOut(inputs);
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(noticeText({}, inputs.bornDate, inputs.cardDate, result.entries),
              u("\r\n出生日期：2005年3月1日\r\n建卡日期：2005年3月21日\r\n\r\n"
                "2005年3月2日：C\r\n2005年3月21日：A\r\n2005年4月21日：B\r\n\r\n"));
}

} // namespace
