#pragma once

// The main window as the tests open it: its half-second timer stopped (the
// clock and the marquee would change what a test reads), shown and active.
#include "shell/ui/FrmGen.h"

#include <QTest>
#include <QTimer>

#include <memory>

namespace windowtests {

inline std::unique_ptr<mirelto::shell::FrmGen> openMainWindow(mirelto::store::DataFiles &files) {
    auto frm = std::make_unique<mirelto::shell::FrmGen>(files);
    frm->Timer1()->stop();
    frm->show();
    frm->activateWindow();
    if (!QTest::qWaitForWindowActive(frm.get()))
        qWarning("window not active");
    return frm;
}

} // namespace windowtests
