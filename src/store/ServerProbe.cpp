#include "ServerProbe.h"

#include "ServerConnection.h"

#include <QByteArray>
#include <QFile>

#include <libpq-fe.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace mirelto::store {

// One try, shared with its thread, which may outlive the caller's wait.
struct ServerProbe::Try {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool answered = false;
    std::chrono::steady_clock::time_point finishedAt;
    QString server; // host and port tried
};

namespace {

bool connects(const ServerAddress &address) {
    const QByteArray host = QFile::encodeName(address.host);
    const QByteArray port = QByteArray::number(address.port);
    const QByteArray database = address.database.toUtf8();
    const QByteArray user = address.user.toUtf8();
    const QByteArray timeout = QByteArray::number(ServerConnection::ConnectTimeoutSeconds);
    const char *keys[] = {"host", "port", "dbname", "user", "connect_timeout", "application_name",
                          nullptr};
    const char *values[] = {host.isEmpty() ? nullptr : host.constData(),
                            port.constData(),
                            database.constData(),
                            user.isEmpty() ? nullptr : user.constData(),
                            timeout.constData(),
                            "Mirelto",
                            nullptr};
    PGconn *conn = PQconnectdbParams(keys, values, 0);
    // Any answer counts, a refusal too: the server is there to say it, and
    // the connection made next says what it is.
    const bool answered =
        PQstatus(conn) == CONNECTION_OK || QByteArray(PQerrorMessage(conn)).contains("FATAL");
    PQfinish(conn);
    return answered;
}

} // namespace

bool ServerProbe::answers(const ServerAddress &address, int waitMs) {
    // One try at a time per thread that asks; a later call waits on it.
    thread_local std::shared_ptr<Try> running;
    // A try that ended while nobody waited says nothing of now (one on a
    // network that drops packets ends only at its connect_timeout; one on a
    // server that went on may be followed by a network gone): a new one.
    const QString server = address.host + QLatin1Char(':') + QString::number(address.port);
    bool stale = false;
    if (running) {
        const std::lock_guard<std::mutex> lock(running->mutex);
        stale = running->server != server ||
                (running->finished &&
                 (!running->answered || std::chrono::steady_clock::now() - running->finishedAt >
                                            std::chrono::milliseconds(waitMs)));
    }
    if (stale)
        running.reset();
    if (!running) {
        running = std::make_shared<Try>();
        running->server = server;
        std::thread([attempt = running, address] {
            const bool answered = connects(address);
            const std::lock_guard<std::mutex> lock(attempt->mutex);
            attempt->answered = answered;
            attempt->finished = true;
            attempt->finishedAt = std::chrono::steady_clock::now();
            attempt->done.notify_all();
        }).detach();
    }
    std::unique_lock<std::mutex> lock(running->mutex);
    running->done.wait_for(lock, std::chrono::milliseconds(waitMs),
                           [&] { return running->finished; });
    if (!running->finished)
        return false;
    const bool answered = running->answered;
    lock.unlock();
    running.reset(); // the next call tries afresh
    return answered;
}

} // namespace mirelto::store
