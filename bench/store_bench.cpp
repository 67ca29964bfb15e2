// The record store against the same statements run through the SQLite C API
// in the same program: inserting cards, counting them, and one-condition
// queries on 编号 and on 出生日期.
#include "cards/CardQuery.h"
#include "store/CardFile.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "store/TableBinding.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <map>
#include <memory>

using namespace mirelto;

namespace {

const QStringList &vaccines() {
    static const QStringList names = [] {
        QStringList list;
        for (int i = 1; i <= 22; ++i)
            list << QStringLiteral("疫苗%1").arg(i);
        return list;
    }();
    return names;
}

QTemporaryDir &folder() {
    static QTemporaryDir dir;
    return dir;
}

QDate birthOf(int card) {
    return QDate(2000, 1, 1).addDays(card % 3650);
}

QString freshCardFile(const QString &name) {
    const QString path = QDir(folder().path()).filePath(name);
    QFile::remove(path);
    QString error;
    if (!store::createCardFile(path, vaccines(), &error))
        qFatal("%s", qPrintable(error));
    return path;
}

// Raw insert of cards [from, to) through one prepared statement.
void rawInsert(sqlite3 *db, int from, int to) {
    QStringList names = store::schema::fixedCardFields();
    names += vaccines();
    QStringList quotedNames;
    QStringList marks;
    for (const QString &n : names) {
        quotedNames << store::quoted(n);
        marks << QStringLiteral("?");
    }
    const QByteArray sql = QStringLiteral("INSERT INTO [儿童建卡数据库] (%1) VALUES (%2)")
                               .arg(quotedNames.join(", "), marks.join(", "))
                               .toUtf8();
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr);
    const QByteArray father = QStringLiteral("张三").toUtf8();
    const QByteArray child = QStringLiteral("张小").toUtf8();
    const QByteArray address = QStringLiteral("城关镇").toUtf8();
    const QByteArray sex = QStringLiteral("男").toUtf8();
    for (int card = from; card < to; ++card) {
        sqlite3_bind_int(stmt, 1, card);
        sqlite3_bind_text(stmt, 2, father.constData(), int(father.size()), SQLITE_STATIC);
        sqlite3_bind_text(stmt, 3, child.constData(), int(child.size()), SQLITE_STATIC);
        sqlite3_bind_text(stmt, 4, address.constData(), int(address.size()), SQLITE_STATIC);
        sqlite3_bind_text(stmt, 5, sex.constData(), int(sex.size()), SQLITE_STATIC);
        const QDate born = birthOf(card);
        const QByteArray bornText = born.toString(Qt::ISODate).toUtf8();
        sqlite3_bind_text(stmt, 6, bornText.constData(), int(bornText.size()), SQLITE_TRANSIENT);
        for (int v = 0; v < 22; ++v) {
            const QByteArray due = born.addMonths(v).toString(Qt::ISODate).toUtf8();
            sqlite3_bind_text(stmt, 7 + v, due.constData(), int(due.size()), SQLITE_TRANSIENT);
        }
        if (sqlite3_step(stmt) != SQLITE_DONE)
            qFatal("raw insert failed: %s", sqlite3_errmsg(db));
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
}

void storeInsert(store::Database &db, int from, int to) {
    store::TableBinding cards(db, store::schema::CardTable);
    for (int card = from; card < to; ++card) {
        cards.addNew();
        cards.setValue(0, card);
        cards.setValue(1, QStringLiteral("张三"));
        cards.setValue(2, QStringLiteral("张小"));
        cards.setValue(3, QStringLiteral("城关镇"));
        cards.setValue(4, QStringLiteral("男"));
        const QDate born = birthOf(card);
        cards.setValue(5, born);
        for (int v = 0; v < 22; ++v)
            cards.setValue(6 + 2 * v, born.addMonths(v));
        if (!cards.update())
            qFatal("store insert failed: %s", qPrintable(cards.errorText()));
    }
}

// A card file of n cards, made once per size and shared by the read benchmarks.
QString cardFileOf(int n) {
    static std::map<int, QString> files;
    auto found = files.find(n);
    if (found != files.end())
        return found->second;
    const QString path = freshCardFile(QStringLiteral("cards-%1.mdb").arg(n));
    sqlite3 *db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    rawInsert(db, 0, n);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    files[n] = path;
    return path;
}

constexpr int InsertCount = 100000;

void BM_Insert_Store(benchmark::State &state) {
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = freshCardFile(QStringLiteral("insert-store.mdb"));
        auto db = store::Database::open(path, nullptr);
        state.ResumeTiming();
        db->transaction();
        storeInsert(*db, 0, InsertCount);
        db->commit();
    }
    state.SetItemsProcessed(state.iterations() * InsertCount);
}

void BM_Insert_Raw(benchmark::State &state) {
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = freshCardFile(QStringLiteral("insert-raw.mdb"));
        sqlite3 *db = nullptr;
        sqlite3_open(path.toUtf8().constData(), &db);
        state.ResumeTiming();
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        rawInsert(db, 0, InsertCount);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        state.PauseTiming();
        sqlite3_close(db);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * InsertCount);
}

void BM_Count_Store(benchmark::State &state) {
    auto db = store::Database::open(cardFileOf(int(state.range(0))), nullptr);
    for (auto _ : state)
        benchmark::DoNotOptimize(db->count(store::schema::CardTable));
}

void BM_Count_Raw(benchmark::State &state) {
    sqlite3 *db = nullptr;
    sqlite3_open(cardFileOf(int(state.range(0))).toUtf8().constData(), &db);
    for (auto _ : state) {
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(db, "SELECT count(*) FROM [儿童建卡数据库]", -1, &stmt, nullptr);
        sqlite3_step(stmt);
        benchmark::DoNotOptimize(sqlite3_column_int64(stmt, 0));
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
}

// The store runs a query the way the card panel does: the binding takes the
// query as its source, counts the result and shows the first card.
void storeQuery(benchmark::State &state, const cards::QueryCondition &condition) {
    auto db = store::Database::open(cardFileOf(int(state.range(0))), nullptr);
    store::TableBinding binding(*db, store::schema::CardTable);
    const auto def = *db->tableDef(store::schema::CardTable);
    for (auto _ : state) {
        const auto built = cards::buildCardQuery(def, {condition, {}, {}});
        binding.setSource(built.source);
        benchmark::DoNotOptimize(binding.recordCount());
        benchmark::DoNotOptimize(binding.value(0));
    }
}

// The same statements through the C API: the matching row ids, then the first row.
void rawQuery(benchmark::State &state, const char *where, const QByteArray &value, bool isText) {
    sqlite3 *db = nullptr;
    sqlite3_open(cardFileOf(int(state.range(0))).toUtf8().constData(), &db);
    const QByteArray ids =
        QByteArray("SELECT rowid FROM [儿童建卡数据库] WHERE ") + where + " ORDER BY rowid";
    const QByteArray row =
        QStringLiteral("SELECT * FROM [儿童建卡数据库] WHERE rowid = ?").toUtf8();
    for (auto _ : state) {
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(db, ids.constData(), -1, &stmt, nullptr);
        if (isText)
            sqlite3_bind_text(stmt, 1, value.constData(), int(value.size()), SQLITE_STATIC);
        else
            sqlite3_bind_int64(stmt, 1, value.toLongLong());
        std::vector<sqlite3_int64> found;
        while (sqlite3_step(stmt) == SQLITE_ROW)
            found.push_back(sqlite3_column_int64(stmt, 0));
        sqlite3_finalize(stmt);
        benchmark::DoNotOptimize(found.size());
        if (!found.empty()) {
            sqlite3_prepare_v2(db, row.constData(), -1, &stmt, nullptr);
            sqlite3_bind_int64(stmt, 1, found.front());
            sqlite3_step(stmt);
            benchmark::DoNotOptimize(sqlite3_column_text(stmt, 1));
            sqlite3_finalize(stmt);
        }
    }
    sqlite3_close(db);
}

void BM_QueryNumber_Store(benchmark::State &state) {
    storeQuery(state,
               {QStringLiteral("编号"), QStringLiteral("="), QString::number(state.range(0) / 2)});
}

void BM_QueryNumber_Raw(benchmark::State &state) {
    rawQuery(state, "[编号] = ?", QByteArray::number(state.range(0) / 2), false);
}

void BM_QueryBirth_Store(benchmark::State &state) {
    storeQuery(state,
               {QStringLiteral("出生日期"), QStringLiteral("="), QStringLiteral("2005-3-21")});
}

void BM_QueryBirth_Raw(benchmark::State &state) {
    rawQuery(state, "[出生日期] = ?", "2005-03-21", true);
}

} // namespace

BENCHMARK(BM_Insert_Store)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Insert_Raw)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Count_Store)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Count_Raw)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QueryNumber_Store)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QueryNumber_Raw)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QueryBirth_Store)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QueryBirth_Raw)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
