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

// The reader takes the data's text as written: escapes and Chinese in names,
// codes with spaces around them, flags in any case, lists split on ";".
TEST(ScheduleLoadTest, ReadsTextAsTheDataWritesIt) {
    FixtureSchedule fixture;
    fixture.changeAlpha(QStringLiteral(R"("seriesName": "Alpha 2-dose")"),
                        QStringLiteral(R"("seriesName": "甲 \u4e8c\u5242 \"A\"")"));
    fixture.changeAlpha(QStringLiteral(R"({"cvx": "A2", "beginAge")"),
                        QStringLiteral(R"({"cvx": " A2 ", "beginAge")"));
    fixture.changeAlpha(QStringLiteral(R"("defaultSeries": "Yes")"),
                        QStringLiteral(R"("defaultSeries": "yes")"));
    fixture.changeAlpha(
        QStringLiteral(R"("fromPrevious": "Y", "fromTargetDose": "", "fromMostRecent": "")"),
        QStringLiteral(
            R"("fromPrevious": "N", "fromTargetDose": "", "fromMostRecent": "A2; A1;")"));
    ScheduleData data;
    QString error;
    ASSERT_TRUE(ScheduleData::load(fixture.write(), &data, &error)) << error.toStdString();
    const Series &series = data.antigens[0].series[0];
    EXPECT_EQ(series.name, QStringLiteral("甲 二剂 \"A\""));
    EXPECT_TRUE(series.isDefault);
    EXPECT_EQ(series.doses[0].allowable[0].code, data.codeOf(QStringLiteral("A2")));
    const IntervalRow &interval = series.doses[1].intervals[0];
    EXPECT_EQ(interval.from, IntervalRow::From::MostRecent);
    EXPECT_EQ(interval.codes, (std::vector<Code>{data.codeOf(QStringLiteral("A2")),
                                                 data.codeOf(QStringLiteral("A1"))}));
}

// A file that is no JSON object is refused with the file's name, and for a
// syntax error the place in the file.
TEST(ScheduleLoadTest, BrokenFilesNameTheFileAndThePlace) {
    const QString end = QStringLiteral(R"("conditionalSkip": []}]}]})");
    struct Case {
        const char *what;
        std::vector<std::pair<QString, QString>> changes; // to the Alpha file
        QStringList mentions;
    };
    const Case cases[] = {
        {"cut short",
         {{end, QStringLiteral(R"("conditionalSkip": [)")}},
         {QStringLiteral("antigens/Alpha.json"), QStringLiteral("位置")}},
        {"a comma too many",
         {{QStringLiteral(R"("indication": [],)"), QStringLiteral(R"("indication": [],,)")}},
         {QStringLiteral("antigens/Alpha.json"), QStringLiteral("位置")}},
        {"an array, not an object",
         {{QStringLiteral(R"({"antigen": "Alpha",)"), QStringLiteral(R"([{"antigen": "Alpha",)")},
          {end, end + u']'}},
         {QStringLiteral("antigens/Alpha.json"), QStringLiteral("对象")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FixtureSchedule fixture;
        for (const auto &[from, to] : c.changes)
            fixture.changeAlpha(from, to);
        const QString error = loadError(fixture);
        for (const QString &m : c.mentions)
            EXPECT_TRUE(error.contains(m)) << error.toStdString() << " lacks " << m.toStdString();
    }
}

TEST(ScheduleLoadTest, TextNotInUtf8IsRefused) {
    FixtureSchedule fixture;
    const QString dir = fixture.write();
    QFile beta(dir + QStringLiteral("/antigens/Beta.json"));
    ASSERT_TRUE(beta.open(QIODevice::WriteOnly));
    beta.write("{\"antigen\": \"B\xe9ta\", \"series\": []}");
    beta.close();
    ScheduleData data;
    QString error;
    EXPECT_FALSE(ScheduleData::load(dir, &data, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("antigens/Beta.json"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("UTF-8"))) << error.toStdString();
}

TEST(ScheduleLoadTest, GraceMustBeAWholeNumber) {
    for (const char *grace : {R"("3")", "2.5", "366", "-1e300", "1e300", "null"}) {
        SCOPED_TRACE(grace);
        FixtureSchedule fixture(
            QStringLiteral(R"("policy": {"gracePeriodDays": %1})").arg(QLatin1String(grace)));
        EXPECT_TRUE(loadError(fixture).contains(QStringLiteral("gracePeriodDays")));
    }
    FixtureSchedule whole(QStringLiteral(R"("policy": {"gracePeriodDays": 2})"));
    ScheduleData data;
    QString error;
    ASSERT_TRUE(ScheduleData::load(whole.write(), &data, &error)) << error.toStdString();
    EXPECT_EQ(data.policy.gracePeriodDays, 2);
}
