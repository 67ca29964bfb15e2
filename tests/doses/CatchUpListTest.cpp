// The catch-up list over a small card file: each child's missing doses as the
// programme's engine judges the child one by one (standingOf), the age limit,
// the doses of the dose records, and a file without a programme chosen.
#include "CatchUpCards.h"
#include "TempFolder.h"

#include "doses/CatchUpList.h"
#include "programme/ChildDoses.h"
#include "programme/NationalProgramme.h"
#include "programme/Standing.h"
#include "store/WorkPacer.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>

using namespace mirelto;
using namespace mirelto::doses;
namespace cards = catchup_cards;

namespace {

programme::ProgrammeLinks national() {
    programme::ProgrammeLinks links;
    links.national = true;
    return links;
}

// 编号, vaccine group, dose, earliest, missed from.
using Missing = std::tuple<int, int, int, QDate, QDate>;

std::set<Missing> missingOf(const CatchUpEntries &list) {
    std::set<Missing> out;
    for (const CatchUpEntry &e : list.entries)
        out.insert({e.number, e.group, e.dose,
                    e.earliestDay > 0 ? QDate::fromJulianDay(e.earliestDay) : QDate(),
                    QDate::fromJulianDay(e.overdueDay)});
    return out;
}

class CatchUpListTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QString error = cards::makeCardFile(folder.file(QStringLiteral("New.mdb")), &db);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    }

    int groupOf(const QString &title) const {
        const forecast::ScheduleData *data = programme::nationalSchedule();
        for (int g = 0; g < int(data->groups.size()); ++g)
            if (programme::groupTitle(*data, g) == title)
                return g;
        return -1;
    }

    TempFolder folder;
    std::unique_ptr<store::Database> db;
};

TEST_F(CatchUpListTest, ListsWhatTheEngineFindsMissedForEachChildUnderTheAge) {
    const CatchUpEntries list = findCatchUp(*db, national(), {cards::AsOf, 18});
    ASSERT_TRUE(list.ok) << list.error.toStdString();
    // Each child as the standing window would judge it, from its card and records.
    std::set<Missing> expected;
    std::set<int> children;
    for (const cards::CardSpec &card : cards::cards()) {
        if (card.birth <= cards::AsOf.addYears(-18))
            continue;
        programme::Child child;
        QString error;
        ASSERT_TRUE(programme::readChild(*db, card.number, &child, &error)) << error.toStdString();
        const programme::Standing s = programme::standingOf(child, national(), cards::AsOf);
        ASSERT_TRUE(s.ok) << s.error.toStdString();
        for (const programme::VaccineLine &v : s.vaccines) {
            const QDate missed = missedFrom(v.recommended, v.overdue);
            if (v.state != programme::VaccineState::Due || !missed.isValid() ||
                missed > cards::AsOf)
                continue;
            expected.insert({card.number, v.group, v.nextDose, v.earliest, missed});
            children.insert(card.number);
        }
    }
    EXPECT_EQ(missingOf(list), expected);
    EXPECT_EQ(list.children, qint64(children.size()));
    EXPECT_FALSE(children.empty());
}

TEST_F(CatchUpListTest, AnInvalidDoseIsToBeGivenAgainAndTheAgeLimitHolds) {
    const CatchUpEntries list = findCatchUp(*db, national(), {cards::AsOf, 18});
    ASSERT_TRUE(list.ok) << list.error.toStdString();
    const int hepB = groupOf(QStringLiteral("乙肝疫苗"));
    ASSERT_GE(hepB, 0);
    std::set<int> numbers;
    int hepBDose2 = 0;
    for (const CatchUpEntry &e : list.entries) {
        numbers.insert(e.number);
        if (e.number == 2 && e.group == hepB)
            hepBDose2 = e.dose;
    }
    // The dose given at 20 days does not count: the second dose is still missing.
    EXPECT_EQ(hepBDose2, 2);
    // Born a fortnight ago with the birth doses: nothing missed.
    EXPECT_EQ(numbers.count(1), 0u);
    // Nineteen, and eighteen on the day: no longer under 18; a day short is.
    EXPECT_EQ(numbers.count(3), 0u);
    EXPECT_EQ(numbers.count(5), 0u);
    EXPECT_EQ(numbers.count(6), 1u);
    // A younger limit leaves the older children out.
    const CatchUpEntries young = findCatchUp(*db, national(), {cards::AsOf, 6});
    ASSERT_TRUE(young.ok);
    for (const CatchUpEntry &e : young.entries)
        EXPECT_NE(e.number, 6);
}

TEST_F(CatchUpListTest, ADoseInTheRecordsOnlyCounts) {
    const CatchUpEntries list = findCatchUp(*db, national(), {cards::AsOf, 18});
    ASSERT_TRUE(list.ok);
    const int hepB = groupOf(QStringLiteral("乙肝疫苗"));
    int dose = 0;
    for (const CatchUpEntry &e : list.entries) {
        if (e.number == 4 && e.group == hepB)
            dose = e.dose;
    }
    // 乙肝2 of the dose records counts as the second dose: the third is missing.
    EXPECT_EQ(dose, 3);
}

TEST_F(CatchUpListTest, RowsShowTheCardAndTheDose) {
    const CatchUpEntries list = findCatchUp(*db, national(), {cards::AsOf, 18});
    ASSERT_TRUE(list.ok);
    const int hepB = groupOf(QStringLiteral("乙肝疫苗"));
    for (const CatchUpEntry &e : list.entries) {
        if (e.number != 2 || e.group != hepB)
            continue;
        const QStringList row = catchUpRow(catchUpDoseOf(
            e, {QStringLiteral("李二"), QStringLiteral("父2"), QStringLiteral("城关镇2号")}));
        EXPECT_EQ(row.mid(0, 8), (QStringList{"2", "李二", "女", "2024-1-31", "父2", "城关镇2号",
                                              "乙肝疫苗", "2"}));
        EXPECT_EQ(row.size(), catchUpHeader().size());
        return;
    }
    FAIL() << "no 乙肝 row for card 2";
}

TEST_F(CatchUpListTest, WithoutAProgrammeOrWithABadAgeNothingIsListed) {
    const struct {
        programme::ProgrammeLinks links;
        int years;
        const char *error;
    } cases[] = {
        {programme::ProgrammeLinks{}, 18, "尚未选择免疫规划，请在设置程序中选择。"},
        {national(), 0, "年龄应在1至18岁之间。"},
        {national(), 19, "年龄应在1至18岁之间。"},
    };
    for (const auto &c : cases) {
        const CatchUpEntries list = findCatchUp(*db, c.links, {cards::AsOf, c.years});
        EXPECT_FALSE(list.ok);
        EXPECT_TRUE(list.entries.empty());
        EXPECT_EQ(list.error, QString::fromUtf8(c.error));
    }
}

TEST_F(CatchUpListTest, AStopEndsThePassWithNoList) {
    store::WorkPacer pacer([] { return false; }, 0);
    const CatchUpEntries list = findCatchUp(*db, national(), {cards::AsOf, 18}, &pacer);
    EXPECT_FALSE(list.ok);
    EXPECT_TRUE(list.entries.empty());
    EXPECT_EQ(list.error, QStringLiteral("已取消。"));
}

TEST_F(CatchUpListTest, TheRowsFoundAreHandedOnBeforeTheEnd) {
    store::WorkPacer pacer([] { return true; }, 0);
    size_t handed = 0;
    const CatchUpEntries list =
        findCatchUp(*db, national(), {cards::AsOf, 18}, &pacer,
                    [&](std::vector<CatchUpEntry> found) { handed += found.size(); });
    ASSERT_TRUE(list.ok);
    EXPECT_EQ(handed, list.entries.size());
}

} // namespace
