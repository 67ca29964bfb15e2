#include "forecast/Engine.h"
#include "FixtureSchedule.h"

#include <gtest/gtest.h>

using namespace mirelto::forecast;

namespace {

Day iso(const char *text) {
    return parseIso(QString::fromLatin1(text));
}

struct Given {
    const char *date;
    const char *vaccine;
};

class EngineTest : public ::testing::Test {
protected:
    void load(FixtureSchedule &fixture) {
        QString error;
        ASSERT_TRUE(ScheduleData::load(fixture.write(), &m_data, &error)) << error.toStdString();
    }

    GroupResult run(const std::vector<Given> &given, const char *today = "2030-01-01",
                    const char *birth = "2024-01-15") {
        Engine engine(m_data);
        Patient patient;
        patient.birth = iso(birth);
        std::vector<GivenDose> doses;
        for (const Given &g : given)
            doses.push_back(GivenDose{iso(g.date), QString::fromLatin1(g.vaccine)});
        std::vector<GroupResult> out;
        QString error;
        EXPECT_TRUE(engine.evaluate(patient, doses, iso(today),
                                    m_data.groupIndex(QStringLiteral("Alpha")), &out, &error))
            << error.toStdString();
        return out.empty() ? GroupResult{} : out.front();
    }

    ScheduleData m_data;
};

struct DoseCase {
    const char *what;
    std::vector<Given> doses;
    std::vector<DoseResult> expected;
};

} // namespace

// Born 2024-01-15: 12 months is 2025-01-15, the grace of 4 days reaches back to 01-11.
TEST_F(EngineTest, EvaluatesEachDoseWithItsReason) {
    FixtureSchedule fixture;
    load(fixture);
    const DoseResult valid{DoseStatus::Valid, DoseReason::None};
    const auto notValid = [](DoseReason r) { return DoseResult{DoseStatus::NotValid, r}; };
    const DoseCase cases[] = {
        {"on the minimum age", {{"2025-01-15", "A1"}}, {valid}},
        {"at the grace's first day", {{"2025-01-11", "A1"}}, {valid}},
        {"a day before the grace", {{"2025-01-10", "A1"}}, {notValid(DoseReason::TooYoung)}},
        {"on the maximum age",
         {{"2029-01-15", "A1"}},
         {DoseResult{DoseStatus::Extraneous, DoseReason::TooOld}}},
        {"allowable vaccine", {{"2025-02-01", "A2"}}, {valid}},
        {"inadvertent vaccine", {{"2025-02-01", "A9"}}, {notValid(DoseReason::Inadvertent)}},
        {"vaccine with no rule here",
         {{"2025-02-01", "X1"}},
         {notValid(DoseReason::NotPreferableOrAllowable)}},
        {"second dose 24 days after (4 weeks less the grace)",
         {{"2025-04-01", "A1"}, {"2025-04-25", "A1"}},
         {valid, valid}},
        {"second dose 23 days after",
         {{"2025-04-01", "A1"}, {"2025-04-24", "A1"}},
         {valid, notValid(DoseReason::TooSoon)}},
        {"the interval counts from a dose that did not count",
         {{"2025-02-01", "A1"}, {"2025-04-10", "A1"}, {"2025-04-20", "A1"}},
         {valid, notValid(DoseReason::TooYoung), notValid(DoseReason::TooSoon)}},
        {"a dose after the series is complete",
         {{"2025-04-01", "A1"}, {"2025-06-01", "A1"}, {"2025-08-01", "A1"}},
         {valid, valid, DoseResult{DoseStatus::Extraneous, DoseReason::SeriesComplete}}},
        {"live vaccine 20 days after another",
         {{"2025-03-01", "B1"}, {"2025-03-21", "A1"}},
         {DoseResult{}, notValid(DoseReason::LiveVirusConflict)}},
        {"live vaccine 24 days after another",
         {{"2025-03-01", "B1"}, {"2025-03-25", "A1"}},
         {DoseResult{}, valid}},
        {"live vaccines on the same day",
         {{"2025-03-01", "B1"}, {"2025-03-01", "A1"}},
         {DoseResult{}, valid}},
        {"order of entry does not matter",
         {{"2025-06-01", "A1"}, {"2025-04-01", "A1"}},
         {valid, valid}},
    };
    for (const DoseCase &c : cases) {
        SCOPED_TRACE(c.what);
        const GroupResult r = run(c.doses);
        ASSERT_EQ(r.doses.size(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(int(r.doses[i].status), int(c.expected[i].status)) << "dose " << i + 1;
            EXPECT_EQ(int(r.doses[i].reason), int(c.expected[i].reason)) << "dose " << i + 1;
        }
    }
}

// A dose can fail several checks at once; the first in order (age, interval,
// live virus, vaccine) names it, and every one is kept.
TEST_F(EngineTest, KeepsEveryCheckADoseFailed) {
    FixtureSchedule fixture;
    load(fixture);
    using R = DoseReason;
    struct Case {
        const char *what;
        std::vector<Given> doses;
        DoseReason reason;              // of the last dose
        std::vector<DoseReason> failed; // of the last dose
    };
    const Case cases[] = {
        {"valid", {{"2025-04-01", "A1"}, {"2025-06-01", "A1"}}, R::None, {}},
        {"too young and too soon",
         {{"2025-02-01", "A1"}, {"2025-02-20", "A1"}},
         R::TooYoung,
         {R::TooYoung, R::TooSoon}},
        {"too soon and after a live vaccine",
         {{"2025-04-01", "A1"}, {"2025-04-10", "B1"}, {"2025-04-20", "A1"}},
         R::TooSoon,
         {R::TooSoon, R::LiveVirusConflict}},
        {"too young, too soon and no vaccine of the dose",
         {{"2025-04-01", "A1"}, {"2025-04-10", "X1"}},
         R::TooYoung,
         {R::TooYoung, R::TooSoon, R::NotPreferableOrAllowable}},
        {"inadvertent, though too young as well",
         {{"2025-01-01", "A9"}},
         R::Inadvertent,
         {R::Inadvertent}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const DoseResult last = run(c.doses).doses.back();
        EXPECT_EQ(int(last.reason), int(c.reason));
        std::uint16_t expected = 0;
        for (DoseReason r : c.failed)
            expected |= DoseResult::bit(r);
        EXPECT_EQ(last.failed, expected);
    }
}

// Dose 2: 15 months (2025-04-15, with the grace 04-11), 4 weeks after dose 1
// (with the grace 24 days). The grace holds only after a dose that counted or
// failed for another reason than its age or interval.
TEST_F(EngineTest, NoGraceAfterADoseTooYoungOrTooSoon) {
    FixtureSchedule fixture;
    load(fixture);
    const DoseResult valid{DoseStatus::Valid, DoseReason::None};
    const auto notValid = [](DoseReason r) { return DoseResult{DoseStatus::NotValid, r}; };
    const DoseCase cases[] = {
        {"in the age's grace after a valid dose",
         {{"2025-02-01", "A1"}, {"2025-04-12", "A1"}},
         {valid, valid}},
        {"in the age's grace after a dose too soon",
         {{"2025-02-01", "A1"}, {"2025-02-10", "A1"}, {"2025-04-12", "A1"}},
         {valid, notValid(DoseReason::TooYoung), notValid(DoseReason::TooYoung)}},
        {"on the age after a dose too soon",
         {{"2025-02-01", "A1"}, {"2025-02-10", "A1"}, {"2025-04-15", "A1"}},
         {valid, notValid(DoseReason::TooYoung), valid}},
        {"in the interval's grace after a dose too soon",
         {{"2025-04-01", "A1"}, {"2025-04-20", "A1"}, {"2025-05-15", "A1"}},
         {valid, notValid(DoseReason::TooSoon), notValid(DoseReason::TooSoon)}},
        {"in the interval's grace after a dose of the wrong vaccine",
         {{"2025-04-01", "A1"}, {"2025-05-01", "X1"}, {"2025-05-26", "A1"}},
         {valid, notValid(DoseReason::NotPreferableOrAllowable), valid}},
    };
    for (const DoseCase &c : cases) {
        SCOPED_TRACE(c.what);
        const GroupResult r = run(c.doses);
        ASSERT_EQ(r.doses.size(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(int(r.doses[i].status), int(c.expected[i].status)) << "dose " << i + 1;
            EXPECT_EQ(int(r.doses[i].reason), int(c.expected[i].reason)) << "dose " << i + 1;
        }
    }
}

TEST_F(EngineTest, WithoutGraceTheMinimumAgeIsTheLimit) {
    FixtureSchedule fixture(QStringLiteral(R"("policy": {"gracePeriodDays": 0})"));
    load(fixture);
    EXPECT_EQ(run({{"2025-01-14", "A1"}}).doses[0].reason, DoseReason::TooYoung);
    EXPECT_EQ(run({{"2025-01-15", "A1"}}).doses[0].status, DoseStatus::Valid);
    // A given absolute minimum wins over the policy.
    FixtureSchedule given(QStringLiteral(R"("policy": {"gracePeriodDays": 0})"));
    given.changeAlpha(QStringLiteral(R"("absMinAge": "", "minAge": "12 months")"),
                      QStringLiteral(R"("absMinAge": "11 months", "minAge": "12 months")"));
    load(given);
    EXPECT_EQ(run({{"2024-12-15", "A1"}}).doses[0].status, DoseStatus::Valid);
}

TEST_F(EngineTest, ForecastsTheNextDoseDates) {
    FixtureSchedule fixture;
    load(fixture);
    struct Case {
        const char *what;
        std::vector<Given> doses;
        const char *today;
        SeriesStatus status;
        int next;
        const char *earliest, *recommended, *pastDue;
    };
    const Case cases[] = {
        {"nothing given",
         {},
         "2024-06-01",
         SeriesStatus::NotComplete,
         1,
         "2025-01-15",
         "2025-01-15",
         "2025-05-14"},
        // Dose 2: 15 months of age, or 4 weeks after dose 1, whichever is later.
        {"dose 1 early in life",
         {{"2025-01-20", "A1"}},
         "2025-02-01",
         SeriesStatus::NotComplete,
         2,
         "2025-04-15",
         "2028-01-15",
         "2031-01-14"},
        {"dose 1 late",
         {{"2025-06-10", "A1"}},
         "2025-06-10",
         SeriesStatus::NotComplete,
         2,
         "2025-07-08",
         "2028-01-15",
         "2031-01-14"},
        // A live vaccine waits 28 days after another live one.
        {"live dose given",
         {{"2025-01-10", "B1"}},
         "2025-01-12",
         SeriesStatus::NotComplete,
         1,
         "2025-02-07",
         "2025-02-07",
         "2025-05-14"},
        {"complete",
         {{"2025-02-01", "A1"}, {"2025-05-01", "A1"}},
         "2025-06-01",
         SeriesStatus::Complete,
         0,
         nullptr,
         nullptr,
         nullptr},
        {"past the maximum age with no dose",
         {},
         "2029-01-15",
         SeriesStatus::AgedOut,
         0,
         nullptr,
         nullptr,
         nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Forecast f = run(c.doses, c.today).forecast;
        EXPECT_EQ(int(f.status), int(c.status));
        EXPECT_EQ(f.nextDose, c.next);
        if (c.earliest) {
            EXPECT_EQ(isoText(f.earliest), QString::fromLatin1(c.earliest));
            EXPECT_EQ(isoText(f.recommended), QString::fromLatin1(c.recommended));
            EXPECT_EQ(isoText(f.pastDue), QString::fromLatin1(c.pastDue));
        }
    }
}

TEST_F(EngineTest, ClampedMonthEndMovesTheForecastBackADay) {
    // Born 2024-01-31: 12 months + 1 month lands on "31 Feb 2025".
    FixtureSchedule first;
    first.changeAlpha(QStringLiteral(R"("minAge": "12 months", "earliestRecAge": "12 months")"),
                      QStringLiteral(R"("minAge": "13 months", "earliestRecAge": "13 months")"));
    load(first);
    EXPECT_EQ(isoText(run({}, "2024-06-01", "2024-01-31").forecast.earliest),
              QStringLiteral("2025-03-01"));
    FixtureSchedule clamp(QStringLiteral(R"("policy": {"monthEnd": "clampToLastDay"})"));
    clamp.changeAlpha(QStringLiteral(R"("minAge": "12 months", "earliestRecAge": "12 months")"),
                      QStringLiteral(R"("minAge": "13 months", "earliestRecAge": "13 months")"));
    load(clamp);
    EXPECT_EQ(isoText(run({}, "2024-06-01", "2024-01-31").forecast.earliest),
              QStringLiteral("2025-02-28"));
}

TEST_F(EngineTest, ADoseOfAnUnknownVaccineIsAnErrorNamingIt) {
    FixtureSchedule fixture;
    load(fixture);
    Engine engine(m_data);
    Patient patient;
    patient.birth = iso("2024-01-15");
    std::vector<GroupResult> out;
    QString error;
    EXPECT_FALSE(engine.evaluate(
        patient,
        {{iso("2025-02-01"), QStringLiteral("A1")}, {iso("2025-03-01"), QStringLiteral("ZZ9")}},
        iso("2025-06-01"), -1, &out, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("ZZ9"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("2"))) << error.toStdString();
    EXPECT_TRUE(out.empty());
}

TEST_F(EngineTest, AllGroupsAnswerTogether) {
    FixtureSchedule fixture;
    load(fixture);
    Engine engine(m_data);
    Patient patient;
    patient.birth = iso("2024-01-15");
    std::vector<GroupResult> out;
    QString error;
    ASSERT_TRUE(engine.evaluate(patient, {{iso("2025-02-01"), QStringLiteral("B1")}},
                                iso("2025-06-01"), -1, &out, &error));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].forecast.status, SeriesStatus::NotComplete); // Alpha: nothing given
    EXPECT_EQ(out[1].forecast.status, SeriesStatus::Complete);    // Beta: its one dose
    EXPECT_EQ(out[1].doses[0].status, DoseStatus::Valid);
    EXPECT_EQ(out[0].doses[0].status, DoseStatus::NotEvaluated);
}

// Dose 2 is not needed once the child is 4, or after a dose of A2.
TEST_F(EngineTest, ConditionalSkipEndsTheSeriesEarly) {
    FixtureSchedule fixture;
    fixture.changeAlpha(QStringLiteral(R"("inadvertentVaccine": [], "conditionalSkip": []}]}]})"),
                        QStringLiteral(R"("inadvertentVaccine": [], "conditionalSkip": [
          {"context": "Both", "setLogic": "OR", "set": [
            {"setID": "1", "conditionLogic": "", "condition": [{"conditionType": "Age", "beginAge": "4 years"}]},
            {"setID": "2", "conditionLogic": "", "condition": [{"conditionType": "Vaccine Count by Age",
              "beginAge": "", "endAge": "", "doseCount": "0", "doseType": "Total",
              "doseCountLogic": "greater than", "vaccineTypes": "A2"}]}]}]}]}]})"));
    load(fixture);
    struct Case {
        const char *what;
        std::vector<Given> doses;
        const char *today;
        SeriesStatus status;
    };
    const Case cases[] = {
        {"one dose, 3 years old", {{"2025-02-01", "A1"}}, "2027-01-14", SeriesStatus::NotComplete},
        {"one dose, 4 years old", {{"2025-02-01", "A1"}}, "2028-01-15", SeriesStatus::Complete},
        {"one dose of A2", {{"2025-02-01", "A2"}}, "2025-06-01", SeriesStatus::Complete},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(int(run(c.doses, c.today).forecast.status), int(c.status));
    }
    // Evaluated at its own date: a dose given at 4 years finds dose 2 skipped,
    // so it is extraneous rather than dose 2.
    const GroupResult late = run({{"2025-02-01", "A1"}, {"2028-02-01", "A1"}}, "2028-03-01");
    EXPECT_EQ(late.doses[1].status, DoseStatus::Extraneous);
}

TEST_F(EngineTest, ObservationsMakeTheChildImmuneOrContraindicated) {
    FixtureSchedule fixture;
    fixture.changeAlpha(
        QStringLiteral(R"("immunity": null, "contraindications": null,)"),
        QStringLiteral(
            R"("immunity": {"clinicalHistory": [{"guidelineCode": "020"}], "dateOfBirth": []},
          "contraindications": {"vaccineGroup": {"contraindication": [
            {"observationCode": "080", "beginAge": "", "endAge": ""}]}, "vaccine": null},)"));
    load(fixture);
    Engine engine(m_data);
    const auto statusWith = [&](int observation) {
        Patient patient;
        patient.birth = iso("2024-01-15");
        patient.observations.push_back(Observation{observation, iso("2025-01-01")});
        std::vector<GroupResult> out;
        QString error;
        engine.evaluate(patient, {}, iso("2025-06-01"), m_data.groupIndex(QStringLiteral("Alpha")),
                        &out, &error);
        return out.empty() ? SeriesStatus::NotRecommended : out.front().forecast.status;
    };
    EXPECT_EQ(statusWith(20), SeriesStatus::Immune);
    EXPECT_EQ(statusWith(80), SeriesStatus::Contraindicated);
    EXPECT_EQ(statusWith(99), SeriesStatus::NotComplete);
}

// Odd records answer without a crash: a dose before birth, an assessment before
// birth, many doses on one day, a dose on 29 February.
TEST_F(EngineTest, OddRecordsAnswerWithoutACrash) {
    FixtureSchedule fixture;
    load(fixture);
    const GroupResult beforeBirth = run({{"2023-12-01", "A1"}}, "2025-06-01");
    EXPECT_EQ(beforeBirth.doses[0].reason, DoseReason::TooYoung);
    const GroupResult unborn = run({}, "2023-06-01");
    EXPECT_EQ(unborn.forecast.status, SeriesStatus::NotComplete);
    EXPECT_EQ(isoText(unborn.forecast.earliest), QStringLiteral("2025-01-15"));
    std::vector<Given> many(60, Given{"2025-06-01", "A1"});
    const GroupResult sameDay = run(many, "2025-07-01");
    ASSERT_EQ(sameDay.doses.size(), 60u);
    EXPECT_EQ(sameDay.doses[0].status, DoseStatus::Valid);
    EXPECT_EQ(sameDay.doses[1].reason, DoseReason::TooSoon);
    // Born on 29 February: 12 months is "29 February 2025", that is 1 March.
    const GroupResult leap = run({{"2025-02-01", "A1"}}, "2025-06-01", "2024-02-29");
    EXPECT_EQ(leap.doses[0].reason, DoseReason::TooYoung);
    EXPECT_EQ(isoText(leap.forecast.earliest), QStringLiteral("2025-03-01"));
}
