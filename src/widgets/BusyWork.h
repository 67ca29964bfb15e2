#pragma once

#include "store/WorkPacer.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QProgressDialog>
#include <QString>

class QWidget;

namespace mirelto::widgets {

// What a window shows while long work runs on its thread in slices: the busy
// cursor at once; between slices the event loop turns (no keys or clicks
// reach the windows meanwhile, so no handler runs twice); past about a second
// a small progress window with the work's text and, where stopping is safe,
// "取消". The pacer hands the slices' turns to the store's work.
class BusyWork {
public:
    enum class Stop { Allowed, NotAllowed };

    BusyWork(QWidget *window, const QString &text, Stop stop);
    ~BusyWork();
    BusyWork(const BusyWork &) = delete;
    BusyWork &operator=(const BusyWork &) = delete;

    store::WorkPacer &pacer() { return m_pacer; }
    // The operator pressed "取消".
    bool cancelled() const { return m_cancelled; }
    // The progress window, once shown (tests press its button).
    QProgressDialog *progressWindow() const { return m_progress; }

    // How long work runs before the progress window appears (tests shorten it).
    static void setProgressAfterMs(int ms);
    static int progressAfterMs();
    // How often the event loop turns during the work (tests turn it at every chance).
    static void setTurnEveryMs(int ms);

private:
    bool turn();

    QPointer<QWidget> m_window;
    QString m_text;
    Stop m_stop;
    QElapsedTimer m_clock;
    QPointer<QProgressDialog> m_progress;
    bool m_cancelled = false;
    store::WorkPacer m_pacer;
};

} // namespace mirelto::widgets
