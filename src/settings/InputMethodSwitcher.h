#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

namespace mirelto::settings {

class InputMethodFramework;

// Switches to the next input method while a watched text box has the focus
// and back to the previous one when it loses it.
//
// The steps of one focus change (out of one box, into the next) are summed
// and made once the event has been handled, so moving between two name boxes
// switches nothing. While a box keeps the focus the switch is checked again
// for a short while: a framework that only learns of the window a moment
// after it got the focus would otherwise lose it.
class InputMethodSwitcher : public QObject {
    Q_OBJECT
public:
    explicit InputMethodSwitcher(InputMethodFramework &framework, QObject *parent = nullptr);

    void watch(QObject *box);
    // How often and how many times a switch is checked and made again.
    void setRetry(int intervalMs, int attempts);

    // The target of the last switch made, for tests and the panel.
    QString lastTarget() const { return m_target; }

signals:
    void switched(const QString &name);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void step(int by);
    void applyPending();
    void checkAgain();

    InputMethodFramework &m_framework;
    QTimer m_apply;
    QTimer m_retry;
    int m_pending = 0;
    int m_attempts = 8;
    int m_attemptsLeft = 0;
    QString m_target;
    QPointer<QObject> m_focused;
};

} // namespace mirelto::settings
