// The card grid as the operator sees it, a QTableView over a million cards
// (offscreen): the view taking the model and painting its first screen, and
// a jump to the last row with its painting.
#include "cards/CardTableModel.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "store/TableBinding.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <memory>

using namespace mirelto;

namespace {

// The card file of cards_bench, kept by MIRELTO_BENCH_CARDS.
QString cardFile() {
    const QString path = qEnvironmentVariable("MIRELTO_BENCH_CARDS");
    if (path.isEmpty() || !QFile::exists(path))
        qFatal("run cards_bench with MIRELTO_BENCH_CARDS set first; this uses its file");
    return path;
}

void prepare(QTableView &view) {
    view.resize(505, 393);
    view.horizontalHeader()->setDefaultSectionSize(57);
    view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
}

void BM_ViewFirstScreen(benchmark::State &state) {
    auto db = store::Database::open(cardFile(), nullptr);
    store::TableBinding binding(*db, store::schema::CardTable);
    for (auto _ : state) {
        cards::CardTableModel model(binding);
        QTableView view;
        prepare(view);
        view.setModel(&model);
        benchmark::DoNotOptimize(view.grab());
    }
}

// From a grid showing its first screen, Ctrl+End: the last rows are read and painted.
void BM_ViewJumpToLastRow(benchmark::State &state) {
    auto db = store::Database::open(cardFile(), nullptr);
    store::TableBinding binding(*db, store::schema::CardTable);
    for (auto _ : state) {
        state.PauseTiming();
        auto model = std::make_unique<cards::CardTableModel>(binding);
        auto view = std::make_unique<QTableView>();
        prepare(*view);
        view->setModel(model.get());
        view->grab();
        state.ResumeTiming();
        view->scrollToBottom();
        benchmark::DoNotOptimize(view->grab());
        state.PauseTiming();
        view.reset();
        model.reset();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_ViewFirstScreen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewJumpToLastRow)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
