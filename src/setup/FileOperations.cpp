#include "FileOperations.h"

#include "store/CardFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace mirelto::setup {

namespace {

// The operator reads Chinese only; the system's own texts are English.
QString reasonFor(const QFileDevice &file) {
    switch (file.error()) {
    case QFileDevice::NoError:
        return {};
    case QFileDevice::ReadError:
        return QStringLiteral("读取文件时出错");
    case QFileDevice::WriteError:
    case QFileDevice::ResizeError:
        return errno == ENOSPC ? QStringLiteral("磁盘空间不足")
                               : QStringLiteral("写入文件时出错（磁盘可能已满）");
    case QFileDevice::PermissionsError:
        return QStringLiteral("没有权限");
    case QFileDevice::OpenError:
        if (!QFile::exists(file.fileName()))
            return QFileInfo(QFileInfo(file.fileName()).path()).isWritable()
                       ? QStringLiteral("文件无法建立")
                       : QStringLiteral("数据文件夹是只读的，没有写入权限");
        return QStringLiteral("文件无法打开");
    default:
        return QStringLiteral("文件操作失败");
    }
}

// A rename or a new file is on the disk only once its folder is.
void syncFolderOf(const QString &path) {
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

QString FileOperations::reasonForErrno(int code) {
    switch (code) {
    case EACCES:
    case EPERM:
        return QStringLiteral("没有权限");
    case EROFS:
        return QStringLiteral("数据文件夹是只读的");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("磁盘空间不足");
    case ENOENT:
        return QStringLiteral("文件不存在");
    case EBUSY:
        return QStringLiteral("文件正在使用中");
    case EISDIR:
        return QStringLiteral("同名的是一个文件夹");
    case EEXIST:
        return QStringLiteral("文件已经存在");
    case EIO:
        return QStringLiteral("磁盘读写出错");
    default:
        return QStringLiteral("文件操作失败");
    }
}

bool FileOperations::createCardFile(const QString &path, const QStringList &vaccineNames,
                                    QString *error) {
    return store::createCardFile(path, vaccineNames, error);
}

bool FileOperations::copyToNew(QFile &from, const QString &to, QString *error) {
    if (!from.seek(0)) {
        if (error)
            *error = reasonFor(from);
        return false;
    }
    QFile target(to);
    // NewOnly: an existing backup is never opened for writing. Unbuffered:
    // a failed write is seen at once, with the system's reason.
    if (!target.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
        if (error)
            *error = target.exists() ? QStringLiteral("备份文件已经存在") : reasonFor(target);
        return false;
    }
    const bool ok = copyBytes(from, target, error);
    target.close();
    if (!ok)
        target.remove();
    return ok;
}

bool FileOperations::copyBytes(QFile &from, QFile &to, QString *error) {
    QString why;
    while (why.isEmpty() && !from.atEnd()) {
        const QByteArray chunk = from.read(1 << 16);
        if (chunk.isEmpty() && from.error() != QFileDevice::NoError) {
            why = reasonFor(from);
        } else if (errno = 0; to.write(chunk) != chunk.size()) {
            // The reason is read before anything else can change errno.
            const int code = errno;
            why = code != 0 ? reasonForErrno(code) : reasonFor(to);
        }
    }
    if (why.isEmpty() && !to.flush())
        why = reasonFor(to);
    if (why.isEmpty() && ::fsync(to.handle()) != 0)
        why = reasonForErrno(errno);
    if (!why.isEmpty() && error)
        *error = why;
    return why.isEmpty();
}

bool FileOperations::sameContent(QFile &original, const QString &copy) {
    QFile second(copy);
    if (!original.seek(0) || !second.open(QIODevice::ReadOnly))
        return false;
    if (original.size() != second.size())
        return false;
    while (!original.atEnd()) {
        const QByteArray x = original.read(1 << 16);
        const QByteArray y = second.read(1 << 16);
        if (x.isEmpty() || x != y)
            return false;
    }
    return second.atEnd();
}

bool FileOperations::renameToNew(const QString &from, const QString &to, QString *error) {
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    int result =
        ::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE);
    if (result != 0 && (errno == EINVAL || errno == ENOSYS)) {
        // A file system without the no-replace rename: the name was checked
        // free just before, and only the setup program writes backups.
        if (QFileInfo::exists(to)) {
            errno = EEXIST;
        } else {
            result = std::rename(source.constData(), target.constData());
        }
    }
    if (result != 0) {
        if (error)
            *error = reasonForErrno(errno);
        return false;
    }
    syncFolderOf(to);
    return true;
}

bool FileOperations::replace(const QString &from, const QString &to, QString *error) {
    // rename(2) puts the new file in place atomically: at every moment there is
    // a whole card file under the name, the old one or the new one.
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
        if (error)
            *error = reasonForErrno(errno);
        return false;
    }
    syncFolderOf(to);
    return true;
}

bool FileOperations::remove(const QString &path) {
    return QFile::remove(path);
}

} // namespace mirelto::setup
