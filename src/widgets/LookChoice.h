#pragma once

#include "LookColours.h"

#include <QString>

namespace mirelto::widgets {

// The look the operator chose, kept per account in an INI file of the user's
// configuration, so both programs open in it. Free of widgets.
class LookChoice {
public:
    explicit LookChoice(QString file = defaultFile());

    // ~/.config/Mirelto-look.conf (the user's configuration folder).
    static QString defaultFile();

    // The normal look unless the high-contrast one was chosen; a damaged or
    // hand-edited file gives the normal look.
    Look read() const;
    // False when the choice could not be kept (the operator is told by the caller).
    bool write(Look look) const;

private:
    QString m_file;
};

} // namespace mirelto::widgets
