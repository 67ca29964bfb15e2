// The card grid as a screen reader reads it, on a million cards (offscreen):
// the last card's cell asked for cold, a screenful of cells read as a
// reader reads the screen, and a reader going down a column of 20,000
// cards, with the cell interfaces kept afterwards.
#include "cards/CardTableModel.h"
#include "cards/ui/CardGridAccessible.h"
#include "store/CardFile.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "store/TableBinding.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QTableView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace mirelto;

namespace {

constexpr int Cards = 1000000;

// A card file of a million cards, made once: card n is numbered n.
const QString &cardFile() {
    static QTemporaryDir folder;
    static const QString file = [] {
        const QString path = QDir(folder.path()).filePath(QStringLiteral("New.mdb"));
        QString error;
        if (!store::createCardFile(path, {QStringLiteral("卡介苗"), QStringLiteral("乙肝1")},
                                   &error))
            qFatal("no card file: %s", qPrintable(error));
        auto db = store::Database::open(path, &error);
        if (!db ||
            !db->exec(
                QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                               "WHERE i < %1) INSERT INTO \"儿童建卡数据库\" (\"编号\", \"父名\", "
                               "\"姓名\") SELECT i, '张' || i, '小' || i FROM n")
                    .arg(Cards)))
            qFatal("the cards could not be written");
        return path;
    }();
    return file;
}

struct Grid {
    std::unique_ptr<store::Database> db;
    std::unique_ptr<store::TableBinding> binding;
    std::unique_ptr<cards::CardTableModel> model;
    std::unique_ptr<QTableView> view;
    cards::CardGridAccessible *table = nullptr;

    Grid() {
        db = store::Database::open(cardFile(), nullptr);
        binding = std::make_unique<store::TableBinding>(*db, store::schema::CardTable);
        model = std::make_unique<cards::CardTableModel>(*binding);
        view = std::make_unique<QTableView>();
        view->resize(505, 393);
        view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        view->setModel(model.get());
        cards::CardGridAccessible::adopt(view.get());
        table = dynamic_cast<cards::CardGridAccessible *>(
            QAccessible::queryAccessibleInterface(view.get()));
        if (!table)
            qFatal("the grid has no accessible table of its own");
    }
};

void BM_LastCardCold(benchmark::State &state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto grid = std::make_unique<Grid>();
        state.ResumeTiming();
        benchmark::DoNotOptimize(grid->table->cellAt(Cards - 1, 2)->text(QAccessible::Name));
        benchmark::DoNotOptimize(grid->table->rowDescription(Cards - 1));
        state.PauseTiming();
        state.counters["chunks_read"] = double(grid->model->cache().chunksRead());
        grid.reset();
        state.ResumeTiming();
    }
}

// What a reader reads of the first screen: every cell, its header and row head.
void BM_Screenful(benchmark::State &state) {
    Grid grid;
    const int rows = grid.view->verticalHeader()->logicalIndexAt(grid.view->viewport()->height());
    for (auto _ : state) {
        for (int row = 0; row <= rows; ++row) {
            for (int column = 0; column < grid.table->columnCount(); ++column) {
                QAccessibleInterface *cell = grid.table->cellAt(row, column);
                benchmark::DoNotOptimize(cell->text(QAccessible::Name));
                benchmark::DoNotOptimize(cell->tableCellInterface()->columnHeaderCells());
                benchmark::DoNotOptimize(cell->tableCellInterface()->rowHeaderCells());
            }
        }
    }
    state.counters["rows"] = rows + 1;
    state.counters["chunks_read"] = double(grid.model->cache().chunksRead());
}

// Down the first column, a screenful at a time, with the event loop turning
// between screens as it does under a reader.
void BM_DownAColumn(benchmark::State &state) {
    for (auto _ : state) {
        state.PauseTiming();
        Grid grid;
        state.ResumeTiming();
        for (int row = 0; row < 20000; ++row) {
            benchmark::DoNotOptimize(grid.table->cellAt(row, 0)->text(QAccessible::Name));
            if (row % 20 == 0)
                QCoreApplication::processEvents();
        }
        QCoreApplication::processEvents();
        state.PauseTiming();
        state.counters["cells_kept"] = grid.table->keptCells();
        state.counters["chunks_read"] = double(grid.model->cache().chunksRead());
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_LastCardCold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Screenful)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DownAColumn)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QAccessible::setActive(true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
