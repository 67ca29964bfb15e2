#pragma once

#include <QString>

class QWidget;

namespace mirelto::widgets {

// Asks where to save a file, as QFileDialog::getSaveFileName does, in Qt's
// own dialog (the same on every desktop) speaking the program's language:
// Qt's translation leaves a folder's type as "Folder" and writes the dates
// of the files in the system's language ("14 Dec 2026"), which on a machine
// set to English is not the desk's. Empty when the operator cancels.
// With `chosenFilter` the dialog starts on that kind of file and gives back
// the kind the operator chose.
QString saveFileName(QWidget *parent, const QString &caption, const QString &path,
                     const QString &filter, QString *chosenFilter = nullptr);

} // namespace mirelto::widgets
