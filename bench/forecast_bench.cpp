// Cost of the schedule engine: loading a schedule, answering one of CDC's cases,
// and evaluating and forecasting every group for one child with 20 doses (the
// lists evaluate a million children). The China schedule shipped with the
// program is used when it is there, CDC's data otherwise.
#include "forecast/Engine.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace mirelto::forecast;

namespace {

const QString kCdsiDir = QStringLiteral(MIRELTO_BENCH_CDSI_DIR);

QString childSchedule() {
    const QString china = QStringLiteral(":/forecast/china-nip");
    return QFile::exists(china + QStringLiteral("/index.json"))
               ? china
               : kCdsiDir + QStringLiteral("/supporting");
}

const ScheduleData &loaded(const QString &dir) {
    static QHash<QString, ScheduleData *> cache;
    if (!cache.contains(dir)) {
        auto *data = new ScheduleData;
        QString error;
        if (!ScheduleData::load(dir, data, &error))
            std::fprintf(stderr, "%s\n", qPrintable(error));
        cache.insert(dir, data);
    }
    return *cache.value(dir);
}

void BM_LoadSchedule(benchmark::State &state, const QString &dir) {
    for (auto _ : state) {
        ScheduleData data;
        QString error;
        if (!ScheduleData::load(dir, &data, &error)) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        benchmark::DoNotOptimize(data.antigens.size());
    }
}

struct Case {
    Patient patient;
    std::vector<GivenDose> doses;
    Day assessment = 0;
    int group = 0;
};

std::vector<Case> healthyCases(const ScheduleData &data) {
    QFile file(kCdsiDir + QStringLiteral("/cases.json"));
    std::vector<Case> cases;
    if (!file.open(QIODevice::ReadOnly))
        return cases;
    for (const QJsonValue &v :
         QJsonDocument::fromJson(file.readAll()).object().value(u"cases").toArray()) {
        const QJsonObject o = v.toObject();
        if (o.value(u"suite").toString() != u"healthy")
            continue;
        Case c;
        c.patient.birth = parseIso(o.value(u"dob").toString());
        c.patient.gender = char(o.value(u"gender").toString().at(0).toLatin1());
        c.assessment = parseIso(o.value(u"assessmentDate").toString());
        c.group = data.groupIndex(o.value(u"vaccineGroup").toString());
        for (const QJsonValue &d : o.value(u"doses").toArray())
            c.doses.push_back(GivenDose{parseIso(d.toObject().value(u"date").toString()),
                                        d.toObject().value(u"cvx").toString()});
        if (c.group >= 0)
            cases.push_back(c);
    }
    return cases;
}

// One case per iteration, taking the healthy cases in turn.
void BM_OneCdsiCase(benchmark::State &state) {
    const ScheduleData &data = loaded(kCdsiDir + QStringLiteral("/supporting"));
    const std::vector<Case> cases = healthyCases(data);
    if (cases.empty()) {
        state.SkipWithError("no cases");
        return;
    }
    const Engine engine(data);
    std::vector<GroupResult> out;
    QString error;
    size_t i = 0;
    for (auto _ : state) {
        const Case &c = cases[i++ % cases.size()];
        engine.evaluate(c.patient, c.doses, c.assessment, c.group, &out, &error);
        benchmark::DoNotOptimize(out.data());
    }
}

// A child of six with 20 doses: the first doses of each group's default series,
// each at its minimum age and at least four weeks after the one before.
Case twentyDoseChild(const ScheduleData &data) {
    Case c;
    c.patient.birth = dayOf(2019, 3, 31);
    c.patient.gender = 'F';
    c.assessment = dayOf(2025, 4, 15);
    c.group = -1;
    for (size_t round = 0; round < 6 && c.doses.size() < 20; ++round)
        for (const VaccineGroup &g : data.groups) {
            if (c.doses.size() >= 20 || g.antigens.empty())
                break;
            const Antigen &a = data.antigens[size_t(g.antigens.front())];
            if (a.series.empty() || a.series.front().doses.size() <= round)
                continue;
            const TargetDose &t = a.series.front().doses[round];
            if (t.preferable.empty() || t.ages.empty())
                continue;
            Day date =
                t.ages.front().min.addOr(c.patient.birth, data.policy.monthEnd, c.patient.birth);
            for (const GivenDose &d : c.doses)
                if (d.vaccine == data.cvxCodes[size_t(t.preferable.front().code)])
                    date = std::max(date, d.date + 28);
            if (date < c.assessment)
                c.doses.push_back(GivenDose{date, data.cvxCodes[size_t(t.preferable.front().code)],
                                            t.preferable.front().code});
        }
    return c;
}

void BM_ChildTwentyDosesEveryGroup(benchmark::State &state) {
    const ScheduleData &data = loaded(childSchedule());
    const Case c = twentyDoseChild(data);
    const Engine engine(data);
    std::vector<GroupResult> out;
    QString error;
    for (auto _ : state) {
        engine.evaluate(c.patient, c.doses, c.assessment, -1, &out, &error);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetLabel(QStringLiteral("%1, %2 doses, %3 groups")
                       .arg(childSchedule().startsWith(u':') ? QStringLiteral("China")
                                                             : QStringLiteral("CDSi"))
                       .arg(c.doses.size())
                       .arg(data.groups.size())
                       .toStdString());
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::RegisterBenchmark("LoadSchedule/CDSi", BM_LoadSchedule,
                                 kCdsiDir + QStringLiteral("/supporting"))
        ->Unit(benchmark::kMillisecond);
    if (childSchedule().startsWith(u':'))
        benchmark::RegisterBenchmark("LoadSchedule/China", BM_LoadSchedule, childSchedule())
            ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("OneCdsiCase", BM_OneCdsiCase)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("ChildTwentyDosesEveryGroup", BM_ChildTwentyDosesEveryGroup)
        ->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
