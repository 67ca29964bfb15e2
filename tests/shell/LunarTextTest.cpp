// The converter's texts: lunar words, weekday names and the result lines.
#include "shell/LunarLookup.h"

#include <gtest/gtest.h>

using namespace mirelto::shell;

struct WordsCase {
    const char *lunar;
    const char *words;
};

class LunarWords : public ::testing::TestWithParam<WordsCase> {};

TEST_P(LunarWords, AsPrinted) {
    EXPECT_EQ(lunartext::lunarWords(QString::fromUtf8(GetParam().lunar)).toStdString(),
              GetParam().words);
}

INSTANTIATE_TEST_SUITE_P(Cases, LunarWords,
                         ::testing::Values(WordsCase{"02-3-21", "02年3月21号"},
                                           WordsCase{"01-闰4-3", "01年闰4月3号"},
                                           WordsCase{"49-12-29", "49年12月29号"},
                                           WordsCase{"00-1-1", "00年1月1号"},
                                           // too short to be a lunar text: left as it is
                                           WordsCase{"12", "12"}, WordsCase{"", ""}));

TEST(LunarText, WeekdayNamesSundayToSaturday) {
    const char *names[] = {"星期天", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六"};
    const QDate sunday(2024, 3, 3);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(lunartext::weekdayName(sunday.addDays(i)).toStdString(), names[i]);
    EXPECT_TRUE(lunartext::weekdayName(QDate()).isEmpty());
}

TEST(LunarText, OutDateLines) {
    EXPECT_EQ(lunartext::outDate(QDate(2002, 5, 2), QStringLiteral("02-3-20")).toStdString(),
              "\r\n\r\n\r\n\r\n 阳历为：2002年5月2日\r\n 阴历为：02年3月20号\r\n 星期四");
}
