#pragma once

// What the window tests share: their start (the desk's fonts, message boxes
// answered by the test under the program's title) and the keyboard, pressed
// where the focus is and asked where it went.
#include "widgets/Fonts.h"
#include "widgets/MessageBox.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QTest>
#include <QWidget>

namespace windowtests {

// A test of the setup program gives its title, which its message boxes bear.
inline void startWindowTests(const QString &programTitle = {}) {
    mirelto::widgets::installFontSubstitutes();
    mirelto::widgets::MessageBox::setHeadless(true);
    if (!programTitle.isEmpty())
        mirelto::widgets::MessageBox::setProgramTitle(programTitle);
}

// Text as an input method commits it: the way Chinese reaches a box.
inline void typeChinese(QWidget *box, const QString &text) {
    box->setFocus();
    QInputMethodEvent event;
    event.setCommitString(text);
    QCoreApplication::sendEvent(box, &event);
}

inline void clearBox(QWidget *box) {
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Backspace);
}

// Where the keyboard is: the control's own name, or its named owner's for a
// part without one (a list's editor, a spin box's text).
inline QString focusName() {
    for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        const QString name = w->objectName();
        if (!name.isEmpty() && !name.startsWith(QLatin1String("qt_")))
            return name;
    }
    return {};
}

inline void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget *target = QApplication::focusWidget();
    if (!target)
        target = QApplication::activeWindow();
    QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
}

} // namespace windowtests
