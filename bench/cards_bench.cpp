// The card grid over a million cards, through the calls the card panel makes
// in their order (the binding given the panel's pacer, the grid's table reset,
// its first screen): the first rows of the whole table, a jump to the last
// row, queries with their count on indexed and other fields, the main
// window's card binding at login, and the memory the binding and the grid's
// table keep. Each paced one reports the longest gap between two turns of the
// event loop (longest_gap_ms).
#include "cards/CardQuery.h"
#include "cards/CardTableModel.h"
#include "store/CardFile.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "store/TableBinding.h"
#include "store/WorkPacer.h"

#include "EventLoopGaps.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>

using namespace mirelto;

namespace {

constexpr int Cards = 1000000;
constexpr int VisibleRows = 25;

QStringList vaccines() {
    QStringList names;
    for (int i = 1; i <= 22; ++i)
        names << QStringLiteral("疫苗%1").arg(i);
    return names;
}

QDate birthOf(int card) {
    return QDate(2000, 1, 1).addDays(card % 3650);
}

QString fatherOf(int card) {
    return QStringLiteral("父%1").arg(card % 20000);
}

QString childOf(int card) {
    return QStringLiteral("童%1").arg(card % 50000);
}

// The million-card file, made once through the C API in one transaction.
const QString &cardFile() {
    static QTemporaryDir dir;
    static const QString path = [] {
        // MIRELTO_BENCH_CARDS keeps the file between runs (and out of the
        // memory measured): made there when missing, reused when present.
        const QString kept = qEnvironmentVariable("MIRELTO_BENCH_CARDS");
        if (!kept.isEmpty() && QFile::exists(kept))
            return kept;
        const QString file =
            kept.isEmpty() ? QDir(dir.path()).filePath(QStringLiteral("New.mdb")) : kept;
        QString error;
        if (!store::createCardFile(file, vaccines(), &error))
            qFatal("%s", qPrintable(error));
        sqlite3 *db = nullptr;
        sqlite3_open(file.toUtf8().constData(), &db);
        QStringList names = store::schema::fixedCardFields();
        QStringList marks;
        for (const QString &vaccine : vaccines())
            names << vaccine;
        QStringList quoted;
        for (const QString &name : names) {
            quoted << store::quoted(name);
            marks << QStringLiteral("?");
        }
        const QByteArray sql =
            QStringLiteral("INSERT INTO [儿童建卡数据库] (%1) VALUES (%2)")
                .arg(quoted.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")))
                .toUtf8();
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr);
        for (int card = 0; card < Cards; ++card) {
            const QByteArray texts[] = {fatherOf(card).toUtf8(), childOf(card).toUtf8(),
                                        QStringLiteral("城关镇").toUtf8(),
                                        QStringLiteral("男").toUtf8()};
            sqlite3_bind_int(stmt, 1, card + 1);
            for (int t = 0; t < 4; ++t)
                sqlite3_bind_text(stmt, 2 + t, texts[t].constData(), int(texts[t].size()),
                                  SQLITE_TRANSIENT);
            const QDate born = birthOf(card);
            for (int v = 0; v <= 22; ++v) {
                const QByteArray date = born.addMonths(v).toString(Qt::ISODate).toUtf8();
                sqlite3_bind_text(stmt, 6 + v, date.constData(), int(date.size()),
                                  SQLITE_TRANSIENT);
            }
            sqlite3_step(stmt);
            sqlite3_reset(stmt);
        }
        sqlite3_finalize(stmt);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        return file;
    }();
    return path;
}

// What the view asks for to paint one screen: every cell of the visible rows.
void readScreen(const cards::CardTableModel &model, int firstRow) {
    for (int row = firstRow; row < firstRow + VisibleRows && row < model.rowCount(); ++row) {
        for (int column = 0; column < model.columnCount(); ++column)
            benchmark::DoNotOptimize(model.index(row, column).data());
    }
}

long residentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return 0;
}

// What the card panel does for "查询" and "全部数据": the source read with its
// pacer, the grid's table reset by the binding, the first screen painted.
void showSource(benchmark::State &state, store::TableBinding &binding, cards::CardTableModel &model,
                const store::RecordSource &source) {
    double longest = 0;
    double longestCpu = 0;
    for (auto _ : state) {
        EventLoopGaps gaps;
        store::WorkPacer pacer([&gaps] { return gaps.turn(); });
        gaps.start();
        if (!binding.setSource(source, &pacer))
            state.SkipWithError(qPrintable(binding.errorText()));
        benchmark::DoNotOptimize(binding.recordCount());
        readScreen(model, 0);
        gaps.finish();
        longest = std::max(longest, gaps.longestMs());
        longestCpu = std::max(longestCpu, gaps.longestCpuMs());
    }
    state.counters["found"] = binding.recordCount();
    state.counters["longest_gap_ms"] = longest;
    state.counters["longest_gap_cpu_ms"] = longestCpu;
}

// "全部数据" on a million cards: the binding reads the result, the grid shows
// its first screen.
void BM_WholeTableFirstRows(benchmark::State &state) {
    auto db = store::Database::open(cardFile(), nullptr);
    store::TableBinding binding(*db, store::schema::CardTable);
    cards::CardTableModel model(binding);
    showSource(state, binding, model, {store::schema::CardTable, {}, {}});
}

// The same on a file with a card deleted in the middle: its ids are read.
void BM_WholeTableWithGapFirstRows(benchmark::State &state) {
    auto db = store::Database::open(cardFile(), nullptr);
    store::TableBinding binding(*db, store::schema::CardTable);
    cards::CardTableModel model(binding);
    db->transaction();
    db->exec(QStringLiteral("DELETE FROM [儿童建卡数据库] WHERE rowid = 500000"));
    double longest = 0;
    double longestCpu = 0;
    for (auto _ : state) {
        EventLoopGaps gaps;
        gaps.start();
        binding.setSource({store::schema::CardTable, {}, {}});
        readScreen(model, 0);
        gaps.finish();
        longest = std::max(longest, gaps.longestMs());
        longestCpu = std::max(longestCpu, gaps.longestCpuMs());
    }
    db->rollback();
    state.counters["found"] = binding.recordCount();
    state.counters["longest_gap_ms"] = longest;
    state.counters["longest_gap_cpu_ms"] = longestCpu;
}

// Login to the main window: its card binding over the whole table and the
// start-up fill's reads (the count, the last card's number).
void BM_MainWindowCardBinding(benchmark::State &state) {
    auto db = store::Database::open(cardFile(), nullptr);
    for (auto _ : state) {
        store::TableBinding binding(*db, store::schema::CardTable);
        benchmark::DoNotOptimize(binding.recordCount());
        binding.moveLast();
        benchmark::DoNotOptimize(binding.value(0));
        binding.moveFirst();
    }
}

// "查询" as the panel runs it, one condition or two.
void panelQuery(benchmark::State &state, const cards::CardQuery &query) {
    auto db = store::Database::open(cardFile(), nullptr);
    store::TableBinding binding(*db, store::schema::CardTable);
    cards::CardTableModel model(binding);
    const auto built = cards::buildCardQuery(binding.definition(), query);
    if (!built.ok)
        qFatal("%s", qPrintable(built.error));
    showSource(state, binding, model, built.source);
}

cards::QueryCondition condition(const char *field, const char *comparator, const char *value) {
    return {QString::fromUtf8(field), QString::fromUtf8(comparator), QString::fromUtf8(value)};
}

void BM_PanelQueryBirthRange(benchmark::State &state) {
    panelQuery(state, {condition("出生日期", ">=", "2005-1-1"), {}, {}});
}
void BM_PanelQueryBirthBefore(benchmark::State &state) {
    panelQuery(state, {condition("出生日期", "<", "2000-3-1"), {}, {}});
}
void BM_PanelQueryNumberRange(benchmark::State &state) {
    panelQuery(state, {condition("编号", ">", "990000"), {}, {}});
}
void BM_PanelQueryChild(benchmark::State &state) {
    panelQuery(state, {condition("姓名", "=", "童4321"), {}, {}});
}
void BM_PanelQueryFatherRange(benchmark::State &state) {
    panelQuery(state, {condition("父名", ">=", "父9"), {}, {}});
}
// No index serves these: every card is read.
void BM_PanelQueryVaccineDate(benchmark::State &state) {
    panelQuery(state, {condition("疫苗5", "=", "2005-3-21"), {}, {}});
}
void BM_PanelQueryAddress(benchmark::State &state) {
    panelQuery(state, {condition("住址", "<>", "城关镇"), {}, {}});
}
void BM_PanelQueryTwoConditions(benchmark::State &state) {
    panelQuery(state, {condition("出生日期", ">=", "2005-1-1"), QStringLiteral("AND"),
                       condition("父名", "=", "父1234")});
}
void BM_PanelQueryTwoConditionsOr(benchmark::State &state) {
    panelQuery(state, {condition("出生日期", "<", "2000-1-5"), QStringLiteral("OR"),
                       condition("性别", "=", "女")});
}

// The grid over an open result: its first screen from cold.
void BM_FirstRows(benchmark::State &state) {
    auto db = store::Database::open(cardFile(), nullptr);
    store::TableBinding binding(*db, store::schema::CardTable);
    for (auto _ : state) {
        cards::CardTableModel model(binding);
        readScreen(model, 0);
    }
}

// Ctrl+End: the last screen, from a grid that has shown the first one.
void BM_JumpToLastRow(benchmark::State &state) {
    auto db = store::Database::open(cardFile(), nullptr);
    store::TableBinding binding(*db, store::schema::CardTable);
    for (auto _ : state) {
        state.PauseTiming();
        cards::CardTableModel model(binding);
        readScreen(model, 0);
        state.ResumeTiming();
        readScreen(model, model.cardRows() - VisibleRows);
    }
}

// "查询" with one condition: the result, its exact count and the first screen.
void queryWithCount(benchmark::State &state, const cards::QueryCondition &condition) {
    auto db = store::Database::open(cardFile(), nullptr);
    store::TableBinding binding(*db, store::schema::CardTable);
    cards::CardTableModel model(binding);
    const auto built = cards::buildCardQuery(binding.definition(), {condition, {}, {}});
    if (!built.ok)
        qFatal("%s", qPrintable(built.error));
    for (auto _ : state) {
        binding.setSource(built.source);
        benchmark::DoNotOptimize(binding.recordCount());
        readScreen(model, 0);
    }
    state.counters["found"] = binding.recordCount();
}

// The query and its count alone, as the label needs them.
void countOnly(benchmark::State &state, const QString &field, const QString &value) {
    auto db = store::Database::open(cardFile(), nullptr);
    store::TableBinding binding(*db, store::schema::CardTable);
    const auto built =
        cards::buildCardQuery(binding.definition(), {{field, QStringLiteral("="), value}, {}, {}});
    for (auto _ : state) {
        binding.setSource(built.source);
        benchmark::DoNotOptimize(binding.recordCount());
    }
}

void BM_CountBirthDate(benchmark::State &state) {
    countOnly(state, QStringLiteral("出生日期"), QStringLiteral("2005-3-21"));
}
void BM_CountChild(benchmark::State &state) {
    countOnly(state, QStringLiteral("姓名"), QStringLiteral("童4321"));
}
void BM_CountFather(benchmark::State &state) {
    countOnly(state, QStringLiteral("父名"), QStringLiteral("父1234"));
}

void BM_QueryBirthDate(benchmark::State &state) {
    queryWithCount(state,
                   {QStringLiteral("出生日期"), QStringLiteral("="), QStringLiteral("2005-3-21")});
}

void BM_QueryChild(benchmark::State &state) {
    queryWithCount(state, {QStringLiteral("姓名"), QStringLiteral("="), QStringLiteral("童4321")});
}

void BM_QueryFather(benchmark::State &state) {
    queryWithCount(state, {QStringLiteral("父名"), QStringLiteral("="), QStringLiteral("父1234")});
}

long peakKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return 0;
}

// What a session of browsing keeps: the binding over the whole table and the
// grid's chunks after screens all over the result. Run it on its own
// (--benchmark_filter=Memory) so the other benchmarks' memory does not hide it.
void BM_MemoryGrowth(benchmark::State &state) {
    cardFile();
    for (auto _ : state) {
        const long before = residentKb();
        const long peakBefore = peakKb();
        auto db = store::Database::open(cardFile(), nullptr);
        store::TableBinding binding(*db, store::schema::CardTable);
        cards::CardTableModel model(binding);
        for (int step = 0; step < 400; ++step)
            readScreen(model, static_cast<int>((static_cast<long long>(step) * 7919 * 127) %
                                               model.cardRows()));
        state.counters["growth_MB"] = double(residentKb() - before) / 1024.0;
        state.counters["peak_growth_MB"] = double(peakKb() - peakBefore) / 1024.0;
        state.counters["chunks_kept"] = model.cache().keptChunks();
    }
}

} // namespace

BENCHMARK(BM_WholeTableFirstRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeTableWithGapFirstRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MainWindowCardBinding)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PanelQueryBirthRange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PanelQueryBirthBefore)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PanelQueryNumberRange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PanelQueryChild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PanelQueryFatherRange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PanelQueryVaccineDate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PanelQueryAddress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PanelQueryTwoConditions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PanelQueryTwoConditionsOr)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JumpToLastRow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountBirthDate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountChild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountFather)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QueryBirthDate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QueryChild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QueryFather)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemoryGrowth)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
