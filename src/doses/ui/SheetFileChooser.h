#pragma once

#include <QString>

class QWidget;

namespace mirelto::doses {

// Asks where a list goes: a spreadsheet file (.xlsx) by default, in which
// codes stay text and dates are dates; CSV for other programs. The name
// gets the ending of the kind chosen when it has neither. Empty when the
// operator cancels.
QString chooseSheetPath(QWidget *parent, const QString &title, const QString &baseName);

} // namespace mirelto::doses
