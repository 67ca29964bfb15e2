#include "InputMethodSwitcher.h"

#include "InputMethodFramework.h"

namespace mirelto::settings {

InputMethodSwitcher::InputMethodSwitcher(InputMethodFramework &framework, QObject *parent)
    : QObject(parent), m_framework(framework) {
    m_settle.setSingleShot(true);
    m_settle.setInterval(0);
    connect(&m_settle, &QTimer::timeout, this, &InputMethodSwitcher::settle);
    m_retry.setInterval(120);
    connect(&m_retry, &QTimer::timeout, this, &InputMethodSwitcher::checkAgain);
}

void InputMethodSwitcher::watch(QObject *box) {
    m_watched.insert(box);
    connect(box, &QObject::destroyed, this, [this, box] { m_watched.remove(box); });
}

bool InputMethodSwitcher::watches(const QObject *object) const {
    return object && m_watched.contains(object);
}

void InputMethodSwitcher::setRetry(int intervalMs, int attempts) {
    m_retry.setInterval(intervalMs);
    m_attempts = attempts;
}

void InputMethodSwitcher::focusMoved(QObject *now, bool takesInputMethod, const QObject *window) {
    m_place = watches(now)      ? Place::NameBox
              : takesInputMethod ? Place::TextBox
                                 : Place::NoInputMethod;
    m_window = window;
    m_retry.stop();
    // Out of one box and into the next is one move: it settles once the
    // focus has arrived.
    m_settle.start();
}

QString InputMethodSwitcher::plainLayout(const QStringList &order) {
    for (const InputMethod &method : m_framework.installed()) {
        if (!method.isInputMethod && order.contains(method.name))
            return method.name;
    }
    return order.value(0);
}

void InputMethodSwitcher::activate(const QString &name) {
    m_target = name;
    m_framework.activate(name);
    emit switched(name);
}

void InputMethodSwitcher::settle() {
    const bool otherWindow = m_window != m_settledWindow;
    m_settledWindow = m_window;
    const QStringList order = m_framework.order();
    if (order.size() < 2) {
        m_inName = m_place == Place::NameBox;
        return; // next and previous are the one layout there is
    }
    if (m_place == Place::NameBox) {
        const QString plain = plainLayout(order);
        const QString current = m_framework.current();
        if (!m_inName) {
            // What was active before; unless a return to it is still owed,
            // as then the window's input method has not been seen since.
            if (!m_restorePending)
                m_before = order.contains(current) ? current : plain;
            m_inName = true;
            activate(InputMethodFramework::neighbour(order, current, +1));
        }
        m_restorePending = false;
        m_expected = InputMethodFramework::neighbour(order, plain, +1);
    } else {
        if (m_inName) {
            m_inName = false;
            m_restorePending = true;
            activate(InputMethodFramework::neighbour(order, m_framework.current(), -1));
        } else if (otherWindow && !m_before.isEmpty()) {
            // Another window's input method need not be the one left behind.
            m_restorePending = true;
        }
        if (!m_restorePending)
            return;
        m_expected = m_before;
    }
    m_attemptsLeft = m_attempts;
    checkAgain();
    m_retry.start();
}

void InputMethodSwitcher::checkAgain() {
    // Only a widget that takes input through an input method shows the
    // window's one truly; on a list or a button the framework reports its
    // plain keyboard, and the check waits for the next text box.
    if (m_place == Place::NoInputMethod || m_attemptsLeft <= 0) {
        m_retry.stop();
        return;
    }
    if (m_framework.current() == m_expected) {
        if (m_place == Place::TextBox)
            m_restorePending = false;
        m_retry.stop();
        return;
    }
    --m_attemptsLeft;
    activate(m_expected);
}

} // namespace mirelto::settings
