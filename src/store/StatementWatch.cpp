#include "StatementWatch.h"

#include "Engine.h"
#include "RowIds.h"
#include "ServerProbe.h"

#include <libpq-fe.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include <sys/socket.h>

namespace mirelto::store {

namespace {

using Clock = std::chrono::steady_clock;

struct Watched {
    int socket = -1;
    ServerAddress address;
    Clock::time_point since;     // when the statement began
    Clock::time_point lastProbe; // of this statement
};

// Shared with the watch thread, which lives as long as the program: it is
// never joined, so it must not outlive what it reads.
struct Registry {
    std::mutex mutex;
    std::condition_variable changed;
    std::map<std::uint64_t, Watched> open;
    std::uint64_t nextId = 1;
    bool running = false;
    std::atomic<int> cuts = 0;

    void watchLoop() {
        std::unique_lock lock(mutex);
        for (;;) {
            if (open.empty()) {
                changed.wait(lock);
                continue;
            }
            changed.wait_for(lock, std::chrono::milliseconds(100));
            const Clock::time_point now = Clock::now();
            for (auto it = open.begin(); it != open.end(); ++it) {
                Watched &entry = it->second;
                const auto quiet = std::chrono::milliseconds(StatementWatch::QuietMs);
                if (now - entry.since < quiet || now - entry.lastProbe < quiet)
                    continue;
                entry.lastProbe = now;
                const std::uint64_t id = it->first;
                const ServerAddress address = entry.address;
                // Asked without the lock, so statements may begin and end meanwhile.
                lock.unlock();
                const bool answered = ServerProbe::answers(address, StatementWatch::ProbeMs);
                lock.lock();
                const auto still = open.find(id);
                if (still != open.end() && !answered) {
                    // Still open, so its connection and socket are too.
                    ::shutdown(still->second.socket, SHUT_RDWR);
                    open.erase(still);
                    ++cuts;
                }
                break; // the map may have changed: look again from the start
            }
        }
    }
};

Registry &registry() {
    static Registry *shared = new Registry; // never freed: the thread may still read it
    return *shared;
}

} // namespace

StatementWatch::Scope::Scope(const QSqlDatabase &db) {
    PGconn *conn = serverHandle(db);
    if (!conn || PQstatus(conn) != CONNECTION_OK || PQsocket(conn) < 0)
        return;
    Registry &shared = registry();
    const std::lock_guard lock(shared.mutex);
    if (!shared.running) {
        std::thread([&shared] { shared.watchLoop(); }).detach();
        shared.running = true;
    }
    m_id = shared.nextId++;
    const Clock::time_point now = Clock::now();
    shared.open[m_id] = Watched{PQsocket(conn), Engine::server(), now, Clock::time_point()};
    shared.changed.notify_all();
}

StatementWatch::Scope::~Scope() {
    if (m_id == 0)
        return;
    Registry &shared = registry();
    const std::lock_guard lock(shared.mutex);
    shared.open.erase(m_id);
}

int StatementWatch::cuts() {
    return registry().cuts;
}

} // namespace mirelto::store
