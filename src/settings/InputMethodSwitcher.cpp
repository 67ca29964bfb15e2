#include "InputMethodSwitcher.h"

#include "InputMethodFramework.h"

#include <QEvent>

namespace mirelto::settings {

InputMethodSwitcher::InputMethodSwitcher(InputMethodFramework &framework, QObject *parent)
    : QObject(parent), m_framework(framework) {
    m_apply.setSingleShot(true);
    m_apply.setInterval(0);
    connect(&m_apply, &QTimer::timeout, this, &InputMethodSwitcher::applyPending);
    m_retry.setInterval(120);
    connect(&m_retry, &QTimer::timeout, this, &InputMethodSwitcher::checkAgain);
}

void InputMethodSwitcher::watch(QObject *box) {
    box->installEventFilter(this);
}

void InputMethodSwitcher::setRetry(int intervalMs, int attempts) {
    m_retry.setInterval(intervalMs);
    m_attempts = attempts;
}

bool InputMethodSwitcher::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::FocusIn) {
        m_focused = watched;
        step(+1);
    } else if (event->type() == QEvent::FocusOut) {
        if (m_focused == watched)
            m_focused = nullptr;
        step(-1);
    }
    return QObject::eventFilter(watched, event);
}

void InputMethodSwitcher::step(int by) {
    m_pending += by;
    m_retry.stop();
    m_apply.start();
}

void InputMethodSwitcher::applyPending() {
    const int steps = m_pending;
    m_pending = 0;
    if (steps == 0)
        return;
    const QStringList order = m_framework.order();
    if (order.size() < 2)
        return; // next and previous are the one layout there is
    m_target = InputMethodFramework::neighbour(order, m_framework.current(), steps);
    m_framework.activate(m_target);
    emit switched(m_target);
    if (m_focused) {
        m_attemptsLeft = m_attempts;
        m_retry.start();
    }
}

void InputMethodSwitcher::checkAgain() {
    // Only a box with the focus shows the window's input method truly; on a
    // button the framework reports its plain keyboard.
    if (!m_focused || m_attemptsLeft <= 0 || m_framework.current() == m_target) {
        m_retry.stop();
        return;
    }
    --m_attemptsLeft;
    m_framework.activate(m_target);
}

} // namespace mirelto::settings
