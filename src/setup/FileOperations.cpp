#include "FileOperations.h"

#include "store/CardFile.h"

#include <QFile>

#include <cerrno>
#include <cstdio>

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
        return QStringLiteral("写入文件时出错（磁盘可能已满）");
    case QFileDevice::PermissionsError:
        return QStringLiteral("没有权限");
    case QFileDevice::OpenError:
        return QFile::exists(file.fileName()) ? QStringLiteral("文件无法打开")
                                              : QStringLiteral("文件不存在");
    default:
        return QStringLiteral("文件操作失败");
    }
}

QString reasonForErrno(int code) {
    switch (code) {
    case EACCES:
    case EPERM:
    case EROFS:
        return QStringLiteral("没有权限");
    case ENOSPC:
        return QStringLiteral("磁盘已满");
    case ENOENT:
        return QStringLiteral("文件不存在");
    case EBUSY:
        return QStringLiteral("文件正在使用中");
    default:
        return QStringLiteral("文件操作失败");
    }
}

} // namespace

bool FileOperations::createCardFile(const QString &path, const QStringList &vaccineNames,
                                    QString *error) {
    return store::createCardFile(path, vaccineNames, error);
}

bool FileOperations::copyToNew(const QString &from, const QString &to, QString *error) {
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) {
        if (error)
            *error = reasonFor(source);
        return false;
    }
    QFile target(to);
    // NewOnly: an existing backup is never opened for writing.
    if (!target.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        if (error)
            *error = target.exists() ? QStringLiteral("备份文件已经存在") : reasonFor(target);
        return false;
    }
    bool ok = true;
    while (ok && !source.atEnd()) {
        const QByteArray chunk = source.read(1 << 16);
        if (chunk.isEmpty() && source.error() != QFileDevice::NoError)
            ok = false;
        else if (target.write(chunk) != chunk.size())
            ok = false;
    }
    ok = ok && target.flush();
    if (!ok && error)
        *error = target.error() != QFileDevice::NoError ? reasonFor(target) : reasonFor(source);
    target.close();
    if (!ok)
        target.remove();
    return ok;
}

bool FileOperations::sameContent(const QString &a, const QString &b) {
    QFile first(a);
    QFile second(b);
    if (!first.open(QIODevice::ReadOnly) || !second.open(QIODevice::ReadOnly))
        return false;
    if (first.size() != second.size())
        return false;
    while (!first.atEnd()) {
        const QByteArray x = first.read(1 << 16);
        const QByteArray y = second.read(1 << 16);
        if (x.isEmpty() || x != y)
            return false;
    }
    return second.atEnd();
}

bool FileOperations::replace(const QString &from, const QString &to, QString *error) {
    // rename(2) puts the new file in place atomically: at every moment there is
    // a whole card file under the name, the old one or the new one.
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    if (error)
        *error = reasonForErrno(errno);
    return false;
}

bool FileOperations::remove(const QString &path) {
    return QFile::remove(path);
}

} // namespace mirelto::setup
