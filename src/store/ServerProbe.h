#pragma once

#include "Engine.h"

#include <memory>

namespace mirelto::store {

// Whether the server answers a new connection, found out on a thread of its
// own. A server whose processes stopped, or one behind a network that drops
// its packets, makes a connection wait for its whole connect_timeout, which
// the window's thread must not: it asks here first and waits a moment only.
class ServerProbe {
public:
    // How long a caller waits for an answer: a server that is there answers
    // a new connection in a few tens of milliseconds.
    static constexpr int WaitMs = 150;

    // True when a try (begun now, or still running from an earlier call)
    // reached the server within waitMs; false while it waits or found none.
    // A try is one new connection, closed at once; one that ended while
    // nobody waited for it is not taken as the server's state now.
    static bool answers(const ServerAddress &address, int waitMs = WaitMs);

private:
    struct Try;
};

} // namespace mirelto::store
