#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <ctime>

// The longest time the window's thread goes without a turn of its event loop
// during a piece of work: the pacer's turn marks each turn (and runs the
// loop, as the window's does), finish() marks the end of the work. Measured
// on the wall clock and in the thread's own CPU time, which a busy machine
// does not stretch.
class EventLoopGaps {
public:
    void start() {
        m_clock.start();
        m_last = 0;
        m_lastCpu = cpuNs();
    }
    bool turn() {
        mark();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return true;
    }
    void finish() { mark(); }
    double longestMs() const { return double(m_longest) / 1e6; }
    double longestCpuMs() const { return double(m_longestCpu) / 1e6; }

private:
    static qint64 cpuNs() {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
    }
    void mark() {
        const qint64 now = m_clock.nsecsElapsed();
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
        const qint64 cpu = cpuNs();
        m_longestCpu = std::max(m_longestCpu, cpu - m_lastCpu);
        m_lastCpu = cpu;
    }

    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
    qint64 m_lastCpu = 0;
    qint64 m_longestCpu = 0;
};
