// The due list and the monthly tally over a million cards of 22 vaccines. The
// doses due before the file's "today" (1 June 2010) are marked given, as on a
// clinic's real file; later ones are not. The file is made without the
// unmarked-dose indexes, then they are added as when an older file is first
// opened, and what they cost in time and pages is reported.
#include "cards/DoseTally.h"
#include "cards/DueList.h"
#include "store/CardFile.h"
#include "store/Database.h"
#include "store/Schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace mirelto;

namespace {

constexpr int Cards = 1000000;
constexpr int Vaccines = 22;
const QDate Today(2010, 6, 1);

QStringList vaccines() {
    QStringList names;
    for (int i = 1; i <= Vaccines; ++i)
        names << QStringLiteral("疫苗%1").arg(i);
    return names;
}

qint64 pageBytes(store::Database &db) {
    QSqlQuery query(db.connection());
    query.exec(QStringLiteral("SELECT page_count * page_size FROM pragma_page_count(), "
                              "pragma_page_size()"));
    return query.next() ? query.value(0).toLongLong() : 0;
}

struct CardFile {
    QString path;
    qint64 bytesWithout = 0;
    qint64 bytesWith = 0;
    qint64 indexMs = 0;
};

// Made once; MIRELTO_BENCH_DUE_CARDS keeps it between runs.
const CardFile &cardFile() {
    static QTemporaryDir dir;
    static const CardFile file = [] {
        CardFile made;
        const QString kept = qEnvironmentVariable("MIRELTO_BENCH_DUE_CARDS");
        made.path = kept.isEmpty() ? QDir(dir.path()).filePath(QStringLiteral("New.mdb")) : kept;
        if (!kept.isEmpty() && QFile::exists(kept))
            return made;
        QString error;
        if (!store::createCardFile(made.path, vaccines(), &error))
            qFatal("%s", qPrintable(error));
        sqlite3 *db = nullptr;
        sqlite3_open(made.path.toUtf8().constData(), &db);
        for (int v = 1; v <= Vaccines; ++v)
            sqlite3_exec(db, QStringLiteral("DROP INDEX [应种_%1]").arg(v).toUtf8().constData(),
                         nullptr, nullptr, nullptr);
        QStringList names{QStringLiteral("[编号]"), QStringLiteral("[姓名]"),
                          QStringLiteral("[父名]"), QStringLiteral("[住址]"),
                          QStringLiteral("[出生日期]")};
        QStringList marks(5, QStringLiteral("?"));
        for (int v = 1; v <= Vaccines; ++v) {
            names << QStringLiteral("[疫苗%1]").arg(v) << QStringLiteral("[接种(%1)]").arg(v);
            marks << QStringLiteral("?") << QStringLiteral("?");
        }
        const QByteArray sql =
            QStringLiteral("INSERT INTO [儿童建卡数据库] (%1) VALUES (%2)")
                .arg(names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")))
                .toUtf8();
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr);
        const QByteArray given = QStringLiteral("已种").toUtf8();
        for (int card = 0; card < Cards; ++card) {
            const QByteArray texts[] = {QStringLiteral("童%1").arg(card % 50000).toUtf8(),
                                        QStringLiteral("父%1").arg(card % 20000).toUtf8(),
                                        QStringLiteral("城关镇").toUtf8()};
            sqlite3_bind_int(stmt, 1, card + 1);
            for (int t = 0; t < 3; ++t)
                sqlite3_bind_text(stmt, 2 + t, texts[t].constData(), int(texts[t].size()),
                                  SQLITE_TRANSIENT);
            const QDate born = QDate(2000, 1, 1).addDays(card % 3650);
            const QByteArray bornText = born.toString(Qt::ISODate).toUtf8();
            sqlite3_bind_text(stmt, 5, bornText.constData(), int(bornText.size()),
                              SQLITE_TRANSIENT);
            for (int v = 1; v <= Vaccines; ++v) {
                const QDate due = born.addMonths(v);
                const QByteArray date = due.toString(Qt::ISODate).toUtf8();
                sqlite3_bind_text(stmt, 4 + 2 * v, date.constData(), int(date.size()),
                                  SQLITE_TRANSIENT);
                if (due < Today)
                    sqlite3_bind_text(stmt, 5 + 2 * v, given.constData(), int(given.size()),
                                      SQLITE_TRANSIENT);
                else
                    sqlite3_bind_null(stmt, 5 + 2 * v);
            }
            sqlite3_step(stmt);
            sqlite3_reset(stmt);
        }
        sqlite3_finalize(stmt);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);

        auto opened = store::Database::open(made.path, &error);
        made.bytesWithout = pageBytes(*opened);
        QElapsedTimer timer;
        timer.start();
        if (!store::ensureSearchIndexes(*opened, &error))
            qFatal("%s", qPrintable(error));
        made.indexMs = timer.elapsed();
        made.bytesWith = pageBytes(*opened);
        return made;
    }();
    return file;
}

void report(benchmark::State &state) {
    const CardFile &file = cardFile();
    if (file.bytesWith > 0) {
        state.counters["file_MB_without_due_indexes"] = double(file.bytesWithout) / 1e6;
        state.counters["file_MB_with_due_indexes"] = double(file.bytesWith) / 1e6;
        state.counters["due_index_build_ms"] = double(file.indexMs);
    }
}

void dueList(benchmark::State &state, const cards::DueRequest &request) {
    auto db = store::Database::open(cardFile().path, nullptr);
    qint64 doses = 0;
    for (auto _ : state) {
        const cards::DueResult result = cards::findDueDoses(*db, request);
        if (!result.ok)
            state.SkipWithError(qPrintable(result.error));
        doses = result.doses.size();
    }
    state.counters["doses"] = double(doses);
    report(state);
}

// The window's default: today and the next 7 days, all vaccines.
void BM_DueWeekAllVaccines(benchmark::State &state) {
    dueList(state, {Today, Today.addDays(7), {}, false});
}
// The same with the overdue doses (none on this file: everything before today is marked).
void BM_DueWeekWithOverdue(benchmark::State &state) {
    dueList(state, {Today, Today.addDays(7), {}, true});
}
// A whole month of one vaccine.
void BM_DueMonthOneVaccine(benchmark::State &state) {
    dueList(state, {Today, Today.addMonths(1), QStringLiteral("疫苗12"), false});
}

// The monthly tally reads every card once.
void BM_TallyMonth(benchmark::State &state) {
    auto db = store::Database::open(cardFile().path, nullptr);
    qint64 total = 0;
    for (auto _ : state)
        total = cards::tallyDoses(*db, 2010, 5).total;
    state.counters["doses"] = double(total);
}

} // namespace

BENCHMARK(BM_DueWeekAllVaccines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DueWeekWithOverdue)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DueMonthOneVaccine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TallyMonth)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
