#include "CardFileLock.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace mirelto::store {

CardFileLock::CardFileLock(const QString &dataFolder) : m_path(lockFileFor(dataFolder)) {}

CardFileLock::~CardFileLock() {
    unlock();
}

QString CardFileLock::lockFileFor(const QString &dataFolder) {
    return QDir(dataFolder).filePath(QStringLiteral("New.mdb.lock"));
}

bool CardFileLock::openFile(QString *error) {
    if (m_fd >= 0)
        return true;
    const QByteArray path = QFile::encodeName(m_path);
    m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (m_fd < 0) {
        if (error)
            *error = QStringLiteral("无法建立锁定文件“%1”。").arg(QDir::toNativeSeparators(m_path));
        return false;
    }
    return true;
}

void CardFileLock::closeFile() {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool CardFileLock::lockShared(int waitMs, QString *error) {
    unlock();
    if (!openFile(error))
        return false;
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (::flock(m_fd, LOCK_SH | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            break;
        if (waited.elapsed() >= waitMs)
            break;
        QThread::msleep(50);
    }
    closeFile();
    if (error)
        *error = QStringLiteral("初始设置程序正在重建数据库“New.mdb”，请稍后再试。");
    return false;
}

bool CardFileLock::tryLockExclusive(QString *error) {
    unlock();
    if (!openFile(error))
        return false;
    int result = 0;
    do {
        result = ::flock(m_fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0)
        return true;
    closeFile();
    if (error)
        *error = QStringLiteral(
            "Mirelto 正在运行，数据库“New.mdb”正在使用中。请先退出 Mirelto，再重建数据库。");
    return false;
}

std::unique_ptr<CardFileLock> CardFileLock::holdShared(const QString &dataFolder) {
    auto lock = std::make_unique<CardFileLock>(dataFolder);
    lock->lockShared();
    return lock;
}

void CardFileLock::unlock() {
    // Closing the descriptor releases the lock; the lock file itself stays,
    // as removing it could race with a program that has just opened it.
    closeFile();
}

} // namespace mirelto::store
