// The window's thread while the card file's server stops answering (its
// processes stopped with SIGSTOP, on a server of the benchmark's own): the
// desk's renewal is tried every 100 ms (the card-file watch does it every
// 5 s) while a 5 ms timer stands for the window's clock, and the longest time
// between two of its turns is reported (longest_gap_ms).
#include "OwnTestServer.h"
#include "store/CardFileLock.h"
#include "store/Engine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>

using namespace mirelto;

namespace {

void BM_RenewalWhileTheServerIsFrozen(benchmark::State &state) {
    OwnTestServer server;
    if (!server.started()) {
        state.SkipWithError("no server of the benchmark's own could be started");
        return;
    }
    store::ServerAddress address;
    address.host = server.folder();
    address.database = QStringLiteral("mirelto_test");
    address.user = QStringLiteral("mirelto");
    store::Engine::useServer(address);
    QTemporaryDir folder;
    store::CardFileLock lock(folder.path());
    QString error;
    if (!lock.lockShared(5000, &error)) {
        state.SkipWithError(qUtf8Printable(error));
        return;
    }
    const int frozenMs = static_cast<int>(state.range(0));
    qint64 longest = 0;
    int looks = 0;
    for (auto _ : state) {
        server.act("freeze");
        QElapsedTimer clock;
        clock.start();
        qint64 last = 0;
        QEventLoop loop;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const qint64 now = clock.elapsed();
            longest = std::max(longest, now - last);
            last = now;
            if (now >= frozenMs)
                loop.quit();
        });
        QTimer renew;
        QObject::connect(&renew, &QTimer::timeout, [&] {
            lock.keepHeld(&error);
            ++looks;
        });
        tick.start(5);
        renew.start(100);
        loop.exec();
        server.act("thaw");
    }
    lock.unlock();
    store::Engine::useFiles();
    state.counters["longest_gap_ms"] = static_cast<double>(longest);
    state.counters["looks"] = looks;
}
BENCHMARK(BM_RenewalWhileTheServerIsFrozen)
    ->Arg(5000)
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
