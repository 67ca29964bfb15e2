// The setup program's rebuild keeping a million cards of 22 vaccines, past
// doses half marked, against one INSERT … SELECT of the same cards into a new
// card file. The card file is made once in /tmp (MIRELTO_BENCH_REBUILD_DIR
// moves it) and copied for every run, as a rebuild replaces it.
#include "setup/CardRebuild.h"
#include "store/CardFile.h"
#include "store/DataFolder.h"
#include "store/Database.h"
#include "store/Schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace mirelto;

namespace {

// rebuildKeepingCards reports an error unless the rebuild carries exactly this many cards.
constexpr int Cards = 1000000;
constexpr int Vaccines = 22;
// A dose due before this day counts as past and may be marked given.
const QDate Today(2010, 6, 1);

// Builds the names 疫苗1 to 疫苗22. The same list makes the card file, drives the rebuild and gives
// insertSelect its field names, so all three agree.
QStringList vaccines() {
    QStringList names;
    for (int i = 1; i <= Vaccines; ++i)
        names << QStringLiteral("疫苗%1").arg(i);
    return names;
}

QString benchFolder() {
    const QString kept = qEnvironmentVariable("MIRELTO_BENCH_REBUILD_DIR");
    return kept.isEmpty() ? QStringLiteral("/tmp/mirelto-rebuild-bench") : kept;
}

// The million-card file, made once and kept.
QString pristineCardFile() {
    // Runs once per process. An existing cards-1m.mdb is reused as it stands, without checking its
    // contents.
    static const QString path = [] {
        const QString made = QDir(benchFolder()).filePath(QStringLiteral("cards-1m.mdb"));
        if (QFile::exists(made))
            return made;
        QDir().mkpath(benchFolder());
        // The file is written under a .part name and renamed only when complete, so an interrupted
        // build never leaves a file that the exists check would take as finished. A stale .part
        // file is removed first.
        const QString part = made + QStringLiteral(".part");
        QFile::remove(part);
        QString error;
        if (!store::createCardFile(part, vaccines(), &error))
            qFatal("%s", qPrintable(error));
        sqlite3 *db = nullptr;
        sqlite3_open(part.toUtf8().constData(), &db);
        // The indexes go while the cards are written and come back after.
        QList<QByteArray> indexes;
        // Reads each index's name and its CREATE statement. Indexes SQLite makes on its own have
        // no sql, so they are neither dropped nor recreated.
        sqlite3_stmt *list = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT name, sql FROM sqlite_master WHERE type = 'index' AND sql IS "
                           "NOT NULL",
                           -1, &list, nullptr);
        // The DROP statements are collected and run only after the listing statement is finalized,
        // not while it is still stepping.
        QList<QByteArray> dropped;
        while (sqlite3_step(list) == SQLITE_ROW) {
            dropped << QByteArray("DROP INDEX \"") +
                           reinterpret_cast<const char *>(sqlite3_column_text(list, 0)) + '"';
            indexes << reinterpret_cast<const char *>(sqlite3_column_text(list, 1));
        }
        sqlite3_finalize(list);
        for (const QByteArray &drop : dropped)
            sqlite3_exec(db, drop.constData(), nullptr, nullptr, nullptr);
        // Six fixed columns, then a due date and a mark for each vaccine. Binding positions follow
        // this order: 1 number, 2 to 4 texts, 5 sex, 6 birth, then vaccine v at 5 + 2v (due) and 6
        // + 2v (mark). For example v = 1 uses 7 and 8, and v = 22 uses 49 and 50, which is all 50
        // columns.
        QStringList names{QStringLiteral("[编号]"), QStringLiteral("[姓名]"),
                          QStringLiteral("[父名]"), QStringLiteral("[住址]"),
                          QStringLiteral("[性别]"), QStringLiteral("[出生日期]")};
        QStringList marks(6, QStringLiteral("?"));
        for (int v = 1; v <= Vaccines; ++v) {
            names << QStringLiteral("[疫苗%1]").arg(v) << QStringLiteral("[接种(%1)]").arg(v);
            marks << QStringLiteral("?") << QStringLiteral("?");
        }
        const QByteArray sql =
            QStringLiteral("INSERT INTO [儿童建卡数据库] (%1) VALUES (%2)")
                .arg(names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")))
                .toUtf8();
        // All million inserts go into one transaction.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr);
        const QByteArray given = QStringLiteral("已种").toUtf8();
        const QByteArray sexes[] = {QStringLiteral("男").toUtf8(), QStringLiteral("女").toUtf8()};
        for (int card = 0; card < Cards; ++card) {
            // The modulos repeat values, so names, fathers and addresses are shared by many cards
            // (50,000, 20,000 and 700 distinct values).
            const QByteArray texts[] = {QStringLiteral("童%1").arg(card % 50000).toUtf8(),
                                        QStringLiteral("父%1").arg(card % 20000).toUtf8(),
                                        QStringLiteral("城关镇%1号").arg(card % 700).toUtf8()};
            sqlite3_bind_int(stmt, 1, card + 1);
            for (int t = 0; t < 3; ++t)
                sqlite3_bind_text(stmt, 2 + t, texts[t].constData(), int(texts[t].size()),
                                  SQLITE_TRANSIENT);
            const QByteArray &sex = sexes[card % 2];
            sqlite3_bind_text(stmt, 5, sex.constData(), int(sex.size()), SQLITE_TRANSIENT);
            // Births cycle through 3650 days from 2000-01-01.
            const QDate born = QDate(2000, 1, 1).addDays(card % 3650);
            const QByteArray bornText = born.toString(Qt::ISODate).toUtf8();
            sqlite3_bind_text(stmt, 6, bornText.constData(), int(bornText.size()),
                              SQLITE_TRANSIENT);
            for (int v = 1; v <= Vaccines; ++v) {
                // Vaccine v falls due v months after birth. Card 1, born 2000-01-02, with v = 3 is
                // due 2000-04-02, which is before Today, and (1 + 3) % 2 == 0, so that dose is
                // marked given.
                const QDate due = born.addMonths(v);
                const QByteArray date = due.toString(Qt::ISODate).toUtf8();
                sqlite3_bind_text(stmt, 5 + 2 * v, date.constData(), int(date.size()),
                                  SQLITE_TRANSIENT);
                // Half the past doses marked given, half not.
                if (due < Today && (card + v) % 2 == 0)
                    sqlite3_bind_text(stmt, 6 + 2 * v, given.constData(), int(given.size()),
                                      SQLITE_TRANSIENT);
                else
                    sqlite3_bind_null(stmt, 6 + 2 * v);
            }
            if (sqlite3_step(stmt) != SQLITE_DONE)
                qFatal("%s", sqlite3_errmsg(db));
            sqlite3_reset(stmt);
        }
        sqlite3_finalize(stmt);
        // The saved CREATE statements rebuild the indexes inside the same transaction, before
        // COMMIT.
        for (const QByteArray &index : indexes)
            sqlite3_exec(db, index.constData(), nullptr, nullptr, nullptr);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        QFile::rename(part, made);
        return made;
    }();
    return path;
}

// A data folder holding a fresh copy of the million-card file as New.mdb.
QString freshFolder() {
    // The work folder is wiped and refilled on every call, because a rebuild replaces the card
    // file it is given.
    const QString folder = QDir(benchFolder()).filePath(QStringLiteral("work"));
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    if (!QFile::copy(pristineCardFile(), QDir(folder).filePath(store::CardFile)))
        qFatal("cannot copy the card file");
    return folder;
}

// Only the rebuild is timed; the copy happens while timing is paused.
void rebuildKeepingCards(benchmark::State &state) {
    for (auto _ : state) {
        state.PauseTiming();
        const QString folder = freshFolder();
        state.ResumeTiming();
        setup::CardRebuild rebuild(folder);
        const setup::RebuildResult result =
            rebuild.run(vaccines(), setup::CardRebuild::KeepCards::Yes);
        if (!result.done() || result.cardsCarried != Cards)
            state.SkipWithError(qPrintable(result.message));
    }
}

// One INSERT … SELECT of the same cards into a new card file, as made with
// its indexes (withIndexes) or with the bare table.
void insertSelect(benchmark::State &state, bool withIndexes) {
    // The same quoted list is used twice in the statement below (%2), so the target and source
    // columns line up.
    const QStringList names = setup::CardRebuild::cardFieldNames(vaccines());
    QStringList columns;
    for (const QString &name : names)
        columns << store::quoted(name);
    const QString list = columns.join(QStringLiteral(", "));
    for (auto _ : state) {
        state.PauseTiming();
        const QString folder = freshFolder();
        const QString target = QDir(folder).filePath(QStringLiteral("target.mdb"));
        QString error;
        if (!store::createCardFile(target, vaccines(), &error))
            qFatal("%s", qPrintable(error));
        auto db = store::Database::open(target, &error);
        // Without indexes, every explicit index of the new file is dropped, so the insert writes
        // only the table.
        if (!withIndexes) {
            QSqlQuery indexes(db->connection());
            indexes.exec(QStringLiteral(
                "SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL"));
            QStringList drop;
            while (indexes.next())
                drop << indexes.value(0).toString();
            // The listing query is finished before any DROP runs on the same connection.
            indexes.finish();
            for (const QString &index : drop)
                db->exec(QStringLiteral("DROP INDEX %1").arg(store::quoted(index)));
        }
        QSqlQuery query(db->connection());
        // The fresh copy is attached as old, with its path passed as a bound value.
        query.prepare(QStringLiteral("ATTACH DATABASE ? AS old"));
        query.addBindValue(QDir(folder).filePath(store::CardFile));
        if (!query.exec())
            qFatal("%s", qPrintable(query.lastError().text()));
        state.ResumeTiming();
        // Only this statement is timed. ORDER BY rowid keeps the cards in their source order.
        if (!query.exec(
                QStringLiteral("INSERT INTO main.%1 (%2) SELECT %2 FROM old.%1 ORDER BY rowid")
                    .arg(store::quoted(store::schema::CardTable), list)))
            state.SkipWithError(qPrintable(query.lastError().text()));
    }
}

} // namespace

// One iteration each, reported in wall-clock time, since every iteration copies and rewrites a
// million cards.
BENCHMARK(rebuildKeepingCards)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK_CAPTURE(insertSelect, into_card_file_with_indexes, true)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK_CAPTURE(insertSelect, into_bare_card_table, false)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
