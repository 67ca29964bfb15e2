#include "ScanCodeBox.h"

#include <QKeyEvent>

namespace mirelto::widgets {

namespace {

constexpr QChar GroupSeparator(0x1D);

} // namespace

ScanCodeBox::ScanCodeBox(QWidget *parent) : QLineEdit(parent) {
    setInputMethodHints(Qt::ImhLatinOnly | Qt::ImhPreferNumbers | Qt::ImhNoPredictiveText |
                        Qt::ImhNoAutoUppercase);
    setAttribute(Qt::WA_InputMethodEnabled, false);
}

QVariant ScanCodeBox::inputMethodQuery(Qt::InputMethodQuery query) const {
    if (query == Qt::ImEnabled)
        return false;
    return QLineEdit::inputMethodQuery(query);
}

void ScanCodeBox::keyPressEvent(QKeyEvent *event) {
    if (event->text() == QString(GroupSeparator) && !isReadOnly()) {
        insert(event->text());
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

} // namespace mirelto::widgets
