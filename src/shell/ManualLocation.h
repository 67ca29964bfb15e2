#pragma once

#include <QString>
#include <QStringList>

namespace mirelto::shell {

// Where the manual and the files the home page names are found: beside the
// program (a copy run from its build folder or a USB disk), else in the
// installed manual's folder (usr/share/mirelto: not the documentation
// folder, which minimal installs leave out).
class ManualLocation {
public:
    // The folders looked in, in order.
    static QStringList folders(const QString &programFolder);
    // The manual: a clinic's own help.chm beside the program wins, then
    // help.html in the folders above; empty when there is none.
    static QString manual(const QString &programFolder);
    // A file named relative to the program (the home page "help.html");
    // empty when no folder holds it.
    static QString find(const QString &programFolder, const QString &name);
    // The installed manual's folder, found from the program's folder.
    static QString installedFolder(const QString &programFolder);
};

} // namespace mirelto::shell
