#pragma once

#include <QPixmap>

namespace mirelto::shell {

// The picture on the left of the login window: a calendar page with a marked
// day and a syringe, drawn on a transparent ground so the window's gradient
// shows round it.
class LoginPicture {
public:
    static constexpr int Width = 198;
    static constexpr int Height = 203;

    static QPixmap draw();
};

} // namespace mirelto::shell
