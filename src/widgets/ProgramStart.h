#pragma once

#include <QString>

namespace mirelto::widgets {

// What both programs do before their first window: Chinese fonts and Qt's
// Chinese texts, the caption of their boxes, an orderly end on SIGTERM, and
// the data folder chosen, made and checked. Returns the data folder, or an
// empty text after telling the operator why there is none.
QString startProgram(const QString &programTitle);

} // namespace mirelto::widgets
