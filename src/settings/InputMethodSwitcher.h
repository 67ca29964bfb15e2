#pragma once

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>

namespace mirelto::settings {

class InputMethodFramework;

// Switches to the next input method while a watched text box has the focus
// and back to the previous one when it loses it.
//
// The windows tell it of every move of the focus (focusMoved); the switch is
// made once the move has settled, so moving between two name boxes switches
// nothing. The framework's next and previous can go astray: a framework that
// turns a window's input off on a widget without an input method (a list, a
// button) answers for the plain keyboard there and drops a switch made
// meanwhile, and one that only learns of a window a moment after it got the
// focus drops the switches before. So after each switch the input method is
// read back and, should it have drifted, set by name: in a watched box the
// one after the plain keyboard, elsewhere the one that was active before the
// box was entered. Where the framework cannot say (no input method in the
// focused widget) the check waits for the next text box.
class InputMethodSwitcher : public QObject {
    Q_OBJECT
public:
    explicit InputMethodSwitcher(InputMethodFramework &framework, QObject *parent = nullptr);

    void watch(QObject *box);
    bool watches(const QObject *object) const;
    // How often and how many times a switch is checked and made again.
    void setRetry(int intervalMs, int attempts);

    // The focus is now on `now` (null: no widget of the program), which takes
    // typed text through an input method or not, in the window `window`.
    void focusMoved(QObject *now, bool takesInputMethod, const QObject *window);

    // The target of the last switch made, for tests and the panel.
    QString lastTarget() const { return m_target; }

signals:
    void switched(const QString &name);

private:
    enum class Place { NameBox, TextBox, NoInputMethod };

    void settle();
    void checkAgain();
    void activate(const QString &name);
    // The plain keyboard of the order (its first entry when it has none).
    QString plainLayout(const QStringList &order);

    InputMethodFramework &m_framework;
    QSet<const QObject *> m_watched;
    QTimer m_settle;
    QTimer m_retry;
    int m_attempts = 20;
    int m_attemptsLeft = 0;

    Place m_place = Place::NoInputMethod; // where the focus is now
    const QObject *m_window = nullptr;    // and in which window
    const QObject *m_settledWindow = nullptr;
    bool m_inName = false;       // the last settled place was a watched box
    QString m_before;            // active before the watched box was entered
    bool m_restorePending = false; // m_before not yet seen back in place
    QString m_expected;          // what the check wants to read back
    QString m_target;
};

} // namespace mirelto::settings
