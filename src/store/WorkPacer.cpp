#include "WorkPacer.h"

#include <sqlite3.h>

namespace mirelto::store {

namespace {
// Virtual-machine steps between two looks at the clock: a few microseconds.
constexpr int StepsPerLook = 2000;
} // namespace

WorkPacer::WorkPacer(Turn turn, int everyMs) : m_turn(std::move(turn)), m_everyMs(everyMs) {
    m_sinceTurn.start();
}

WorkPacer::~WorkPacer() {
    unwatch();
}

bool WorkPacer::tick() {
    if (m_stopped)
        return false;
    if (!m_turn || m_sinceTurn.elapsed() < m_everyMs)
        return true;
    m_stopped = !m_turn();
    m_sinceTurn.restart();
    return !m_stopped;
}

int WorkPacer::progress(void *pacer) {
    return static_cast<WorkPacer *>(pacer)->tick() ? 0 : 1;
}

void WorkPacer::watch(sqlite3 *handle) {
    unwatch();
    if (!handle || !m_turn)
        return;
    m_watched = handle;
    sqlite3_progress_handler(handle, StepsPerLook, &WorkPacer::progress, this);
}

void WorkPacer::unwatch() {
    if (m_watched)
        sqlite3_progress_handler(m_watched, 0, nullptr, nullptr);
    m_watched = nullptr;
}

} // namespace mirelto::store
