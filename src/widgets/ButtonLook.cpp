#include "ButtonLook.h"

#include <QWidget>

namespace mirelto::widgets {

void applyButtonLook(QWidget *window) {
    // Flat face, thin dark-blue edge; the default button (Enter) and the one
    // with the focus get a heavier edge, pressed and disabled ones their own shade.
    window->setStyleSheet(QStringLiteral(
        "QPushButton { background-color: rgb(192, 192, 255); color: black;"
        " border: 1px solid rgb(64, 64, 160); border-radius: 0px; padding: 2px 4px; }"
        "QPushButton:default, QPushButton:focus { border: 2px solid rgb(0, 0, 128); }"
        "QPushButton:hover { background-color: rgb(208, 208, 255); }"
        "QPushButton:pressed { background-color: rgb(160, 160, 232); }"
        "QPushButton:disabled { color: rgb(128, 128, 160); border: 1px solid rgb(128, 128, 192); "
        "}"));
}

} // namespace mirelto::widgets
