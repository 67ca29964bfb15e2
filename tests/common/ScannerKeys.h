#pragma once

// Keys as a barcode scanner or a person sends them: each stamped with the
// window system's time, gapMs after the one before, into whatever has the
// focus, and the test waits as long between them. The stamps are what the
// program reads, as a busy window may read keys later than they were typed.
#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QWidget>

namespace scannerkeys {

inline QWidget *keyTarget() {
    if (QWidget *focus = QApplication::focusWidget())
        return focus;
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

inline void send(Qt::Key key, const QString &text, int gapMs) {
    static ulong clock = 100000;
    clock += static_cast<ulong>(gapMs);
    QTest::qWait(gapMs);
    QWidget *target = keyTarget();
    if (!target)
        return;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    press.setTimestamp(clock);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    release.setTimestamp(clock);
    if (QWidget *now = keyTarget())
        QApplication::sendEvent(now, &release);
}

// The text's characters, then Enter.
inline void type(const QString &text, int gapMs) {
    for (const QChar c : text)
        send(QTest::asciiToKey(c.toLatin1()), QString(c), gapMs);
    send(Qt::Key_Return, QStringLiteral("\r"), gapMs);
}

} // namespace scannerkeys
