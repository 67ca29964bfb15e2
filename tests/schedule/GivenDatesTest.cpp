// Given dates follow their vaccine by name when the vaccine table changes.
#include "schedule/GivenDates.h"

#include <gtest/gtest.h>

using namespace mirelto::schedule;

namespace {

// Splits a comma list and keeps empty parts, so an empty field is a row without a given date and
// "" yields one empty field.
QStringList split(const char *text) {
    return QString::fromUtf8(text).split(QLatin1Char(','));
}

// One refit scenario: the old table's names with one date each, the new table's names, and what
// refitGivenDates must return.
struct RefitCase {
    const char *name;
    const char *oldNames;
    const char *oldDates; // one per old name, "" for none
    const char *newNames;
    // Expected new dates, one per new name, comma-joined.
    const char *newDates;
    const char *dropped; // "name=date" pairs, in the old order
};

class Refit : public ::testing::TestWithParam<RefitCase> {};

TEST_P(Refit, DatesStayWithTheirVaccine) {
    const RefitCase &c = GetParam();
    // Old names and dates are paired by position; new names decide the order of the result.
    const RefittedGivenDates result =
        refitGivenDates(split(c.oldNames), split(c.oldDates), split(c.newNames));
    // Compares joined strings so that a failure prints the whole row of dates at once.
    EXPECT_EQ(result.dates.join(QLatin1Char(',')).toStdString(), std::string(c.newDates));
    QStringList dropped;
    for (const DroppedGivenDate &entry : result.dropped)
        dropped << entry.name + QLatin1Char('=') + entry.date;
    // Dropped dates are compared as name=date pairs in old-table order.
    EXPECT_EQ(dropped.join(QLatin1Char(',')).toStdString(), std::string(c.dropped));
}

// In ReorderedRows, 脊灰1 moves to the front and takes 2005-5-1 with it. In RenamedRowLosesItsDate,
// 乙肝二 is a different name from 乙肝2, so the new row starts empty and 乙肝2's date is reported as
// dropped.
INSTANTIATE_TEST_SUITE_P(
    Cases, Refit,
    ::testing::Values(RefitCase{"SameTable", "乙肝1,卡介苗,乙肝2", ",2005-3-2,2005-4-1",
                                "乙肝1,卡介苗,乙肝2", ",2005-3-2,2005-4-1", ""},
                      // 卡介苗 deleted: 乙肝2's date must not slide onto 脊灰1.
                      RefitCase{"DeletedRowBeforeAGivenDate", "乙肝1,卡介苗,乙肝2,脊灰1",
                                ",2005-3-2,2005-4-1,", "乙肝1,乙肝2,脊灰1", ",2005-4-1,",
                                "卡介苗=2005-3-2"},
                      RefitCase{"DeletedRowWithoutDateDropsNothing", "乙肝1,卡介苗,乙肝2",
                                "2005-3-1,,", "乙肝1,乙肝2", "2005-3-1,", ""},
                      RefitCase{"AddedRowAtTheStart", "乙肝1,乙肝2", "2005-3-1,2005-4-1",
                                "麻疹,乙肝1,乙肝2", ",2005-3-1,2005-4-1", ""},
                      RefitCase{"ReorderedRows", "乙肝1,乙肝2,脊灰1", "2005-3-1,,2005-5-1",
                                "脊灰1,乙肝1,乙肝2", "2005-5-1,2005-3-1,", ""},
                      RefitCase{"RenamedRowLosesItsDate", "乙肝1,乙肝2", "2005-3-1,2005-4-1",
                                "乙肝1,乙肝二", "2005-3-1,", "乙肝2=2005-4-1"},
                      // A name twice: the second row keeps the second row's date.
                      RefitCase{"RepeatedNameByOccurrence", "甲,乙,甲", "2005-1-1,,2005-2-2",
                                "乙,甲,甲", ",2005-1-1,2005-2-2", ""},
                      RefitCase{"OneOfARepeatedNameDeleted", "甲,甲", "2005-1-1,2005-2-2", "甲",
                                "2005-1-1", "甲=2005-2-2"}),
    [](const ::testing::TestParamInfo<RefitCase> &param) { return std::string(param.param.name); });

// The message must list each dropped date as name, full-width colon, date, and must mention 设置程序.
TEST(GivenDates, MessageNamesEveryDroppedDate) {
    const QString text =
        droppedGivenDatesMessage({{QStringLiteral("卡介苗"), QStringLiteral("2005-3-2")},
                                  {QStringLiteral("乙肝2"), QStringLiteral("2005-4-1")}});
    EXPECT_TRUE(text.contains(QStringLiteral("卡介苗：2005-3-2"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("乙肝2：2005-4-1"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("设置程序"))) << text.toStdString();
}

} // namespace
