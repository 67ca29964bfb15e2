#pragma once

#include <QSize>
#include <QSizeF>
#include <QString>
#include <QStringList>

// The paper list of the page settings: 41 entries, each a paper-size code
// (1 letter to 41 German legal fanfold), a blank and a label, and the size
// each label names.
namespace mirelto::cards::paper {

// The entries of the paper list, in order, and of the orientation list.
const QStringList &entries();
const QStringList &orientations();

// The whole number that begins an entry ("9 A4 210 x 297 毫米" -> 9); 0 when none.
int codeOf(const QString &entry);

// The sheet of a paper code in portrait as the label gives it, in
// millimetres; an unknown code gives A4.
QSizeF millimetres(int code);
// The sheet in twips, as the label gives it for portrait (1) and turned for
// landscape (2).
QSize sheetTwips(int code, int orientation);

} // namespace mirelto::cards::paper
