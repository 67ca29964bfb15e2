// The catch-up list (需补种名单) over a million cards of 22 programme rows,
// through the calls its window makes: the pass with the busy pacer, the rows
// found handed to the list's model as they come, the whole list given to it,
// its first screen read. The file is made once (MIRELTO_BENCH_CATCHUP_CARDS
// keeps it between runs): births over twenty years up to 14 December 2026,
// each row's date at its age in the programme, four doses in five marked
// given. Reports the time to the first rows shown (first_rows_ms), the
// children and doses listed, and the longest gap between two turns of the
// event loop (longest_gap_ms).
#include "doses/CatchUpList.h"
#include "doses/CatchUpModel.h"
#include "doses/SchoolCheck.h"
#include "programme/NationalProgramme.h"
#include "store/CardFile.h"
#include "store/Database.h"
#include "store/WorkPacer.h"

#include "EventLoopGaps.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <ctime>

using namespace mirelto;

namespace {

constexpr int Cards = 1000000;
constexpr int VisibleRows = 25;
const QDate Today(2026, 12, 14);

// The clinic's rows and the age in months each is given at.
const struct {
    const char16_t *row;
    int months;
} Rows[] = {{u"乙肝1", 0},        {u"乙肝2", 1},    {u"乙肝3", 6},    {u"卡介苗", 0},
            {u"脊灰1", 2},        {u"脊灰2", 3},    {u"脊灰3", 4},    {u"脊灰4", 48},
            {u"百白破1", 3},      {u"百白破2", 4},  {u"百白破3", 5},  {u"百白破4", 18},
            {u"白破", 72},        {u"麻腮风1", 8},  {u"麻腮风2", 18}, {u"乙脑1", 8},
            {u"乙脑2", 24},       {u"A群流脑1", 6}, {u"A群流脑2", 9}, {u"A群C群流脑1", 36},
            {u"A群C群流脑2", 72}, {u"甲肝", 18}};
constexpr int RowCount = int(std::size(Rows));

QString makeCardFile() {
    static QTemporaryDir dir;
    QString path = qEnvironmentVariable("MIRELTO_BENCH_CATCHUP_CARDS");
    if (path.isEmpty())
        path = QDir(dir.path()).filePath(QStringLiteral("New.mdb"));
    if (QFile::exists(path))
        return path;
    QStringList names;
    for (const auto &r : Rows)
        names << QString::fromUtf16(r.row);
    QString error;
    if (!store::createCardFile(path, names, &error))
        qFatal("%s", qPrintable(error));
    sqlite3 *db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    QStringList fields{QStringLiteral("[编号]"), QStringLiteral("[姓名]"),
                       QStringLiteral("[父名]"), QStringLiteral("[住址]"),
                       QStringLiteral("[性别]"), QStringLiteral("[出生日期]")};
    QStringList places(6, QStringLiteral("?"));
    for (int v = 0; v < RowCount; ++v) {
        fields << QStringLiteral("[%1]").arg(names.at(v))
               << QStringLiteral("[接种(%1)]").arg(v + 1);
        places << QStringLiteral("?") << QStringLiteral("?");
    }
    const QByteArray sql =
        QStringLiteral("INSERT INTO [儿童建卡数据库] (%1) VALUES (%2)")
            .arg(fields.join(QStringLiteral(", ")), places.join(QStringLiteral(", ")))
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
        const QDate born = Today.addDays(-(card % 7300));
        const QByteArray bornText = born.toString(Qt::ISODate).toUtf8();
        sqlite3_bind_text(stmt, 6, bornText.constData(), int(bornText.size()), SQLITE_TRANSIENT);
        for (int v = 0; v < RowCount; ++v) {
            const QDate due = born.addMonths(Rows[v].months);
            const QByteArray date = due.toString(Qt::ISODate).toUtf8();
            sqlite3_bind_text(stmt, 7 + 2 * v, date.constData(), int(date.size()),
                              SQLITE_TRANSIENT);
            if (due < Today && (card + v) % 5 != 0)
                sqlite3_bind_text(stmt, 8 + 2 * v, given.constData(), int(given.size()),
                                  SQLITE_TRANSIENT);
            else
                sqlite3_bind_null(stmt, 8 + 2 * v);
        }
        sqlite3_step(stmt);
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return path;
}

double processCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

const QString &cardFile() {
    static const QString path = makeCardFile();
    return path;
}

void catchUp(benchmark::State &state, int years) {
    auto db = store::Database::open(cardFile(), nullptr);
    programme::ProgrammeLinks links;
    links.national = true;
    programme::nationalSchedule(); // loaded once per run, before the clock
    doses::CatchUpModel model;
    qint64 doses = 0;
    qint64 children = 0;
    double firstRows = 0;
    double longest = 0;
    double longestCpu = 0;
    double processCpu = 0;
    for (auto _ : state) {
        const double cpuStart = processCpuMs();
        EventLoopGaps gaps;
        store::WorkPacer pacer([&gaps] { return gaps.turn(); });
        QElapsedTimer clock;
        clock.start();
        double first = -1;
        gaps.start();
        model.start(*db);
        doses::CatchUpEntries list = doses::findCatchUp(
            *db, links, {Today, years}, &pacer, [&](std::vector<doses::CatchUpEntry> found) {
                model.add(std::move(found));
                if (first < 0) {
                    for (int row = 0; row < VisibleRows && row < model.rowCount(); ++row)
                        benchmark::DoNotOptimize(model.index(row, 1).data());
                    first = double(clock.nsecsElapsed()) / 1e6;
                }
            });
        if (!list.ok)
            state.SkipWithError(qPrintable(list.error));
        doses = qint64(list.entries.size());
        children = list.children;
        model.setList(*db, std::move(list));
        for (int row = 0; row < VisibleRows && row < model.rowCount(); ++row) {
            for (int column = 0; column < model.columnCount(); ++column)
                benchmark::DoNotOptimize(model.index(row, column).data());
        }
        gaps.finish();
        processCpu = processCpuMs() - cpuStart;
        firstRows = first;
        longest = std::max(longest, gaps.longestMs());
        longestCpu = std::max(longestCpu, gaps.longestCpuMs());
    }
    state.counters["doses"] = double(doses);
    state.counters["children"] = double(children);
    state.counters["first_rows_ms"] = firstRows;
    // The pass's threads included: the CPU column is the window's thread alone.
    state.counters["process_cpu_ms"] = processCpu;
    state.counters["longest_gap_ms"] = longest;
    state.counters["longest_gap_cpu_ms"] = longestCpu;
}

// The window's defaults: under 18 on the day.
void BM_CatchUpUnder18(benchmark::State &state) {
    catchUp(state, 18);
}
// The younger children only (a nursery's ages).
void BM_CatchUpUnder7(benchmark::State &state) {
    catchUp(state, 7);
}

// 入托入学查验 of a school of 500 pupils on the same file: the list matched
// to the cards by name and birth date, then each certificate judged.
void BM_SchoolCheck500(benchmark::State &state) {
    auto db = store::Database::open(cardFile(), nullptr);
    programme::ProgrammeLinks links;
    links.national = true;
    programme::nationalSchedule();
    QList<doses::CheckedPupil> known;
    QList<int> numbers;
    for (int n = 0; n < 500; ++n)
        numbers << 1 + n * 1999; // spread over the file, ages 0 to 20
    QString error;
    if (!doses::pupilsOfNumbers(*db, numbers, &known, &error))
        state.SkipWithError(qPrintable(error));
    QList<doses::Pupil> pupils;
    for (const doses::CheckedPupil &p : std::as_const(known))
        pupils << p.pupil;
    qint64 matched = 0;
    for (auto _ : state) {
        QList<doses::PupilMatch> matches;
        if (!doses::matchPupils(*db, pupils, &matches, &error))
            state.SkipWithError(qPrintable(error));
        matched = 0;
        for (const doses::PupilMatch &m : std::as_const(matches)) {
            matched += m.kind == doses::MatchKind::Matched ? 1 : 0;
            benchmark::DoNotOptimize(doses::checkPupil(*db, links, m.number, Today));
        }
    }
    state.counters["matched"] = double(matched);
}

} // namespace

BENCHMARK(BM_CatchUpUnder18)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_CatchUpUnder7)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_SchoolCheck500)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
