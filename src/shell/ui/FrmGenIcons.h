#pragma once

#include <QPixmap>

namespace mirelto::shell {

// The main window's small pictures, drawn here rather than shipped as files:
// the syringe of the ring and the drop and heart that alternate in its centre.
class FrmGenIcons {
public:
    static QPixmap syringe();
    static QPixmap drop();
    static QPixmap heart();
};

} // namespace mirelto::shell
