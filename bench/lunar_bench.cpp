// The converter's lookups on the full date table (1950 to 2049, one record a
// day): what opening the pop-up reads, and one conversion each way.
#include "shell/LunarLookup.h"
#include "store/DataFiles.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace mirelto;

namespace {

// Prepares the data files once in a temporary folder and records in ok whether that worked. The
// folder is declared before files, so it is built first and its path exists when the constructor
// body runs, and it outlives files on destruction.
struct StartFile {
    QTemporaryDir folder;
    store::DataFiles files;
    bool ok = false;
    StartFile() {
        QStringList errors;
        ok = store::DataFileSetup::prepare(folder.path(), &files, &errors);
    }
};

// A function-local static, built on the first call, so all three benchmarks share one preparation
// per process.
StartFile &startFile() {
    static StartFile file;
    return file;
}

// Times what opening the pop-up reads: the table's first and last entries and the lunar text of
// 2049-12-31. It skips with an error if the files were not prepared.
void LunarOpening(benchmark::State &state) {
    if (!startFile().ok) {
        state.SkipWithError("data files not made");
        return;
    }
    // The lookup is built outside the loop, so only the queries are timed.
    shell::LunarLookup lookup(*startFile().files.start);
    for (auto _ : state) {
        auto first = lookup.first();
        auto last = lookup.last();
        QString today = lookup.lunarOf(QDate(2049, 12, 31));
        benchmark::DoNotOptimize(first);
        benchmark::DoNotOptimize(last);
        benchmark::DoNotOptimize(today);
    }
}
BENCHMARK(LunarOpening)->Unit(benchmark::kMillisecond);

void LunarSolarToLunar(benchmark::State &state) {
    if (!startFile().ok) {
        state.SkipWithError("data files not made");
        return;
    }
    shell::LunarLookup lookup(*startFile().files.start);
    for (auto _ : state) {
        QString lunar = lookup.lunarOf(QDate(2049, 12, 31));
        benchmark::DoNotOptimize(lunar);
    }
}
BENCHMARK(LunarSolarToLunar)->Unit(benchmark::kMillisecond);

void LunarLunarToSolar(benchmark::State &state) {
    if (!startFile().ok) {
        state.SkipWithError("data files not made");
        return;
    }
    shell::LunarLookup lookup(*startFile().files.start);
    for (auto _ : state) {
        // The reverse conversion, from a lunar date given as text.
        auto solar = lookup.solarOf(QStringLiteral("49-12-29"));
        benchmark::DoNotOptimize(solar);
    }
}
BENCHMARK(LunarLunarToSolar)->Unit(benchmark::kMillisecond);

} // namespace

// The application object exists before any benchmark first calls startFile().
int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
