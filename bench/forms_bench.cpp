// Reading numbers from long digit runs: the cost must grow with the length of
// the text, not with its square, and stop growing at the reading limit.
#include "text/DateForms.h"

#include <QString>

#include <benchmark/benchmark.h>

using namespace mirelto::text;

namespace {

void BM_ReadNumber_DigitsThenLetter(benchmark::State &state) {
    const QString text = QString(state.range(0), QLatin1Char('7')) + QLatin1Char('x');
    for (auto _ : state)
        benchmark::DoNotOptimize(forms::readNumber(text));
    state.SetComplexityN(state.range(0));
}

void BM_LeadingNumber_Digits(benchmark::State &state) {
    const QString text = QString(state.range(0), QLatin1Char('7')) + QStringLiteral("年");
    for (auto _ : state)
        benchmark::DoNotOptimize(forms::leadingNumber(text));
    state.SetComplexityN(state.range(0));
}

} // namespace

BENCHMARK(BM_ReadNumber_DigitsThenLetter)->RangeMultiplier(4)->Range(100, 102400)->Complexity();
BENCHMARK(BM_LeadingNumber_Digits)->RangeMultiplier(4)->Range(100, 102400)->Complexity();

BENCHMARK_MAIN();
