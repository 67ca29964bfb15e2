#pragma once

#include <QSqlDatabase>

#include <cstdint>

namespace mirelto::store {

// Bounds how long an operator's read or save waits on a server that stopped
// answering. A server whose processes stopped, or one behind a network that
// drops its packets, leaves libpq waiting inside the window's thread with no
// end: its kernel still acknowledges what is sent, so neither keepalives nor
// the server's own statement_timeout can end the wait.
//
// While a Scope is open on a server connection, a watch thread of its own
// looks at it: once the statement has run QuietMs, the thread asks the
// server for a new connection (ServerProbe); a server that does not answer
// within ProbeMs has the statement's socket shut down, so libpq returns at
// once with a lost connection. The caller then says so with the lost-connection
// message, and the kept connection is opened again at its next use. A slow
// statement on a server that answers is left alone (statement_timeout bounds it).
class StatementWatch {
public:
    static constexpr int QuietMs = 1200;
    static constexpr int ProbeMs = 1000; // a busy server forks a process for it

    class Scope {
    public:
        // Nothing is watched off the server, or on a connection not open.
        explicit Scope(const QSqlDatabase &db);
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        std::uint64_t m_id = 0;
    };

    // How many statements the watch has cut since the program started.
    static int cuts();
};

} // namespace mirelto::store
