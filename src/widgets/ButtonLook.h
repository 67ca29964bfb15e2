#pragma once

class QWidget;

namespace mirelto::widgets {

// Every button of a window shows the flat RGB(192, 192, 255) face the windows
// were drawn with, instead of the style's own gradient. Call once on the
// window after its controls are built (a style sheet of a control's own set
// after the window's loses some of its effect); buttons added later take the
// look as well.
void applyButtonLook(QWidget *window);

} // namespace mirelto::widgets
