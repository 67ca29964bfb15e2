// The record store on both of its engines, beside the lowest each engine
// allows, on card files of 100,000 and 1,000,000 cards: saving cards as a desk
// does, counting them, opening the whole card table, queries the search
// indexes serve (编号, 出生日期, 姓名) and one they do not (住址), and on the
// server the first fill of the pinyin initials.
//
// On SQLite the same statements also run through its C API in this program.
// The server cases run when MIRELTO_BENCH_SERVER (a socket folder or a host),
// MIRELTO_BENCH_DATABASE and MIRELTO_BENCH_USER (and MIRELTO_BENCH_PORT when
// not 5432) are set. Their cards stay in the schemas mirelto_bench_<n>_cards
// (reused by the next run), where bench/server-limit.sh times the same
// statements with psql.
#include "cards/CardQuery.h"
#include "store/CardFile.h"
#include "store/CardInitials.h"
#include "store/Database.h"
#include "store/Engine.h"
#include "store/Schema.h"
#include "store/TableBinding.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

using namespace mirelto;

namespace {

constexpr int Sizes[] = {100000, 1000000};
// Cards saved per round of the insert cases, into a file that already holds n.
constexpr int InsertCount = 10000;

enum class Kind { StoreOnFile, CApiOnFile, StoreOnServer };

const char *kindName(Kind kind) {
    switch (kind) {
    case Kind::StoreOnFile:
        return "store-sqlite";
    case Kind::CApiOnFile:
        return "capi-sqlite";
    case Kind::StoreOnServer:
        return "store-server";
    }
    return "";
}

const QStringList &vaccines() {
    static const QStringList names = [] {
        QStringList list;
        for (int i = 1; i <= 22; ++i)
            list << QStringLiteral("疫苗%1").arg(i);
        return list;
    }();
    return names;
}

// Card number `card` (0-based) of every file; the server's copy is made by
// serverFill() from the same rules.
struct Card {
    int number;
    QString father;
    QString child;
    QString address;
    QString sex;
    QDate born;
};

Card cardOf(int card) {
    return {card + 1,
            QStringLiteral("父%1").arg(card % 20000),
            QStringLiteral("童%1").arg(card % 50000),
            QStringLiteral("第%1村").arg(card % 1000),
            card % 2 == 0 ? QStringLiteral("男") : QStringLiteral("女"),
            QDate(2000, 1, 1).addDays(card % 3650)};
}

// --- the server -------------------------------------------------------------

bool serverRequested() {
    return !qEnvironmentVariableIsEmpty("MIRELTO_BENCH_SERVER") &&
           !qEnvironmentVariableIsEmpty("MIRELTO_BENCH_DATABASE") &&
           !qEnvironmentVariableIsEmpty("MIRELTO_BENCH_USER");
}

// Each size has schemas of its own: mirelto_bench_<n>_cards.
store::ServerAddress serverAddress(int cards) {
    store::ServerAddress address;
    address.host = qEnvironmentVariable("MIRELTO_BENCH_SERVER");
    address.port = qEnvironmentVariableIntValue("MIRELTO_BENCH_PORT");
    if (address.port == 0)
        address.port = 5432;
    address.database = qEnvironmentVariable("MIRELTO_BENCH_DATABASE");
    address.user = qEnvironmentVariable("MIRELTO_BENCH_USER");
    address.schemaPrefix = QStringLiteral("mirelto_bench_%1_").arg(cards);
    return address;
}

const QString ServerCardFile = QStringLiteral("New.mdb");

void mustExec(store::Database &db, const QString &sql, const QVariantList &values = {}) {
    if (!db.exec(sql, values))
        qFatal("%s: %s", qPrintable(sql), qPrintable(db.errorText()));
}

// Cards [from, to) made by the server itself, by the rules of cardOf(): the
// setup of the server cases, not measured.
void serverFill(store::Database &db, int from, int to) {
    QStringList names = store::schema::fixedCardFields();
    names += vaccines();
    QStringList quotedNames;
    for (const QString &name : names)
        quotedNames << store::quoted(name);
    const QString born = QStringLiteral("(date '2000-01-01' + g % 3650)");
    QStringList values = {
        QStringLiteral("g + 1"),
        QStringLiteral("'父' || (g % 20000)"),
        QStringLiteral("'童' || (g % 50000)"),
        QStringLiteral("'第' || (g % 1000) || '村'"),
        QStringLiteral("CASE WHEN g % 2 = 0 THEN '男' ELSE '女' END"),
        QStringLiteral("to_char(%1, 'YYYY-MM-DD')").arg(born),
    };
    // A month later on the last day of a shorter month is its last day, as QDate::addMonths.
    for (int v = 0; v < vaccines().size(); ++v)
        values << QStringLiteral("to_char(%1 + make_interval(months => %2), 'YYYY-MM-DD')")
                      .arg(born)
                      .arg(v);
    const QString sql =
        QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM "
                       "generate_series(%4, %5) AS g ORDER BY g")
            .arg(store::quoted(store::schema::CardTable), quotedNames.join(QStringLiteral(", ")),
                 values.join(QStringLiteral(", ")))
            .arg(from)
            .arg(to - 1);
    mustExec(db, sql);
}

// The server's card file of n cards: made once (through the store, so it has
// the real types, indexes and hidden key), kept for the next run and for
// server-limit.sh.
std::unique_ptr<store::Database> serverCardsOf(int cards) {
    static std::map<int, bool> ready;
    store::Engine::useServer(serverAddress(cards));
    QString error;
    if (!ready[cards]) {
        bool reuse = false;
        if (store::Database::exists(ServerCardFile)) {
            auto db = store::Database::open(ServerCardFile, &error);
            reuse = db && db->count(store::schema::CardTable) == cards;
            if (!reuse && !store::Database::remove(ServerCardFile))
                qFatal("cannot replace the schema %s",
                       qPrintable(store::Engine::schemaFor(ServerCardFile)));
        }
        if (!reuse) {
            std::fprintf(stderr, "filling %s with %d cards...\n",
                         qPrintable(store::Engine::schemaFor(ServerCardFile)), cards);
            if (!store::createCardFile(ServerCardFile, vaccines(), &error))
                qFatal("%s", qPrintable(error));
            auto db = store::Database::open(ServerCardFile, &error);
            if (!db)
                qFatal("%s", qPrintable(error));
            for (int from = 0; from < cards; from += 100000)
                serverFill(*db, from, std::min(cards, from + 100000));
        }
        // As a table in use for a while: autovacuum has set its visibility map
        // and read its statistics.
        auto db = store::Database::open(ServerCardFile, &error);
        mustExec(*db,
                 QStringLiteral("VACUUM ANALYZE %1").arg(store::quoted(store::schema::CardTable)));
        ready[cards] = true;
    }
    auto db = store::Database::open(ServerCardFile, &error);
    if (!db)
        qFatal("%s", qPrintable(error));
    return db;
}

// --- SQLite files -------------------------------------------------------------

QTemporaryDir &folder() {
    static QTemporaryDir dir;
    return dir;
}

QString cardFieldsInsert() {
    QStringList names = store::schema::fixedCardFields();
    names += vaccines();
    QStringList quotedNames;
    QStringList marks;
    for (const QString &n : names) {
        quotedNames << store::quoted(n);
        marks << QStringLiteral("?");
    }
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(store::quoted(store::schema::CardTable), quotedNames.join(", "), marks.join(", "));
}

// Cards [from, to) through one prepared statement of the C API.
void rawInsert(sqlite3 *db, int from, int to) {
    const QByteArray sql = cardFieldsInsert().toUtf8();
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr) != SQLITE_OK)
        qFatal("raw insert: %s", sqlite3_errmsg(db));
    for (int card = from; card < to; ++card) {
        const Card values = cardOf(card);
        const QByteArray texts[] = {values.father.toUtf8(), values.child.toUtf8(),
                                    values.address.toUtf8(), values.sex.toUtf8(),
                                    values.born.toString(Qt::ISODate).toUtf8()};
        sqlite3_bind_int(stmt, 1, values.number);
        for (int t = 0; t < 5; ++t)
            sqlite3_bind_text(stmt, 2 + t, texts[t].constData(), int(texts[t].size()),
                              SQLITE_TRANSIENT);
        for (int v = 0; v < vaccines().size(); ++v) {
            const QByteArray due = values.born.addMonths(v).toString(Qt::ISODate).toUtf8();
            sqlite3_bind_text(stmt, 7 + v, due.constData(), int(due.size()), SQLITE_TRANSIENT);
        }
        if (sqlite3_step(stmt) != SQLITE_DONE)
            qFatal("raw insert failed: %s", sqlite3_errmsg(db));
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
}

// The SQLite card file of n cards, made once per size through the C API.
QString cardFileOf(int cards) {
    static std::map<int, QString> files;
    store::Engine::useFiles();
    auto found = files.find(cards);
    if (found != files.end())
        return found->second;
    const QString path = QDir(folder().path()).filePath(QStringLiteral("cards-%1.mdb").arg(cards));
    QFile::remove(path);
    QString error;
    if (!store::createCardFile(path, vaccines(), &error))
        qFatal("%s", qPrintable(error));
    sqlite3 *db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    rawInsert(db, 0, cards);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    files[cards] = path;
    return path;
}

std::unique_ptr<store::Database> storeCardsOf(Kind kind, int cards) {
    if (kind == Kind::StoreOnServer)
        return serverCardsOf(cards);
    QString error;
    auto db = store::Database::open(cardFileOf(cards), &error);
    if (!db)
        qFatal("%s", qPrintable(error));
    return db;
}

struct RawFile {
    sqlite3 *db = nullptr;
    explicit RawFile(int cards) { sqlite3_open(cardFileOf(cards).toUtf8().constData(), &db); }
    ~RawFile() { sqlite3_close(db); }
    RawFile(const RawFile &) = delete;
    RawFile &operator=(const RawFile &) = delete;
};

// --- the cases ------------------------------------------------------------------

void storeInsert(store::TableBinding &cards, int from, int to) {
    for (int card = from; card < to; ++card) {
        const Card values = cardOf(card);
        cards.addNew();
        cards.setValue(0, values.number);
        cards.setValue(1, values.father);
        cards.setValue(2, values.child);
        cards.setValue(3, values.address);
        cards.setValue(4, values.sex);
        cards.setValue(5, values.born);
        for (int v = 0; v < vaccines().size(); ++v)
            cards.setValue(6 + 2 * v, values.born.addMonths(v));
        if (!cards.update())
            qFatal("store insert failed: %s", qPrintable(cards.errorText()));
    }
}

// The cards a round added go again, so every round starts from n cards.
void removeAdded(store::Database &db, int cards) {
    mustExec(
        db,
        QStringLiteral("DELETE FROM %1 WHERE %2 > ?")
            .arg(store::quoted(store::schema::CardTable), store::quoted(store::schema::CardNumber)),
        {cards});
    if (db.onServer())
        mustExec(db, QStringLiteral("VACUUM %1").arg(store::quoted(store::schema::CardTable)));
}

// InsertCount cards saved one by one, as a desk saves them, into a file of n
// cards with its indexes, in one transaction.
void insertCase(benchmark::State &state, Kind kind) {
    const int cards = int(state.range(0));
    if (kind == Kind::CApiOnFile) {
        RawFile file(cards);
        for (auto _ : state) {
            sqlite3_exec(file.db, "BEGIN", nullptr, nullptr, nullptr);
            rawInsert(file.db, cards, cards + InsertCount);
            sqlite3_exec(file.db, "COMMIT", nullptr, nullptr, nullptr);
            state.PauseTiming();
            auto db = storeCardsOf(Kind::StoreOnFile, cards);
            removeAdded(*db, cards);
            state.ResumeTiming();
        }
    } else {
        auto db = storeCardsOf(kind, cards);
        for (auto _ : state) {
            state.PauseTiming();
            auto binding = std::make_unique<store::TableBinding>(*db, store::schema::CardTable);
            state.ResumeTiming();
            db->transaction();
            storeInsert(*binding, cards, cards + InsertCount);
            db->commit();
            state.PauseTiming();
            binding.reset();
            removeAdded(*db, cards);
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations() * InsertCount);
}

void countCase(benchmark::State &state, Kind kind) {
    const int cards = int(state.range(0));
    qint64 counted = 0;
    if (kind == Kind::CApiOnFile) {
        RawFile file(cards);
        const QByteArray sql = QStringLiteral("SELECT count(*) FROM %1")
                                   .arg(store::quoted(store::schema::CardTable))
                                   .toUtf8();
        for (auto _ : state) {
            sqlite3_stmt *stmt = nullptr;
            sqlite3_prepare_v2(file.db, sql.constData(), -1, &stmt, nullptr);
            sqlite3_step(stmt);
            counted = sqlite3_column_int64(stmt, 0);
            sqlite3_finalize(stmt);
        }
    } else {
        auto db = storeCardsOf(kind, cards);
        for (auto _ : state)
            counted = db->count(store::schema::CardTable).value_or(-1);
    }
    state.counters["found"] = double(counted);
}

// Through the C API: the row ids of a statement, then the first of those records.
std::vector<sqlite3_int64> rawIdsAndFirst(sqlite3 *db, const QByteArray &ids,
                                          const QByteArray &value, bool isText) {
    static const QByteArray row = QStringLiteral("SELECT * FROM %1 WHERE rowid = ?")
                                      .arg(store::quoted(store::schema::CardTable))
                                      .toUtf8();
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, ids.constData(), -1, &stmt, nullptr);
    if (!value.isNull()) {
        if (isText)
            sqlite3_bind_text(stmt, 1, value.constData(), int(value.size()), SQLITE_STATIC);
        else
            sqlite3_bind_int64(stmt, 1, value.toLongLong());
    }
    std::vector<sqlite3_int64> found;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        found.push_back(sqlite3_column_int64(stmt, 0));
    sqlite3_finalize(stmt);
    if (!std::is_sorted(found.begin(), found.end()))
        std::sort(found.begin(), found.end());
    if (!found.empty()) {
        sqlite3_prepare_v2(db, row.constData(), -1, &stmt, nullptr);
        sqlite3_bind_int64(stmt, 1, found.front());
        sqlite3_step(stmt);
        benchmark::DoNotOptimize(sqlite3_column_text(stmt, 1));
        sqlite3_finalize(stmt);
    }
    return found;
}

// The card panel's "全部数据": a binding over the whole table, which reads
// every row id, and the first card shown.
void openCase(benchmark::State &state, Kind kind) {
    const int cards = int(state.range(0));
    int found = 0;
    if (kind == Kind::CApiOnFile) {
        RawFile file(cards);
        const QByteArray sql = QStringLiteral("SELECT rowid FROM %1")
                                   .arg(store::quoted(store::schema::CardTable))
                                   .toUtf8();
        for (auto _ : state)
            found = int(rawIdsAndFirst(file.db, sql, {}, false).size());
    } else {
        auto db = storeCardsOf(kind, cards);
        for (auto _ : state) {
            store::TableBinding binding(*db, store::schema::CardTable);
            benchmark::DoNotOptimize(binding.value(1));
            found = binding.recordCount();
        }
    }
    state.counters["found"] = found;
}

// The same on a table with a gap in its ids (one card deleted, inside a
// transaction undone afterwards): the count and the first ids to the first
// card shown, as the grid's first screen waits for them; the rest of the ids,
// read in slices while the operator looks, reported as rest_ms (here read at
// once, by asking for the last card but one).
void openWithGapCase(benchmark::State &state, Kind kind) {
    const int cards = int(state.range(0));
    auto db = storeCardsOf(kind, cards);
    db->transaction();
    mustExec(
        *db,
        QStringLiteral("DELETE FROM %1 WHERE %2 = ?")
            .arg(store::quoted(store::schema::CardTable), store::quoted(store::schema::CardNumber)),
        {cards / 2});
    int found = 0;
    double rest = 0;
    for (auto _ : state) {
        store::TableBinding binding(*db, store::schema::CardTable);
        benchmark::DoNotOptimize(binding.value(1));
        found = binding.recordCount();
        state.PauseTiming();
        QElapsedTimer clock;
        clock.start();
        benchmark::DoNotOptimize(binding.recordAt(found - 2));
        rest = std::max(rest, double(clock.nsecsElapsed()) / 1e6);
        state.ResumeTiming();
    }
    db->rollback();
    state.counters["found"] = found;
    state.counters["rest_ms"] = rest;
}

// The first fill of the pinyin initials, as the first desk does it after a
// rebuild has left the card file without them (SQLite's is timed through the
// whole first opening in search_bench). longest_gap_ms is the longest time
// between two progress reports, each a turn of the window's event loop.
void initialsFirstFillCase(benchmark::State &state, Kind kind) {
    auto db = storeCardsOf(kind, int(state.range(0)));
    double longest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        mustExec(*db, QStringLiteral("DROP TABLE IF EXISTS %1")
                          .arg(store::quoted(store::CardInitials::table())));
        state.ResumeTiming();
        QElapsedTimer sinceLast;
        sinceLast.start();
        QString error;
        if (!store::CardInitials::build(
                *db,
                [&](qint64, qint64) { longest = std::max(longest, double(sinceLast.restart())); },
                &error))
            state.SkipWithError(qPrintable(error));
        longest = std::max(longest, double(sinceLast.elapsed()));
    }
    state.counters["longest_gap_ms"] = longest;
    state.counters["readings"] = double(db->count(store::CardInitials::table()).value_or(0));
}

struct QueryCase {
    const char *name;
    QString field;
    QString value;  // as the operator types it
    QByteArray raw; // as the file keeps it, for the C API
    bool rawIsText;
};

QueryCase numberQuery(int cards) {
    return {"query-number", QStringLiteral("编号"), QString::number(cards / 2),
            QByteArray::number(cards / 2), false};
}

const QueryCase OtherQueries[] = {
    {"query-birth", QStringLiteral("出生日期"), QStringLiteral("2005-3-21"), "2005-03-21", true},
    {"query-child", QStringLiteral("姓名"), QStringLiteral("童4321"), "童4321", true},
    {"query-address-scan", QStringLiteral("住址"), QStringLiteral("第123村"), "第123村", true},
};

// A query the way the card panel runs it: the binding takes it as its source,
// counts the result and shows the first card.
void queryCase(benchmark::State &state, Kind kind, const QueryCase &query) {
    const int cards = int(state.range(0));
    int found = 0;
    if (kind == Kind::CApiOnFile) {
        RawFile file(cards);
        const QByteArray sql =
            QStringLiteral("SELECT rowid FROM %1 WHERE %2 = ? ORDER BY rowid")
                .arg(store::quoted(store::schema::CardTable), store::quoted(query.field))
                .toUtf8();
        for (auto _ : state)
            found = int(rawIdsAndFirst(file.db, sql, query.raw, query.rawIsText).size());
    } else {
        auto db = storeCardsOf(kind, cards);
        const auto def = *db->tableDef(store::schema::CardTable);
        const auto built =
            cards::buildCardQuery(def, {{query.field, QStringLiteral("="), query.value}, {}, {}});
        if (!built.ok)
            qFatal("%s", qPrintable(built.error));
        store::TableBinding binding(*db, store::schema::CardTable);
        for (auto _ : state) {
            binding.setSource(built.source);
            benchmark::DoNotOptimize(binding.value(1));
            found = binding.recordCount();
        }
    }
    state.counters["found"] = found;
}

void registerCases(bool withServer) {
    std::vector<Kind> kinds = {Kind::StoreOnFile, Kind::CApiOnFile};
    if (withServer)
        kinds.push_back(Kind::StoreOnServer);
    // "case/engine/cards": Arg() adds the number of cards.
    const auto name = [](const char *caseName, Kind kind, int) {
        return std::string(caseName) + '/' + kindName(kind);
    };
    for (int cards : Sizes) {
        for (Kind kind : kinds) {
            benchmark::RegisterBenchmark(name("count", kind, cards).c_str(), countCase, kind)
                ->Arg(cards)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
            benchmark::RegisterBenchmark(name("open", kind, cards).c_str(), openCase, kind)
                ->Arg(cards)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
            if (kind != Kind::CApiOnFile)
                benchmark::RegisterBenchmark(name("open-with-gap", kind, cards).c_str(),
                                             openWithGapCase, kind)
                    ->Arg(cards)
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime();
            if (kind == Kind::StoreOnServer)
                benchmark::RegisterBenchmark(name("initials-first-fill", kind, cards).c_str(),
                                             initialsFirstFillCase, kind)
                    ->Arg(cards)
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime()
                    ->Iterations(1);
            const QueryCase number = numberQuery(cards);
            benchmark::RegisterBenchmark(name(number.name, kind, cards).c_str(), queryCase, kind,
                                         number)
                ->Arg(cards)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
            for (const QueryCase &query : OtherQueries)
                benchmark::RegisterBenchmark(name(query.name, kind, cards).c_str(), queryCase, kind,
                                             query)
                    ->Arg(cards)
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime();
            benchmark::RegisterBenchmark(name("insert-10000", kind, cards).c_str(), insertCase,
                                         kind)
                ->Arg(cards)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->Iterations(3);
        }
    }
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    const bool withServer = serverRequested();
    if (!withServer)
        std::fprintf(stderr, "store_bench: the server cases are skipped: set "
                             "MIRELTO_BENCH_SERVER, MIRELTO_BENCH_DATABASE and "
                             "MIRELTO_BENCH_USER (and MIRELTO_BENCH_PORT) to run them.\n");
    registerCases(withServer);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
