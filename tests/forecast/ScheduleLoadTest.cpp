#include "FixtureSchedule.h"
#include "forecast/ScheduleData.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace mirelto::forecast;

namespace {

QString loadError(FixtureSchedule &fixture, const QString &leaveOut = QString()) {
    ScheduleData data;
    QString error;
    EXPECT_FALSE(ScheduleData::load(fixture.write(leaveOut), &data, &error));
    return error;
}

} // namespace

TEST(ScheduleLoadTest, LoadsTheFixtureWithItsPolicy) {
    FixtureSchedule fixture(
        QStringLiteral(R"("policy": {"gracePeriodDays": 0, "monthEnd": "clampToLastDay"})"));
    ScheduleData data;
    QString error;
    ASSERT_TRUE(ScheduleData::load(fixture.write(), &data, &error)) << error.toStdString();
    EXPECT_EQ(data.policy.gracePeriodDays, 0);
    EXPECT_EQ(data.policy.monthEnd, MonthEnd::ClampToLastDay);
    ASSERT_EQ(data.antigens.size(), 2u);
    EXPECT_EQ(data.antigens[0].series[0].doses.size(), 2u);
    EXPECT_GE(data.codeOf(QStringLiteral("A1")), 0);
    EXPECT_EQ(data.codeOf(QStringLiteral("ZZ")), -1);
}

TEST(ScheduleLoadTest, WithoutPolicyTheGraceIsFourDaysAndTheDayMovesOn) {
    FixtureSchedule fixture;
    ScheduleData data;
    QString error;
    ASSERT_TRUE(ScheduleData::load(fixture.write(), &data, &error)) << error.toStdString();
    EXPECT_EQ(data.policy.gracePeriodDays, 4);
    EXPECT_EQ(data.policy.monthEnd, MonthEnd::FirstOfNextMonth);
}

TEST(ScheduleLoadTest, BadDataNamesTheFileAndTheElement) {
    struct Case {
        const char *what;
        QString from, to;     // change to the Alpha file ("" = none)
        QString leaveOut;     // file left out
        QStringList mentions; // what the message must name
    };
    const Case cases[] = {
        {"period that does not parse",
         QStringLiteral(R"("minAge": "15 months")"),
         QStringLiteral(R"("minAge": "15 monts")"),
         {},
         {QStringLiteral("antigens/Alpha.json"), QStringLiteral("Dose 2"), QStringLiteral("minAge"),
          QStringLiteral("15 monts")}},
        {"unknown vaccine",
         QStringLiteral(R"({"cvx": "A2", "beginAge")"),
         QStringLiteral(R"({"cvx": "Q7", "beginAge")"),
         {},
         {QStringLiteral("antigens/Alpha.json"), QStringLiteral("allowableVaccine"),
          QStringLiteral("Q7")}},
        {"date that does not parse",
         QStringLiteral(R"("maxAge": "5 years", "effectiveDate": "")"),
         QStringLiteral(R"("maxAge": "5 years", "effectiveDate": "2025-13-01")"),
         {},
         {QStringLiteral("effectiveDate"), QStringLiteral("2025-13-01")}},
        {"missing antigen file",
         {},
         {},
         QStringLiteral("antigens/Beta.json"),
         {QStringLiteral("antigens/Beta.json")}},
        {"missing schedule file",
         {},
         {},
         QStringLiteral("schedule.json"),
         {QStringLiteral("schedule.json")}},
        {"missing index", {}, {}, QStringLiteral("index.json"), {QStringLiteral("index.json")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FixtureSchedule fixture;
        if (!c.from.isEmpty())
            fixture.changeAlpha(c.from, c.to);
        const QString error = loadError(fixture, c.leaveOut);
        for (const QString &m : c.mentions)
            EXPECT_TRUE(error.contains(m)) << error.toStdString() << " lacks " << m.toStdString();
    }
}

TEST(ScheduleLoadTest, RejectsAnUnknownPolicy) {
    FixtureSchedule fixture(QStringLiteral(R"("policy": {"monthEnd": "roundDown"})"));
    EXPECT_TRUE(loadError(fixture).contains(QStringLiteral("roundDown")));
    FixtureSchedule negative(QStringLiteral(R"("policy": {"gracePeriodDays": -1})"));
    EXPECT_TRUE(loadError(negative).contains(QStringLiteral("gracePeriodDays")));
}

TEST(ScheduleLoadTest, BrokenJsonIsAnErrorNotACrash) {
    FixtureSchedule fixture;
    fixture.changeAlpha(QStringLiteral("\"series\": ["), QStringLiteral("\"series\": [[{"));
    EXPECT_TRUE(loadError(fixture).contains(QStringLiteral("antigens/Alpha.json")));
}

// Every schedule shipped with the program (built into the library from
// src/forecast/data) loads without an error.
TEST(ScheduleLoadTest, ShippedSchedulesLoad) {
    const QStringList names = QDir(QStringLiteral(":/forecast")).entryList(QDir::Dirs);
    if (names.isEmpty())
        GTEST_SKIP() << "no schedule is shipped in this build";
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        ScheduleData data;
        QString error;
        EXPECT_TRUE(ScheduleData::load(QStringLiteral(":/forecast/") + name, &data, &error))
            << error.toStdString();
        EXPECT_FALSE(data.groups.empty());
    }
}
