#pragma once

#include "store/CardFileLock.h"

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <memory>

namespace mirelto::shell {

class CardFileWaitBox;

// Keeps a running Mirelto's hold on the card file on the server: now and
// then it renews the desk's row, and after a restart of the server or a
// broken network takes the lock again at once, before the operator next
// saves. While a rebuild holds the card file the start-up box is shown until
// the lock is back; a desk away so long that a rebuild may have run since
// stops using the card file and says so.
class CardFileWatch : public QObject {
public:
    // Intervals in milliseconds: while held, and after the server could
    // not be reached (a broken network makes each try wait).
    explicit CardFileWatch(store::CardFileLock &lock, int everyMs = 5000, int retryMs = 10000);
    ~CardFileWatch() override;

    // One look, as the timer takes it.
    void check();
    bool waiting() const;

    static QString waitText();

private:
    void watchAnswer();

    store::CardFileLock &m_lock;
    int m_everyMs;
    int m_retryMs;
    QTimer m_timer;
    std::unique_ptr<CardFileWaitBox> m_box;
    std::unique_ptr<QSocketNotifier> m_answer; // on the awaited renewal's socket
};

} // namespace mirelto::shell
