// Finding a child on a million cards: the pinyin initials search and the
// search for part of a name, timed through the calls the card panel makes
// (build the query, give it to the binding, read the grid's first screen),
// and the first opening of an older file, which has neither the search
// indexes nor the initials.
#include "cards/CardQuery.h"
#include "cards/CardTableModel.h"
#include "store/CardFile.h"
#include "store/CardInitials.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "store/TableBinding.h"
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

using namespace mirelto;

namespace {

constexpr int Cards = 1000000;
constexpr int VisibleRows = 25;

const QString Surnames = QStringLiteral(
    "王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾肖田董袁潘于蒋蔡余杜叶程苏魏吕"
    "丁任沈姚卢姜崔钟谭陆汪范金石廖贾夏韦付方白邹孟熊秦邱江尹薛闫段雷侯龙史陶黎贺顾毛郝龚邵万钱严"
    "覃武戴莫孔向汤单解区仇查朴盖");
const QString GivenCharacters = QStringLiteral(
    "伟芳娜敏静丽强磊军洋勇艳杰娟涛明超秀霞平刚桂英华玉兰萍红鹏建国志文辉力晓小宇浩轩子涵欣怡梓萱"
    "一诺佳琪雨彤梦瑶思雅嘉");

QStringList vaccines() {
    QStringList names;
    for (int i = 1; i <= 22; ++i)
        names << QStringLiteral("疫苗%1").arg(i);
    return names;
}

// A name of two or three characters, the same for a card on every run.
QString nameOf(quint32 seed) {
    quint32 x = seed * 2654435761u + 12345u;
    auto next = [&x](int range) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return static_cast<int>(x % static_cast<quint32>(range));
    };
    QString name = Surnames.at(next(static_cast<int>(Surnames.size())));
    const int given = next(3) == 0 ? 1 : 2;
    for (int i = 0; i < given; ++i)
        name += GivenCharacters.at(next(static_cast<int>(GivenCharacters.size())));
    return name;
}

// The million-card file, made once through the C API in one transaction,
// without initials (as an older file is): the first benchmark fills them.
const QString &cardFile() {
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString kept = qEnvironmentVariable("MIRELTO_BENCH_SEARCH_CARDS");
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
        for (const QString &vaccine : vaccines())
            names << vaccine;
        QStringList quoted;
        QStringList marks;
        for (const QString &name : names) {
            quoted << store::quoted(name);
            marks << QStringLiteral("?");
        }
        const QByteArray sql =
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(store::quoted(store::schema::CardTable), quoted.join(QStringLiteral(", ")),
                     marks.join(QStringLiteral(", ")))
                .toUtf8();
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr);
        for (int card = 0; card < Cards; ++card) {
            const QByteArray texts[] = {nameOf(2 * card).toUtf8(), nameOf(2 * card + 1).toUtf8(),
                                        QStringLiteral("城关镇").toUtf8(),
                                        QStringLiteral("男").toUtf8()};
            sqlite3_bind_int(stmt, 1, card + 1);
            for (int t = 0; t < 4; ++t)
                sqlite3_bind_text(stmt, 2 + t, texts[t].constData(), int(texts[t].size()),
                                  SQLITE_TRANSIENT);
            const QDate born = QDate(2000, 1, 1).addDays(card % 3650);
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

void readScreen(const cards::CardTableModel &model) {
    for (int row = 0; row < VisibleRows && row < model.rowCount(); ++row) {
        for (int column = 0; column < model.columnCount(); ++column)
            benchmark::DoNotOptimize(model.index(row, column).data());
    }
}

// The first opening of an older file, which has neither the search indexes
// nor the initials, as Mirelto does it before its login window: the indexes
// made under a pacer, then the initials filled with their progress window.
// The longest gap between two turns of the event loop is what the window
// waits without being drawn.
void BM_OlderFileFirstOpen(benchmark::State &state) {
    auto db = store::Database::open(cardFile(), nullptr);
    double longest = 0;
    double longestCpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        db->exec(QStringLiteral("DROP TABLE IF EXISTS %1")
                     .arg(store::quoted(store::CardInitials::table())));
        for (const char *field : {"出生日期", "姓名", "父名"})
            db->exec(QStringLiteral("DROP INDEX IF EXISTS %1")
                         .arg(store::quoted(QStringLiteral("查询_") + QString::fromUtf8(field))));
        state.ResumeTiming();
        EventLoopGaps gaps;
        store::WorkPacer pacer([&gaps] { return gaps.turn(); });
        gaps.start();
        QString error;
        if (!store::ensureSearchIndexes(*db, &error, &pacer) ||
            !store::CardInitials::build(
                *db, [&gaps](qint64, qint64) { gaps.turn(); }, &error))
            state.SkipWithError(qPrintable(error));
        gaps.finish();
        longest = std::max(longest, gaps.longestMs());
        longestCpu = std::max(longestCpu, gaps.longestCpuMs());
    }
    state.counters["longest_gap_ms"] = longest;
    state.counters["longest_gap_cpu_ms"] = longestCpu;
    state.counters["readings"] = double(db->count(store::CardInitials::table()).value_or(0));
}

// What the panel does on 查询: the query built, the binding given it, the
// grid's first screen read.
void searchFirstRows(benchmark::State &state, const cards::QueryCondition &condition) {
    auto db = store::Database::open(cardFile(), nullptr);
    if (!store::CardInitials::kept(*db))
        store::CardInitials::build(*db, {}, nullptr);
    store::TableBinding binding(*db, store::schema::CardTable);
    cards::CardTableModel model(binding);
    for (auto _ : state) {
        const cards::BuiltQuery built =
            cards::buildCardQuery(binding.definition(), {condition, {}, {}});
        if (!built.ok || !binding.setSource(built.source)) {
            state.SkipWithError("query refused");
            break;
        }
        readScreen(model);
    }
    state.counters["rows"] = model.cardRows();
}

void BM_InitialsFirstRows(benchmark::State &state) {
    searchFirstRows(state, {cards::initialsField(), QStringLiteral("="), QStringLiteral("wxm")});
}
// Two letters: many more cards.
void BM_InitialsFirstRowsTwoLetters(benchmark::State &state) {
    searchFirstRows(state, {cards::initialsField(), QStringLiteral("="), QStringLiteral("wx")});
}
void BM_InitialsContainedFirstRows(benchmark::State &state) {
    searchFirstRows(state,
                    {cards::initialsField(), cards::containsComparator(), QStringLiteral("xm")});
}
void BM_ContainsFirstRows(benchmark::State &state) {
    searchFirstRows(state,
                    {QStringLiteral("姓名"), cards::containsComparator(), QStringLiteral("晓明")});
}
void BM_ContainsFatherFirstRows(benchmark::State &state) {
    searchFirstRows(state,
                    {QStringLiteral("父名"), cards::containsComparator(), QStringLiteral("建国")});
}
// One common character: tens of thousands of cards.
void BM_ContainsOneCharacterFirstRows(benchmark::State &state) {
    searchFirstRows(state,
                    {QStringLiteral("姓名"), cards::containsComparator(), QStringLiteral("明")});
}

// A name edited in the grid: the card and its initials in one transaction.
void BM_NameEdit(benchmark::State &state) {
    auto db = store::Database::open(cardFile(), nullptr);
    if (!store::CardInitials::kept(*db))
        store::CardInitials::build(*db, {}, nullptr);
    store::TableBinding binding(*db, store::schema::CardTable);
    int step = 0;
    for (auto _ : state) {
        binding.setPosition(500000);
        binding.setValue(store::schema::CardChild, nameOf(static_cast<quint32>(step++)));
        if (!binding.update())
            state.SkipWithError(qPrintable(binding.errorText()));
    }
}

} // namespace

BENCHMARK(BM_OlderFileFirstOpen)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_InitialsFirstRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InitialsFirstRowsTwoLetters)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InitialsContainedFirstRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContainsFirstRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContainsFatherFirstRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContainsOneCharacterFirstRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NameEdit)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
