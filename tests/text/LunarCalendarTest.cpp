#include "text/LunarCalendar.h"

#include <gtest/gtest.h>

using mirelto::text::expandLunarYears;

TEST(LunarCalendar, ExpansionRefusesABrokenTable) {
    QString error;
    EXPECT_TRUE(
        expandLunarYears(QStringLiteral("2000\t2000-02-05\t1:29 2:31\n"), &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
    error.clear();
    EXPECT_TRUE(
        expandLunarYears(QStringLiteral("2000\t2000-02-05\t1:29\n2001\t2001-01-24\t1:30\n"), &error)
            .isEmpty());
    EXPECT_FALSE(error.isEmpty());
}
