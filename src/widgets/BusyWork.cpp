#include "BusyWork.h"

#include <QApplication>
#include <QProgressDialog>

namespace mirelto::widgets {

namespace {
int g_progressAfterMs = 1000;
// Well under the 0.2 s an operator takes for a frozen window.
int g_turnEveryMs = 40;
} // namespace

BusyWork::BusyWork(QWidget *window, const QString &text, Stop stop)
    : m_window(window), m_text(text), m_stop(stop),
      m_pacer([this] { return turn(); }, g_turnEveryMs) {
    m_clock.start();
    QApplication::setOverrideCursor(Qt::BusyCursor);
}

BusyWork::~BusyWork() {
    delete m_progress;
    QApplication::restoreOverrideCursor();
}

void BusyWork::setProgressAfterMs(int ms) {
    g_progressAfterMs = ms;
}

int BusyWork::progressAfterMs() {
    return g_progressAfterMs;
}

void BusyWork::setTurnEveryMs(int ms) {
    g_turnEveryMs = ms;
}

bool BusyWork::turn() {
    if (!m_progress && m_clock.elapsed() >= g_progressAfterMs) {
        const QString cancel = m_stop == Stop::Allowed ? QStringLiteral("取消") : QString();
        m_progress = new QProgressDialog(m_text, cancel, 0, 0, m_window);
        m_progress->setObjectName(QStringLiteral("BusyProgress"));
        m_progress->setWindowTitle(QStringLiteral("请稍候"));
        m_progress->setWindowModality(Qt::ApplicationModal);
        m_progress->setMinimumDuration(0);
        m_progress->setAutoClose(false);
        m_progress->setAutoReset(false);
        if (m_stop == Stop::NotAllowed)
            m_progress->setCancelButton(nullptr);
        QObject::connect(m_progress, &QProgressDialog::canceled, m_progress,
                         [this] { m_cancelled = true; });
        m_progress->show();
    }
    // Before the progress window is up no key or click is taken; once it is,
    // it is modal, so only its own button can be pressed.
    QCoreApplication::processEvents(m_progress ? QEventLoop::AllEvents
                                               : QEventLoop::ExcludeUserInputEvents);
    return !m_cancelled;
}

} // namespace mirelto::widgets
