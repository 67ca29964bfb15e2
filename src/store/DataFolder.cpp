#include "DataFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace mirelto::store {

QString DataFolder::path() {
    const QString fromEnvironment = qEnvironmentVariable("MIRELTO_DATA_DIR");
    if (!fromEnvironment.isEmpty())
        return QDir(fromEnvironment).absolutePath();
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

QString DataFolder::fileFor(const QString &bareName) {
    return fileIn(path(), bareName);
}

QString DataFolder::fileIn(const QString &folder, const QString &bareName) {
    const QDir dir(folder);
    if (QFileInfo::exists(dir.filePath(bareName)))
        return dir.filePath(bareName);
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &entry : entries) {
        if (entry.compare(bareName, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    }
    return dir.filePath(bareName);
}

} // namespace mirelto::store
