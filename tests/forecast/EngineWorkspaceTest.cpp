// One workspace and one result list serve child after child: each answer must
// be the one a fresh engine call gives, whatever the child before left behind
// (more doses, other series, an error, one group instead of all).
#include "forecast/Engine.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace mirelto::forecast;

namespace {

struct Child {
    const char *what;
    Patient patient;
    std::vector<GivenDose> doses;
    Day assessment = 0;
    int group = -1;
};

// The first `count` doses of each group's first series, each at its minimum
// age plus `late` days, and `early` days before it for every third dose (so
// that some do not count).
std::vector<GivenDose> dosesOf(const ScheduleData &data, Day birth, size_t count, int late,
                               int early) {
    std::vector<GivenDose> doses;
    for (size_t round = 0; round < 6 && doses.size() < count; ++round)
        for (const VaccineGroup &g : data.groups) {
            if (doses.size() >= count || g.antigens.empty())
                break;
            const Antigen &a = data.antigens[size_t(g.antigens.front())];
            if (a.series.empty() || a.series.front().doses.size() <= round)
                continue;
            const TargetDose &t = a.series.front().doses[round];
            if (t.preferable.empty() || t.ages.empty())
                continue;
            Day date = t.ages.front().min.addOr(birth, data.policy.monthEnd, birth) + late;
            if (doses.size() % 3 == 2)
                date = std::max(birth, date - early);
            const Code code = t.preferable.front().code;
            doses.push_back(GivenDose{date, data.cvxCodes[size_t(code)], code});
        }
    return doses;
}

std::vector<Child> children(const ScheduleData &data) {
    std::vector<Child> out;
    const auto add = [&](const char *what, const char *birth, size_t count, int late, int early,
                         const char *asOf, int group) {
        Child c;
        c.what = what;
        c.patient.birth = parseIso(QString::fromLatin1(birth));
        c.patient.gender = 'F';
        c.doses = dosesOf(data, c.patient.birth, count, late, early);
        c.assessment = parseIso(QString::fromLatin1(asOf));
        c.group = group;
        out.push_back(c);
    };
    add("twenty doses", "2019-03-31", 20, 0, 20, "2025-04-15", -1);
    add("no dose", "2023-01-31", 0, 0, 0, "2025-04-15", -1);
    add("a few late ones", "2021-08-31", 6, 90, 0, "2025-04-15", -1);
    add("born on the 29th of February", "2024-02-29", 12, 3, 40, "2026-02-28", -1);
    add("one group", "2019-03-31", 20, 0, 20, "2025-04-15", 1);
    add("older, many doses", "2012-05-15", 30, 10, 5, "2025-04-15", -1);
    Child unknown = out.front();
    unknown.what = "a vaccine the schedule lacks";
    unknown.doses[3] = GivenDose{unknown.doses[3].date, QStringLiteral("no-such-code")};
    out.push_back(unknown);
    return out;
}

void expectSame(const DoseResult &a, const DoseResult &b) {
    EXPECT_EQ(a.status, b.status);
    EXPECT_EQ(a.reason, b.reason);
    EXPECT_EQ(a.failed, b.failed);
    EXPECT_EQ(a.target, b.target);
}

void expectSame(const Forecast &a, const Forecast &b) {
    EXPECT_EQ(a.status, b.status);
    EXPECT_EQ(a.nextDose, b.nextDose);
    EXPECT_EQ(a.earliest, b.earliest);
    EXPECT_EQ(a.recommended, b.recommended);
    EXPECT_EQ(a.pastDue, b.pastDue);
    EXPECT_EQ(a.latest, b.latest);
}

void expectSame(const std::vector<GroupResult> &got, const std::vector<GroupResult> &want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t g = 0; g < got.size(); ++g) {
        SCOPED_TRACE("group " + std::to_string(want[g].group));
        EXPECT_EQ(got[g].group, want[g].group);
        expectSame(got[g].forecast, want[g].forecast);
        ASSERT_EQ(got[g].doses.size(), want[g].doses.size());
        for (size_t i = 0; i < got[g].doses.size(); ++i)
            expectSame(got[g].doses[i], want[g].doses[i]);
        ASSERT_EQ(got[g].antigens.size(), want[g].antigens.size());
        for (size_t a = 0; a < got[g].antigens.size(); ++a) {
            const AntigenResult &x = got[g].antigens[a];
            const AntigenResult &y = want[g].antigens[a];
            EXPECT_EQ(x.antigen, y.antigen);
            EXPECT_EQ(x.series, y.series);
            expectSame(x.forecast, y.forecast);
            ASSERT_EQ(x.doses.size(), y.doses.size());
            for (size_t i = 0; i < x.doses.size(); ++i)
                expectSame(x.doses[i], y.doses[i]);
        }
    }
}

class EngineWorkspaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QString china = QStringLiteral(":/forecast/china-nip");
        if (!QDir(china).exists())
            GTEST_SKIP() << "the national schedule is not shipped in this build";
        QString error;
        ASSERT_TRUE(ScheduleData::load(china, &m_data, &error)) << error.toStdString();
    }

    // What a fresh call answers: a workspace and a result list of its own.
    struct Answer {
        bool ok = false;
        QString error;
        std::vector<GroupResult> groups;
    };
    Answer fresh(const Child &c) const {
        Answer a;
        EngineWorkspace workspace;
        a.ok = Engine(m_data).evaluate(c.patient, c.doses, c.assessment, c.group, &a.groups,
                                       &a.error, workspace);
        return a;
    }

    ScheduleData m_data;
};

} // namespace

TEST_F(EngineWorkspaceTest, EachChildAnswersAsIfAlone) {
    const std::vector<Child> all = children(m_data);
    std::vector<Answer> alone;
    for (const Child &c : all)
        alone.push_back(fresh(c));
    ASSERT_TRUE(alone.front().ok);
    ASSERT_FALSE(alone.back().ok);
    // Forwards, backwards, and each child twice running, through one workspace
    // and one result list; then the same through the thread's own workspace.
    std::vector<size_t> order;
    for (size_t i = 0; i < all.size(); ++i)
        order.insert(order.end(), {i, i});
    for (size_t i = all.size(); i-- > 0;)
        order.push_back(i);
    const Engine engine(m_data);
    for (bool own : {true, false}) {
        EngineWorkspace workspace;
        std::vector<GroupResult> groups;
        for (size_t i : order) {
            SCOPED_TRACE(std::string(all[i].what) + (own ? ", a workspace passed in" : ""));
            const Child &c = all[i];
            QString error;
            const bool ok =
                own ? engine.evaluate(c.patient, c.doses, c.assessment, c.group, &groups, &error,
                                      workspace)
                    : engine.evaluate(c.patient, c.doses, c.assessment, c.group, &groups, &error);
            ASSERT_EQ(ok, alone[i].ok);
            if (!ok) {
                EXPECT_EQ(error, alone[i].error);
                EXPECT_TRUE(groups.empty());
                continue;
            }
            expectSame(groups, alone[i].groups);
        }
    }
}
