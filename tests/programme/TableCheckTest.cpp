#include "programme/TableCheck.h"
#include "TempFolder.h"
#include "schedule/VaccineTable.h"
#include "store/DataFiles.h"
#include "store/Database.h"

#include <gtest/gtest.h>

using namespace mirelto;
using namespace mirelto::programme;

namespace {

schedule::VaccineRow row(const char *name, const char *reference, const char *interval) {
    return {QString::fromUtf8(name), QString::fromUtf8(reference), QString::fromUtf8(interval),
            QStringLiteral("无")};
}

ProgrammeLinks national() {
    ProgrammeLinks links;
    links.national = true;
    return links;
}

const QList<int> Years{2024, 2025};

// A table with one row too young, one too soon after the dose before it, and
// rows that keep to the programme or stand outside it.
const QList<schedule::VaccineRow> SmallTable{
    row("乙肝1", "出生时", "零个月"),    row("乙肝2", "乙肝1", "一个月"),
    row("麻腮风1", "出生时", "七个月"),  row("A群流脑1", "出生时", "八个月"),
    row("A群流脑2", "出生时", "九个月"), row("流感", "出生时", "六个月"),
};

TEST(TableCheckTest, EveryBirthdayOfALeapAndACommonYearIsChecked) {
    const TableCheck check = checkTable(SmallTable, national(), Years);
    ASSERT_TRUE(check.ok) << check.error.toStdString();
    EXPECT_EQ(check.birthdays, 366 + 365);
    QStringList rows;
    for (const TableProblem &p : check.problems)
        rows << p.row;
    EXPECT_EQ(rows, (QStringList{"麻腮风1", "A群流脑2"}));
}

TEST(TableCheckTest, ARowTooYoungGivesTheMinimumAgeAndTheWorstBirthday) {
    const TableCheck check = checkTable(SmallTable, national(), Years);
    const TableProblem *p = check.problemOf(QStringLiteral("麻腮风1"));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->reason, QStringLiteral("未到最小月龄"));
    EXPECT_EQ(p->figure, QStringLiteral("最小月龄8月龄"));
    EXPECT_EQ(p->birthdays, 731);
    // Seven months from 1 January is 1 August; eight months is 31 days later.
    EXPECT_EQ(p->birth, QDate(2024, 1, 1));
    EXPECT_EQ(p->date, QDate(2024, 8, 1));
    EXPECT_EQ(p->required, QDate(2024, 9, 1));
    EXPECT_EQ(p->daysShort(), 31);
    EXPECT_TRUE(p->from.isEmpty());
    EXPECT_EQ(p->text(), QStringLiteral("麻腮风1：未到最小月龄（最小月龄8月龄）。最不利的情况："
                                        "出生于2024年1月1日的儿童，本表定于2024年8月1日接种，"
                                        "按规划应在2024年9月1日或以后，早了31天；"
                                        "所查出生日中有731个如此。"));
}

TEST(TableCheckTest, ARowTooSoonNamesTheDoseItCountsFrom) {
    const TableCheck check = checkTable(SmallTable, national(), Years);
    const TableProblem *p = check.problemOf(QStringLiteral("A群流脑2"));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->reason, QStringLiteral("与上一剂间隔不足"));
    EXPECT_EQ(p->figure, QStringLiteral("与上一剂最小间隔3个月"));
    EXPECT_EQ(p->from, QStringLiteral("A群流脑1"));
    // Born 1 March: 1 November and 1 December, where three months end on 1 February.
    EXPECT_EQ(p->birth, QDate(2024, 3, 1));
    EXPECT_EQ(p->fromDate, QDate(2024, 11, 1));
    EXPECT_EQ(p->date, QDate(2024, 12, 1));
    EXPECT_EQ(p->required, QDate(2025, 2, 1));
    EXPECT_EQ(p->daysShort(), 62) << p->text().toStdString();
    EXPECT_EQ(p->birthdays, 731);
}

// Two live vaccines on the same day are allowed; a day word that moves one of
// them a few days on puts it too close to the other.
TEST(TableCheckTest, ALiveVaccineMovedByADayWordIsTooCloseToTheOther) {
    const QList<schedule::VaccineRow> rows{row("乙脑1", "出生时", "八个月"),
                                           {QStringLiteral("麻腮风1"), QStringLiteral("出生时"),
                                            QStringLiteral("八个月"), QStringLiteral("星期一")}};
    const TableCheck check = checkTable(rows, national(), Years);
    ASSERT_TRUE(check.ok) << check.error.toStdString();
    ASSERT_EQ(check.problems.size(), 1);
    const TableProblem &p = check.problems.at(0);
    EXPECT_EQ(p.row, QStringLiteral("麻腮风1"));
    EXPECT_EQ(p.reason, QStringLiteral("活疫苗间隔不足28天"));
    EXPECT_EQ(p.figure, QStringLiteral("与上一剂活疫苗最小间隔28天"));
    EXPECT_EQ(p.from, QStringLiteral("乙脑1"));
    // The worst: moved one day on, 27 days short of the 28.
    EXPECT_EQ(p.fromDate.daysTo(p.date), 1);
    EXPECT_EQ(p.daysShort(), 27);
    EXPECT_EQ(p.required, p.fromDate.addDays(28));
    // Every birthday whose eight months end on a day other than a Monday.
    int notMonday = 0;
    for (int year : Years)
        for (QDate b(year, 1, 1); b.year() == year; b = b.addDays(1))
            notMonday += b.addMonths(8).dayOfWeek() != Qt::Monday;
    EXPECT_EQ(p.birthdays, notMonday);
}

TEST(TableCheckTest, UnlinkedRowsAndNoProgrammeLinksStayOutside) {
    ProgrammeLinks links = national();
    links.links = {{QStringLiteral("麻腮风1"), QString(), 0}};
    const TableCheck check = checkTable(SmallTable, links, Years);
    ASSERT_TRUE(check.ok);
    EXPECT_EQ(check.problemOf(QStringLiteral("麻腮风1")), nullptr);
    EXPECT_NE(check.problemOf(QStringLiteral("A群流脑2")), nullptr);
}

TEST(TableCheckTest, AReferenceLoopIsSaidAndNothingIsJudged) {
    const QList<schedule::VaccineRow> loop{row("乙肝1", "乙肝2", "零个月"),
                                           row("乙肝2", "乙肝1", "一个月")};
    const TableCheck check = checkTable(loop, national(), Years);
    EXPECT_FALSE(check.ok);
    EXPECT_TRUE(check.error.contains(QStringLiteral("循环"))) << check.error.toStdString();
    EXPECT_TRUE(check.problems.isEmpty());
}

TEST(TableCheckTest, AStoppedCheckEndsWithNothingFound) {
    const std::atomic<bool> stop{true};
    const TableCheck check = checkTable(SmallTable, national(), Years, &stop);
    EXPECT_FALSE(check.ok);
    EXPECT_EQ(check.error, QStringLiteral("核对已停止。"));
    EXPECT_TRUE(check.problems.isEmpty());
}

TEST(TableCheckTest, YearsToCheckAreTheNextLeapAndCommonYears) {
    EXPECT_EQ(yearsToCheck(QDate(2026, 12, 14)), (QList<int>{2026, 2028}));
    EXPECT_EQ(yearsToCheck(QDate(2028, 3, 1)), (QList<int>{2028, 2029}));
}

QList<schedule::VaccineRow> shippedTable(TempFolder &folder) {
    store::DataFiles files;
    QStringList errors;
    if (!store::DataFileSetup::prepare(folder.path(), &files, &errors))
        return {};
    return schedule::readVaccineRows(*files.start);
}

// Every row of the table a new data folder starts with stands for a
// programme dose, the one its name says.
TEST(TableCheckTest, TheShippedTableIsLinkedRowByRow) {
    TempFolder folder;
    QStringList rows;
    for (const schedule::VaccineRow &r : shippedTable(folder))
        rows << r.name;
    QStringList links;
    for (const Link &link : ProgrammeLinks{}.linksFor(rows))
        links << QStringLiteral("%1=%2/%3").arg(link.row, link.code).arg(link.dose);
    EXPECT_EQ(links.join(u' '),
              QStringLiteral("乙肝1=0201/1 卡介苗=0101/1 乙肝2=0201/2 脊灰1=0303/1 百白破1=0402/1 "
                             "脊灰2=0303/2 脊灰3=0311/3 百白破2=0402/2 乙肝3=0201/3 "
                             "A群流脑1=1601/1 百白破3=0402/3 麻腮风1=1201/1 乙脑1=1801/1 "
                             "A群流脑2=1601/2 百白破4=0402/4 麻腮风2=1201/2 甲肝=1901/1 "
                             "乙脑2=1801/2 AC流脑1=1701/1 脊灰4=0311/4 AC流脑2=1701/2 "
                             "百白破5=0402/5"));
}

// The table every new data folder starts with. A month counted from a dose
// given on a short month's last day ends before the programme's age in
// months: the clinic's chains of "one month after" fall a few days short.
// Nothing else in it is early.
TEST(TableCheckTest, TheShippedTableFallsShortOnlyAtMonthEnds) {
    TempFolder folder;
    const QList<schedule::VaccineRow> rows = shippedTable(folder);
    ASSERT_EQ(rows.size(), 22);

    // Births from 2026 on: the programme's rules as they now stand.
    const TableCheck check = checkTable(rows, national(), {2026, 2028});
    ASSERT_TRUE(check.ok) << check.error.toStdString();
    QStringList found;
    for (const TableProblem &p : check.problems) {
        found << p.row;
        EXPECT_EQ(p.reason, QStringLiteral("未到最小月龄")) << p.row.toStdString();
        EXPECT_LE(p.daysShort(), 3) << p.text().toStdString();
        EXPECT_GE(p.birth.day(), 29) << p.text().toStdString(); // born at a month's end
    }
    // Chains of months end a few days early after a short month; 一岁半, a year
    // and then six months, ends a day early for a child born on 29 February.
    EXPECT_EQ(found, (QStringList{"脊灰2", "脊灰3", "百白破2", "百白破3", "A群流脑2", "百白破4",
                                  "麻腮风2", "甲肝"}));
    const TableProblem *polio = check.problemOf(QStringLiteral("脊灰2"));
    ASSERT_NE(polio, nullptr);
    EXPECT_EQ(polio->figure, QStringLiteral("最小月龄3月龄"));
    EXPECT_EQ(polio->birth, QDate(2026, 12, 31));
    EXPECT_EQ(polio->date, QDate(2027, 3, 28));
    EXPECT_EQ(polio->required, QDate(2027, 3, 31));
    EXPECT_EQ(polio->birthdays, 8);
    const TableProblem *mmr = check.problemOf(QStringLiteral("麻腮风2"));
    ASSERT_NE(mmr, nullptr);
    EXPECT_EQ(mmr->birth, QDate(2028, 2, 29));
    EXPECT_EQ(mmr->birthdays, 1);
}

} // namespace
