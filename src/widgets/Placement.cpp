#include "Placement.h"

#include <QScreen>
#include <QWidget>

namespace mirelto::widgets {

void centreOnScreen(QWidget *window) {
    if (!window || !window->screen())
        return;
    QRect outer = window->frameGeometry();
    outer.moveCenter(window->screen()->availableGeometry().center());
    window->move(outer.topLeft());
}

} // namespace mirelto::widgets
