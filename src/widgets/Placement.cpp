#include "Placement.h"

#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace mirelto::widgets {

void centreOnScreen(QWidget *window) {
    if (!window || !window->screen())
        return;
    // The frame's size from its margins: before the window manager has
    // answered, the frame geometry may be empty while the window has its size.
    const QRect frame = window->frameGeometry();
    const QRect inner = window->geometry();
    const QSize margins(std::max(0, frame.width() - inner.width()),
                        std::max(0, frame.height() - inner.height()));
    QRect outer(QPoint(), window->size() + margins);
    outer.moveCenter(window->screen()->availableGeometry().center());
    window->move(outer.topLeft());
}

} // namespace mirelto::widgets
