// The window's thread while the card file's server stops answering, on a
// server of the benchmark's own: its processes stopped with SIGSTOP
// (Arg 0), or its port blocked (Arg 1), which needs a network namespace of
// the benchmark's own, where only the loopback exists:
//   unshare -n -- sh -c 'ip link set lo up && ./server_freeze_bench'
// (elsewhere those runs are skipped). A 5 ms timer stands for the window's
// clock, and the longest time between two of its turns is reported
// (longest_gap_ms). The first benchmark tries the desk's renewal every
// 100 ms (the card-file watch does it every 5 s); the second reads the
// grid's rows through a binding every 100 ms, as an operator scrolling: a
// read the server does not answer is cut by the statement watch, and the
// reads after it find the server away.
#include "OwnTestServer.h"
#include "store/CardFile.h"
#include "store/CardFileLock.h"
#include "store/Database.h"
#include "store/Engine.h"
#include "store/Schema.h"
#include "store/StatementWatch.h"
#include "store/TableBinding.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <memory>

using namespace mirelto;

namespace {

constexpr int Port = 54329;
constexpr int AwayMs = 10000;

// The benchmark's own server, reached as the way of going away needs.
std::unique_ptr<OwnTestServer> startServer(bool blockPort, benchmark::State &state) {
    if (blockPort)
        qputenv("MIRELTO_TEST_SERVER_TCP_PORT", QByteArray::number(Port));
    else
        qunsetenv("MIRELTO_TEST_SERVER_TCP_PORT");
    auto server = std::make_unique<OwnTestServer>();
    if (!server->started()) {
        state.SkipWithError("no server of the benchmark's own could be started");
        return nullptr;
    }
    store::ServerAddress address;
    address.host = blockPort ? QStringLiteral("127.0.0.1") : server->folder();
    address.port = blockPort ? Port : 5432;
    address.database = QStringLiteral("mirelto_test");
    address.user = QStringLiteral("mirelto");
    store::Engine::useServer(address);
    return server;
}

// Turns the event loop for AwayMs with the server away, calling work every
// 100 ms; the longest gap between two 5 ms ticks, or -1 when the server
// could not be sent away (test-server.sh blocks a port only inside a
// network namespace of the caller's own).
qint64 longestGapWhileAway(OwnTestServer &server, bool blockPort,
                           const std::function<void()> &work) {
    if (!server.act(blockPort ? "block" : "freeze"))
        return -1;
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 longest = 0;
    QEventLoop loop;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - last);
        last = now;
        if (now >= AwayMs)
            loop.quit();
    });
    QTimer worker;
    QObject::connect(&worker, &QTimer::timeout, work);
    tick.start(5);
    worker.start(100);
    loop.exec();
    server.act(blockPort ? "unblock" : "thaw");
    return longest;
}

void BM_RenewalWhileTheServerIsAway(benchmark::State &state) {
    const bool blockPort = state.range(0) == 1;
    auto server = startServer(blockPort, state);
    if (!server)
        return;
    QTemporaryDir folder;
    store::CardFileLock lock(folder.path());
    QString error;
    if (!lock.lockShared(5000, &error)) {
        state.SkipWithError(qUtf8Printable(error));
        return;
    }
    qint64 longest = 0;
    int looks = 0;
    for (auto _ : state) {
        const qint64 gap = longestGapWhileAway(*server, blockPort, [&] {
            lock.keepHeld(&error);
            ++looks;
        });
        if (gap < 0) {
            state.SkipWithError(qUtf8Printable(server->problem()));
            break;
        }
        longest = std::max(longest, gap);
    }
    lock.unlock();
    store::Engine::useFiles();
    state.counters["longest_gap_ms"] = static_cast<double>(longest);
    state.counters["looks"] = looks;
}
BENCHMARK(BM_RenewalWhileTheServerIsAway)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_GridReadWhileTheServerIsAway(benchmark::State &state) {
    const bool blockPort = state.range(0) == 1;
    auto server = startServer(blockPort, state);
    if (!server)
        return;
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(QStringLiteral("New.mdb"));
    QString error;
    std::unique_ptr<store::Database> db;
    if (store::createCardFile(path, {QStringLiteral("乙肝2")}, &error))
        db = store::Database::open(path, &error);
    if (!db || !db->exec(QStringLiteral("INSERT INTO %1 (%2, %3) SELECT g, '孩子' || g FROM "
                                        "generate_series(1, 1000) g")
                             .arg(store::quoted(store::schema::CardTable),
                                  store::quoted(store::schema::CardNumber),
                                  store::quoted(store::schema::CardChild)))) {
        state.SkipWithError(qUtf8Printable(db ? db->errorText() : error));
        return;
    }
    store::TableBinding binding(*db, store::schema::CardTable);
    qint64 longest = 0;
    int reads = 0;
    int failed = 0;
    const int cutsBefore = store::StatementWatch::cuts();
    for (auto _ : state) {
        const qint64 gap = longestGapWhileAway(*server, blockPort, [&] {
            if (binding.recordAt(reads % 1000).isEmpty())
                ++failed;
            ++reads;
        });
        if (gap < 0) {
            state.SkipWithError(qUtf8Printable(server->problem()));
            break;
        }
        longest = std::max(longest, gap);
    }
    store::Engine::useFiles();
    state.counters["longest_gap_ms"] = static_cast<double>(longest);
    state.counters["reads"] = reads;
    state.counters["failed_reads"] = failed;
    state.counters["cut"] = store::StatementWatch::cuts() - cutsBefore;
}
BENCHMARK(BM_GridReadWhileTheServerIsAway)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
