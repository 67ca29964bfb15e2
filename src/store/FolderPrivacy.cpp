#include "FolderPrivacy.h"

#include "DataFolder.h"
#include "Logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace mirelto::store {

namespace {

bool ownedByUs(const struct stat &info) {
    return info.st_uid == ::geteuid();
}

void setMode(const QByteArray &path, mode_t mode) {
    if (::chmod(path.constData(), mode) != 0)
        qCWarning(lcStore, "cannot change the permissions of %s", path.constData());
}

} // namespace

FolderPrivacy::Sharing FolderPrivacy::sharingOf(const QString &folder) {
    struct stat info = {};
    if (::stat(QFile::encodeName(folder).constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
        (info.st_mode & S_ISGID))
        return Sharing::Group;
    return Sharing::Private;
}

unsigned FolderPrivacy::fileMode(Sharing sharing) {
    return sharing == Sharing::Group ? 0660 : 0600;
}

unsigned FolderPrivacy::creationMask(Sharing sharing) {
    return sharing == Sharing::Group ? 0007 : 0077;
}

bool FolderPrivacy::isDataFileName(const QString &name) {
    const QString lower = name.toLower();
    if (lower.endsWith(QLatin1String(".old")))
        return true;
    for (const QString &file : {StartFile, AdjustFile, CardFile}) {
        const QString base = file.toLower();
        if (lower == base)
            return true;
        for (const char *suffix : {"-journal", "-wal", "-shm", ".lock"}) {
            if (lower == base + QLatin1String(suffix))
                return true;
        }
    }
    return false;
}

FolderPrivacy::Sharing FolderPrivacy::apply(const QString &folder) {
    const Sharing sharing = sharingOf(folder);
    ::umask(static_cast<mode_t>(creationMask(sharing)));

    const QByteArray folderPath = QFile::encodeName(folder);
    struct stat folderInfo = {};
    if (::stat(folderPath.constData(), &folderInfo) != 0)
        return sharing;
    // A shared folder keeps the modes the clinic gave it.
    if (sharing == Sharing::Private && ownedByUs(folderInfo) && (folderInfo.st_mode & 0077))
        setMode(folderPath, (folderInfo.st_mode & 07700) | 0700);

    const mode_t mode = static_cast<mode_t>(fileMode(sharing));
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    for (const QString &name : names) {
        if (!isDataFileName(name))
            continue;
        const QByteArray path = QFile::encodeName(QDir(folder).filePath(name));
        struct stat info = {};
        if (::lstat(path.constData(), &info) != 0 || !S_ISREG(info.st_mode) || !ownedByUs(info))
            continue;
        if (sharing == Sharing::Group && info.st_gid != folderInfo.st_gid &&
            ::chown(path.constData(), static_cast<uid_t>(-1), folderInfo.st_gid) != 0)
            qCWarning(lcStore, "cannot give %s the group of its folder", path.constData());
        if ((info.st_mode & 07777) != mode)
            setMode(path, mode);
    }
    return sharing;
}

} // namespace mirelto::store
