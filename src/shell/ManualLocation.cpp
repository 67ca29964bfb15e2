#include "ManualLocation.h"

#include "store/DataFolder.h"

#include <QDir>
#include <QFileInfo>

namespace mirelto::shell {

QString ManualLocation::installedFolder(const QString &programFolder) {
#ifdef MIRELTO_MANUAL_FROM_PROGRAM
    // Relative to the program, so an installed copy finds it under any prefix.
    return QDir::cleanPath(
        QDir(programFolder).filePath(QStringLiteral(MIRELTO_MANUAL_FROM_PROGRAM)));
#else
    Q_UNUSED(programFolder);
    return {};
#endif
}

QStringList ManualLocation::folders(const QString &programFolder) {
    QStringList result{programFolder};
    const QString installed = installedFolder(programFolder);
    if (!installed.isEmpty() && QDir(installed) != QDir(programFolder))
        result << installed;
    return result;
}

QString ManualLocation::find(const QString &programFolder, const QString &name) {
    for (const QString &folder : folders(programFolder)) {
        const QString path = QDir(folder).absoluteFilePath(name);
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}

QString ManualLocation::manual(const QString &programFolder) {
    // A clinic may put its own compiled help beside the program.
    const QString chm = store::DataFolder::fileIn(programFolder, QStringLiteral("help.chm"));
    if (QFileInfo(chm).isFile())
        return chm;
    return find(programFolder, QStringLiteral("help.html"));
}

} // namespace mirelto::shell
