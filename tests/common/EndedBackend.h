#pragma once

// Ends a desk's server process while it reads, for the tests of reads that
// must say they were cut short instead of handing on part of a result.
#include "store/Database.h"
#include "store/Engine.h"
#include "store/ServerConnection.h"

#include <QSqlQuery>

#include <atomic>
#include <chrono>
#include <thread>

namespace endedbackend {

inline qint64 backendOf(const mirelto::store::Database &db) {
    QSqlQuery query(db.connection());
    return query.exec(QStringLiteral("SELECT pg_backend_pid()")) && query.next()
               ? query.value(0).toLongLong()
               : -1;
}

// Ends a server process from a connection of its own; with whileSending,
// only once that process waits for the client to take the rows of a result
// (waiting up to 30 s for it): the client has begun reading them.
inline bool endBackend(qint64 pid, bool whileSending) {
    mirelto::store::ServerConnection admin(mirelto::store::Engine::server());
    if (!admin.open(nullptr))
        return false;
    QSqlQuery end(admin.connection());
    end.prepare(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE "
                               "pid = ? AND (wait_event = 'ClientWrite' OR NOT ?)"));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < until) {
        end.addBindValue(pid);
        end.addBindValue(whileSending);
        if (end.exec() && end.next() && end.value(0).toBool())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// Runs read while the desk's process is ended between the rows it sends;
// false when the rows were never seen being sent.
template <typename Read> bool endedWhileReading(const mirelto::store::Database &db, Read read) {
    const qint64 pid = backendOf(db);
    std::atomic<bool> ended = false;
    std::thread killer([&] { ended = endBackend(pid, true); });
    read();
    killer.join();
    return ended;
}

} // namespace endedbackend
