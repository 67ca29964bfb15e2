#pragma once

class QWidget;

namespace mirelto::widgets {

// Puts a window, frame included, in the middle of its screen.
void centreOnScreen(QWidget *window);

} // namespace mirelto::widgets
