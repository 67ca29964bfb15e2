// The reports window's figures over a million cards of the clinic's usual
// 22 vaccines, through the calls the window makes with its pacer: the doses
// given each month of a year, from the cards' marks and a year of dose
// records (a tenth of the year's marked doses recorded at the desk as well,
// which the count must take once); a birth year's coverage (about 100,000
// children, and the year before) through the schedule engine, and its
// coverage by month of age. Each reports the longest gap between two turns
// of the event loop (longest_gap_ms). MIRELTO_BENCH_REPORT_CARDS keeps the
// file between runs.
#include "programme/NationalProgramme.h"
#include "programme/ProgrammeLinks.h"
#include "reports/Coverage.h"
#include "reports/MonthlyDoses.h"
#include "store/CardFile.h"
#include "store/Database.h"
#include "store/DoseTables.h"
#include "store/WorkPacer.h"

#include "EventLoopGaps.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace mirelto;

namespace {

constexpr int Cards = 1000000;
const QDate Today(2010, 6, 1);
constexpr int Year = 2009;

// The clinic's usual table and the month of age each dose is given at.
const struct {
    const char *name;
    int month;
} Doses[] = {{"乙肝1", 0},    {"卡介苗", 0},  {"乙肝2", 1},   {"脊灰1", 2},    {"百白破1", 2},
             {"脊灰2", 3},    {"脊灰3", 4},   {"百白破2", 4}, {"乙肝3", 6},    {"A群流脑1", 6},
             {"百白破3", 6},  {"麻腮风1", 8}, {"乙脑1", 8},   {"A群流脑2", 9}, {"百白破4", 18},
             {"麻腮风2", 18}, {"甲肝", 18},   {"乙脑2", 24},  {"AC流脑1", 36}, {"脊灰4", 48},
             {"AC流脑2", 72}, {"百白破5", 72}};
constexpr int Vaccines = int(std::size(Doses));

QStringList vaccines() {
    QStringList names;
    for (const auto &dose : Doses)
        names << QString::fromUtf8(dose.name);
    return names;
}

void bindText(sqlite3_stmt *stmt, int place, const QByteArray &text) {
    sqlite3_bind_text(stmt, place, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}

QString makeCardFile() {
    static QTemporaryDir dir;
    QString path = qEnvironmentVariable("MIRELTO_BENCH_REPORT_CARDS");
    if (path.isEmpty())
        path = QDir(dir.path()).filePath(QStringLiteral("New.mdb"));
    if (QFile::exists(path))
        return path;
    QString error;
    if (!store::createCardFile(path, vaccines(), &error))
        qFatal("%s", qPrintable(error));
    {
        auto db = store::Database::open(path, &error);
        if (!db || !store::ensureDoseTable(*db, &error))
            qFatal("%s", qPrintable(error));
    }
    sqlite3 *db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    QStringList names{QStringLiteral("[编号]"), QStringLiteral("[姓名]"), QStringLiteral("[性别]"),
                      QStringLiteral("[出生日期]")};
    QStringList places(4, QStringLiteral("?"));
    for (int v = 1; v <= Vaccines; ++v) {
        names << QStringLiteral("[%1]").arg(vaccines().at(v - 1))
              << QStringLiteral("[接种(%1)]").arg(v);
        places << QStringLiteral("?") << QStringLiteral("?");
    }
    const QByteArray cardSql =
        QStringLiteral("INSERT INTO [儿童建卡数据库] (%1) VALUES (%2)")
            .arg(names.join(QStringLiteral(", ")), places.join(QStringLiteral(", ")))
            .toUtf8();
    const QByteArray doseSql =
        QStringLiteral("INSERT INTO [接种记录] ([编号], [疫苗], [接种日期], [生产企业], [批号], "
                       "[有效期], [追溯码], [无码原因], [接种人], [记录时间]) VALUES "
                       "(?, ?, ?, '某生物', 'B01', '2011-01-31', '', '包装无码', '王护士', ?)")
            .toUtf8();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *card = nullptr;
    sqlite3_prepare_v2(db, cardSql.constData(), -1, &card, nullptr);
    sqlite3_stmt *dose = nullptr;
    sqlite3_prepare_v2(db, doseSql.constData(), -1, &dose, nullptr);
    const QByteArray given = QStringLiteral("已种").toUtf8();
    for (int c = 0; c < Cards; ++c) {
        sqlite3_bind_int(card, 1, c + 1);
        bindText(card, 2, QStringLiteral("童%1").arg(c % 50000).toUtf8());
        bindText(card, 3, (c % 2 ? QStringLiteral("女") : QStringLiteral("男")).toUtf8());
        // Births over ten years up to today: about 100,000 a year.
        const QDate born = Today.addDays(-(c % 3650));
        bindText(card, 4, born.toString(Qt::ISODate).toUtf8());
        for (int v = 1; v <= Vaccines; ++v) {
            const QDate due = born.addMonths(Doses[v - 1].month);
            const QByteArray date = due.toString(Qt::ISODate).toUtf8();
            bindText(card, 3 + 2 * v, date);
            // Nine doses in ten given on their day.
            const bool marked = due < Today && (c + v) % 10 != 0;
            if (marked)
                bindText(card, 4 + 2 * v, given);
            else
                sqlite3_bind_null(card, 4 + 2 * v);
            if (marked && due.year() == Year && c % 10 == 0) {
                sqlite3_bind_int(dose, 1, c + 1);
                bindText(dose, 2, vaccines().at(v - 1).toUtf8());
                bindText(dose, 3, date);
                bindText(dose, 4, (date + "T09:00:00"));
                sqlite3_step(dose);
                sqlite3_reset(dose);
            }
        }
        sqlite3_step(card);
        sqlite3_reset(card);
    }
    sqlite3_finalize(card);
    sqlite3_finalize(dose);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return path;
}

const QString &cardFile() {
    static const QString path = makeCardFile();
    return path;
}

// The window's 统计: the year's doses per vaccine and month.
void BM_MonthlyDosesOfAYear(benchmark::State &state) {
    auto db = store::Database::open(cardFile(), nullptr);
    qint64 total = 0;
    double longest = 0;
    double longestCpu = 0;
    for (auto _ : state) {
        EventLoopGaps gaps;
        store::WorkPacer pacer([&gaps] { return gaps.turn(); });
        gaps.start();
        const reports::MonthlyDoses doses = reports::countMonthlyDoses(*db, Year, &pacer);
        gaps.finish();
        if (!doses.ok)
            state.SkipWithError(qPrintable(doses.error));
        total = doses.total();
        longest = std::max(longest, gaps.longestMs());
        longestCpu = std::max(longestCpu, gaps.longestCpuMs());
    }
    state.counters["doses"] = double(total);
    state.counters["longest_gap_ms"] = longest;
    state.counters["longest_gap_cpu_ms"] = longestCpu;
}

const forecast::ScheduleData &schedule() {
    static const forecast::ScheduleData *data = [] {
        QString error;
        const forecast::ScheduleData *loaded = programme::nationalSchedule(&error);
        if (!loaded)
            qFatal("%s", qPrintable(error));
        return loaded;
    }();
    return *data;
}

programme::ProgrammeLinks nationalLinks() {
    programme::ProgrammeLinks links;
    links.national = true;
    return links;
}

// The window's cohort 统计: a birth year and the year before through the
// engine, the coverage, the coverage by age and the dropouts.
void BM_CohortCoverageOfABirthYear(benchmark::State &state) {
    auto db = store::Database::open(cardFile(), nullptr);
    const programme::ProgrammeLinks links = nationalLinks();
    qint64 children = 0;
    double longest = 0;
    double longestCpu = 0;
    for (auto _ : state) {
        EventLoopGaps gaps;
        store::WorkPacer pacer([&gaps] { return gaps.turn(); });
        gaps.start();
        const QDate from(Year, 1, 1);
        const QDate to(Year, 12, 31);
        const reports::Cohort cohort =
            reports::readCohort(*db, schedule(), links, from, to, Today, &pacer);
        const reports::CohortRange before = reports::previousCohort(from, to, Today);
        const reports::Cohort previous = reports::readCohort(*db, schedule(), links, before.from,
                                                             before.to, before.asOf, &pacer);
        if (!cohort.ok || !previous.ok)
            state.SkipWithError(qPrintable(cohort.error + previous.error));
        benchmark::DoNotOptimize(reports::coverageOf(cohort));
        benchmark::DoNotOptimize(reports::coverageOf(previous));
        benchmark::DoNotOptimize(reports::coverageByAge(cohort, 72, &pacer));
        benchmark::DoNotOptimize(reports::dropoutOf(cohort));
        gaps.finish();
        children = cohort.children();
        longest = std::max(longest, gaps.longestMs());
        longestCpu = std::max(longestCpu, gaps.longestCpuMs());
    }
    state.counters["children"] = double(children);
    state.counters["longest_gap_ms"] = longest;
    state.counters["longest_gap_cpu_ms"] = longestCpu;
}

// The coverage-by-age curves alone, from a cohort already read.
void BM_CoverageByAge(benchmark::State &state) {
    auto db = store::Database::open(cardFile(), nullptr);
    const reports::Cohort cohort = reports::readCohort(
        *db, schedule(), nationalLinks(), QDate(Year, 1, 1), QDate(Year, 12, 31), Today);
    for (auto _ : state)
        benchmark::DoNotOptimize(reports::coverageByAge(cohort));
    state.counters["children"] = double(cohort.children());
}

} // namespace

BENCHMARK(BM_MonthlyDosesOfAYear)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CohortCoverageOfABirthYear)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CoverageByAge)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
