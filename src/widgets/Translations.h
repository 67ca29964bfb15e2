#pragma once

namespace mirelto::widgets {

// Qt's own dialogs (the print preview, the print dialog, the date picker's
// calendar) speak Chinese like the rest of the program: loads Qt's Simplified
// Chinese translation when it is installed, and does nothing otherwise.
void installChineseTranslations();

} // namespace mirelto::widgets
