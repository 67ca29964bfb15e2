// Cost of one preview's schedule: the default vaccine table, and chains of
// references where every row counts from the next one.
#include "schedule/DueDates.h"
#include "schedule/VaccineTable.h"
#include "store/DataFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace mirelto;
using namespace mirelto::schedule;

namespace {

QList<VaccineRow> defaultRows() {
    QTemporaryDir folder;
    store::DataFiles files;
    QStringList errors;
    if (!store::DataFileSetup::prepare(folder.path(), &files, &errors)) {
        std::fprintf(stderr, "%s\n", qPrintable(errors.join(QLatin1Char('\n'))));
        return {};
    }
    return readVaccineRows(*files.start);
}

ScheduleInputs childInputs(QList<VaccineRow> rows) {
    ScheduleInputs inputs;
    inputs.rows = std::move(rows);
    inputs.bornDate = QDate(2025, 3, 10);
    inputs.cardDate = QDate(2025, 3, 12);
    return inputs;
}

void DateOutDefaultTable(benchmark::State &state) {
    ScheduleInputs inputs = childInputs(defaultRows());
    if (inputs.rows.size() != 22) {
        state.SkipWithError("default vaccine table not readable");
        return;
    }
    inputs.given = {QDate(2025, 3, 10)};
    inputs.dayChoice = QStringLiteral("星期三");
    for (auto _ : state) {
        ScheduleResult result = DateOut(inputs);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(DateOutDefaultTable)->Unit(benchmark::kMicrosecond);

// Row i counts from row i + 1 and the last row from the birth, so the first row
// of the table reaches through the whole chain before any date is known.
QList<VaccineRow> chain(int length) {
    QList<VaccineRow> rows;
    for (int i = 0; i < length; ++i) {
        const QString next =
            i + 1 < length ? QStringLiteral("疫苗%1").arg(i + 1) : QStringLiteral("出生时");
        rows.append({QStringLiteral("疫苗%1").arg(i), next, QStringLiteral("一个月"),
                     i % 2 ? QStringLiteral("1日") : QStringLiteral("星期五")});
    }
    return rows;
}

void DateOutReferenceChain(benchmark::State &state) {
    const ScheduleInputs inputs = childInputs(chain(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        ScheduleResult result = DateOut(inputs);
        if (!result.ok)
            state.SkipWithError("chain refused");
        benchmark::DoNotOptimize(result);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(DateOutReferenceChain)
    ->Arg(50)
    ->Arg(100)
    ->Arg(250)
    ->Arg(500)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oN);

} // namespace

int main(int argc, char **argv) {
    // The record store's driver wants an application object.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
