#pragma once

#include <QElapsedTimer>

#include <functional>

struct sqlite3;

namespace mirelto::store {

// Long store work on the window's thread, cut into slices: between two slices
// the window's event loop gets a turn, so the window repaints and its timers
// run while a million cards are read. The turn answers false when the
// operator asked to stop; the work then ends as refused and changes nothing.
//
// Slices come from a loop of our own, which calls tick() as it goes, or from
// inside one long SQLite statement, which calls it through the statement's
// progress handler (watch()). A statement watched that way must not share its
// connection with anything the turn may run (the grid reading cards to paint
// them): such work opens a connection of its own.
class WorkPacer {
public:
    using Turn = std::function<bool()>;

    // No turn: a pacer that never pauses (tests, programs without windows).
    explicit WorkPacer(Turn turn = {}, int everyMs = 40);
    ~WorkPacer();
    WorkPacer(const WorkPacer &) = delete;
    WorkPacer &operator=(const WorkPacer &) = delete;

    bool active() const { return static_cast<bool>(m_turn); }
    // Gives the turn once its time has come; false once the work should stop.
    bool tick();
    bool stopped() const { return m_stopped; }

    // While watched, a statement on this handle gives the turn as it runs and
    // stops (SQLITE_INTERRUPT) when the turn says so. One handle at a time.
    void watch(sqlite3 *handle);
    void unwatch();

private:
    static int progress(void *pacer);

    Turn m_turn;
    int m_everyMs;
    QElapsedTimer m_sinceTurn;
    bool m_stopped = false;
    sqlite3 *m_watched = nullptr;
};

} // namespace mirelto::store
