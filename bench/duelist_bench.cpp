// The due list and the monthly tally over a million cards of 22 vaccines,
// through the calls the dialogs make (the dialog's default request with its
// pacer, the list's model, its first screen). Two files, made once: one with
// half of the doses due before the file's "today" (1 June 2010) marked given,
// and one with no marks at all, as a clinic's older file has. Each reports
// the longest gap between two turns of the event loop (longest_gap_ms); the
// first-open benchmark builds the search indexes of an older file (one
// without them) and reports the file's pages: the cards and the indexes.
#include "doses/DoseTally.h"
#include "doses/DueList.h"
#include "doses/DueListModel.h"
#include "doses/DueListOrder.h"
#include "store/CardFile.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "store/WorkPacer.h"

#include "EventLoopGaps.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <ctime>

using namespace mirelto;

namespace {

constexpr int Cards = 1000000;
constexpr int Vaccines = 22;
constexpr int VisibleRows = 25;
const QDate Today(2010, 6, 1);

QStringList vaccines() {
    QStringList names;
    for (int i = 1; i <= Vaccines; ++i)
        names << QStringLiteral("疫苗%1").arg(i);
    return names;
}

enum class Marks { HalfOfThePast, None };

// Made once; MIRELTO_BENCH_DUE_CARDS keeps the marked file between runs, the
// unmarked one beside it (".unmarked").
QString makeCardFile(Marks marks) {
    static QTemporaryDir dir;
    QString path = qEnvironmentVariable("MIRELTO_BENCH_DUE_CARDS");
    if (path.isEmpty())
        path = QDir(dir.path()).filePath(QStringLiteral("New.mdb"));
    if (marks == Marks::None)
        path += QStringLiteral(".unmarked");
    if (QFile::exists(path))
        return path;
    QString error;
    if (!store::createCardFile(path, vaccines(), &error))
        qFatal("%s", qPrintable(error));
    sqlite3 *db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    QStringList names{QStringLiteral("[编号]"), QStringLiteral("[姓名]"),
                      QStringLiteral("[父名]"), QStringLiteral("[住址]"),
                      QStringLiteral("[性别]"), QStringLiteral("[出生日期]")};
    QStringList places(6, QStringLiteral("?"));
    for (int v = 1; v <= Vaccines; ++v) {
        names << QStringLiteral("[疫苗%1]").arg(v) << QStringLiteral("[接种(%1)]").arg(v);
        places << QStringLiteral("?") << QStringLiteral("?");
    }
    const QByteArray sql =
        QStringLiteral("INSERT INTO [儿童建卡数据库] (%1) VALUES (%2)")
            .arg(names.join(QStringLiteral(", ")), places.join(QStringLiteral(", ")))
            .toUtf8();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr);
    const QByteArray given = QStringLiteral("已种").toUtf8();
    for (int card = 0; card < Cards; ++card) {
        const QByteArray texts[] = {
            QStringLiteral("童%1").arg(card % 50000).toUtf8(),
            QStringLiteral("父%1").arg(card % 20000).toUtf8(), QStringLiteral("城关镇").toUtf8(),
            (card % 2 ? QStringLiteral("女") : QStringLiteral("男")).toUtf8()};
        sqlite3_bind_int(stmt, 1, card + 1);
        for (int t = 0; t < 4; ++t)
            sqlite3_bind_text(stmt, 2 + t, texts[t].constData(), int(texts[t].size()),
                              SQLITE_TRANSIENT);
        // Births over ten years up to today: older children's doses are past.
        const QDate born = Today.addDays(-(card % 3650));
        const QByteArray bornText = born.toString(Qt::ISODate).toUtf8();
        sqlite3_bind_text(stmt, 6, bornText.constData(), int(bornText.size()), SQLITE_TRANSIENT);
        for (int v = 1; v <= Vaccines; ++v) {
            const QDate due = born.addMonths(v * 3);
            const QByteArray date = due.toString(Qt::ISODate).toUtf8();
            sqlite3_bind_text(stmt, 5 + 2 * v, date.constData(), int(date.size()),
                              SQLITE_TRANSIENT);
            // Half of the past doses: those of every other vaccine.
            if (marks == Marks::HalfOfThePast && due < Today && (card + v) % 2 == 0)
                sqlite3_bind_text(stmt, 6 + 2 * v, given.constData(), int(given.size()),
                                  SQLITE_TRANSIENT);
            else
                sqlite3_bind_null(stmt, 6 + 2 * v);
        }
        sqlite3_step(stmt);
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return path;
}

const QString &markedFile() {
    static const QString path = makeCardFile(Marks::HalfOfThePast);
    return path;
}
const QString &unmarkedFile() {
    static const QString path = makeCardFile(Marks::None);
    return path;
}

double processCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The due list dialog's cmdFindClick: the list read with the busy pacer, the
// model given it, the first screen shown.
void dueList(benchmark::State &state, const QString &file, const doses::DueRequest &request) {
    auto db = store::Database::open(file, nullptr);
    doses::DueListModel model;
    qint64 doses = 0;
    qint64 overdue = 0;
    double longest = 0;
    double longestCpu = 0;
    double processCpu = 0;
    for (auto _ : state) {
        EventLoopGaps gaps;
        store::WorkPacer pacer([&gaps] { return gaps.turn(); });
        const double cpuStart = processCpuMs();
        gaps.start();
        doses::DueEntries list = doses::findDueEntries(*db, request, &pacer);
        if (!list.ok)
            state.SkipWithError(qPrintable(list.error));
        doses = static_cast<qint64>(list.entries.size());
        overdue = list.overdue;
        model.setList(*db, std::move(list));
        for (int row = 0; row < VisibleRows && row < model.rowCount(); ++row) {
            for (int column = 0; column < model.columnCount(); ++column)
                benchmark::DoNotOptimize(model.index(row, column).data());
        }
        gaps.finish();
        processCpu = processCpuMs() - cpuStart;
        longest = std::max(longest, gaps.longestMs());
        longestCpu = std::max(longestCpu, gaps.longestCpuMs());
    }
    state.counters["doses"] = double(doses);
    state.counters["overdue"] = double(overdue);
    // The scan's threads included: the CPU column is the window's thread alone.
    state.counters["process_cpu_ms"] = processCpu;
    state.counters["longest_gap_ms"] = longest;
    state.counters["longest_gap_cpu_ms"] = longestCpu;
}

// The dialog's defaults: today and the next 7 days, all vaccines, overdue
// doses of the last 90 days.
doses::DueRequest defaults() {
    doses::DueRequest request{Today, Today.addDays(7), {}, true};
    request.overdueDays = 90;
    return request;
}

void BM_DueDefault(benchmark::State &state) {
    dueList(state, markedFile(), defaults());
}
void BM_DueDefaultUnmarkedFile(benchmark::State &state) {
    dueList(state, unmarkedFile(), defaults());
}
// 全部: every overdue dose since the first card.
void BM_DueAllOverdue(benchmark::State &state) {
    doses::DueRequest request = defaults();
    request.overdueDays = doses::AllOverdue;
    dueList(state, markedFile(), request);
}
// A whole month of one vaccine, no overdue doses.
void BM_DueMonthOneVaccine(benchmark::State &state) {
    dueList(state, markedFile(), {Today, Today.addMonths(1), QStringLiteral("疫苗12"), false});
}

// A click on a column's header of the default list (or 最近逾期在前): the
// model sorted with the busy pacer, its first screen shown. The name and
// address columns read the list's cards; the others sort the kept numbers.
void sortedList(benchmark::State &state, const doses::DueRequest &request, doses::DueOrder order) {
    auto db = store::Database::open(markedFile(), nullptr);
    doses::DueListModel model;
    doses::DueEntries list = doses::findDueEntries(*db, request);
    if (!list.ok)
        state.SkipWithError(qPrintable(list.error));
    const auto doses = static_cast<double>(list.entries.size());
    model.setList(*db, std::move(list));
    double longest = 0;
    double longestCpu = 0;
    for (auto _ : state) {
        EventLoopGaps gaps;
        store::WorkPacer pacer([&gaps] { return gaps.turn(); });
        gaps.start();
        QString error;
        // From the list's own order each time, as a first click finds it.
        if (!model.sortBy(order, &pacer, &error))
            state.SkipWithError(qPrintable(error));
        for (int row = 0; row < VisibleRows && row < model.rowCount(); ++row) {
            for (int column = 0; column < model.columnCount(); ++column)
                benchmark::DoNotOptimize(model.index(row, column).data());
        }
        gaps.finish();
        longest = std::max(longest, gaps.longestMs());
        longestCpu = std::max(longestCpu, gaps.longestCpuMs());
        state.PauseTiming();
        model.sortBy({}, nullptr, nullptr);
        state.ResumeTiming();
    }
    state.counters["doses"] = doses;
    state.counters["longest_gap_ms"] = longest;
    state.counters["longest_gap_cpu_ms"] = longestCpu;
}

void BM_DueSortByChild(benchmark::State &state) {
    sortedList(state, defaults(), {1, Qt::AscendingOrder});
}
void BM_DueSortByAddressDown(benchmark::State &state) {
    sortedList(state, defaults(), {3, Qt::DescendingOrder});
}
void BM_DueSortByNumber(benchmark::State &state) {
    sortedList(state, defaults(), {0, Qt::AscendingOrder});
}
void BM_DueSortRecentOverdueFirst(benchmark::State &state) {
    sortedList(state, defaults(), {doses::DueOrder::RecentOverdueFirst, Qt::AscendingOrder});
}
// 全部 overdue doses, sorted by name: every card of the file is in the list.
void BM_DueAllOverdueSortByChild(benchmark::State &state) {
    doses::DueRequest request = defaults();
    request.overdueDays = doses::AllOverdue;
    sortedList(state, request, {1, Qt::AscendingOrder});
}

// The monthly tally as its dialog runs it.
void BM_TallyMonth(benchmark::State &state) {
    auto db = store::Database::open(markedFile(), nullptr);
    qint64 total = 0;
    double longest = 0;
    double longestCpu = 0;
    for (auto _ : state) {
        EventLoopGaps gaps;
        store::WorkPacer pacer([&gaps] { return gaps.turn(); });
        gaps.start();
        total = doses::tallyDoses(*db, 2010, 5, &pacer).total;
        gaps.finish();
        longest = std::max(longest, gaps.longestMs());
        longestCpu = std::max(longestCpu, gaps.longestCpuMs());
    }
    state.counters["doses"] = double(total);
    state.counters["longest_gap_ms"] = longest;
    state.counters["longest_gap_cpu_ms"] = longestCpu;
}

qint64 bytesOf(store::Database &db, const QString &name) {
    QSqlQuery query(db.connection());
    query.prepare(QStringLiteral("SELECT sum(pgsize) FROM dbstat WHERE name = ?"));
    query.addBindValue(name);
    return query.exec() && query.next() ? query.value(0).toLongLong() : -1;
}

// The first opening of an older file (without the search indexes) on the
// unmarked file: the indexes built as Mirelto builds them before its login,
// paced; undone afterwards, so the file stays as made.
void BM_OlderFileFirstOpen(benchmark::State &state) {
    auto db = store::Database::open(unmarkedFile(), nullptr);
    double longest = 0;
    double longestCpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        db->transaction();
        for (const char *field : {"出生日期", "姓名", "父名"})
            db->exec(QStringLiteral("DROP INDEX %1")
                         .arg(store::quoted(QStringLiteral("查询_") + QString::fromUtf8(field))));
        state.ResumeTiming();
        EventLoopGaps gaps;
        store::WorkPacer pacer([&gaps] { return gaps.turn(); });
        gaps.start();
        QString error;
        if (!store::ensureSearchIndexes(*db, &error, &pacer))
            state.SkipWithError(qPrintable(error));
        gaps.finish();
        longest = std::max(longest, gaps.longestMs());
        longestCpu = std::max(longestCpu, gaps.longestCpuMs());
        state.PauseTiming();
        db->rollback();
        state.ResumeTiming();
    }
    state.counters["longest_gap_ms"] = longest;
    state.counters["longest_gap_cpu_ms"] = longestCpu;
    const qint64 cards = bytesOf(*db, store::schema::CardTable);
    qint64 indexes = 0;
    for (const char *name : {"查询_出生日期", "查询_姓名", "查询_父名", "编号"})
        indexes += bytesOf(*db, QString::fromUtf8(name));
    state.counters["card_table_MB"] = double(cards) / 1e6;
    state.counters["search_and_number_indexes_MB"] = double(indexes) / 1e6;
    state.counters["file_MB"] = double(QFile(unmarkedFile()).size()) / 1e6;
}

} // namespace

BENCHMARK(BM_DueDefault)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DueDefaultUnmarkedFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DueAllOverdue)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DueMonthOneVaccine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DueSortByChild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DueSortByAddressDown)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DueSortByNumber)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DueSortRecentOverdueFirst)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DueAllOverdueSortByChild)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TallyMonth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OlderFileFirstOpen)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
