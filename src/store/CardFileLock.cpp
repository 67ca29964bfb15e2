#include "CardFileLock.h"

#include "Database.h"
#include "Engine.h"
#include "ServerConnection.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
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
    // The file-creation mask decides: private, or group-writable in a shared
    // folder so every account of the clinic can take the lock (FolderPrivacy).
    m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (m_fd < 0) {
        const int code = errno;
        if (error) {
            QString why = QStringLiteral("无法打开");
            if (code == EACCES || code == EPERM || code == EROFS)
                why = QStringLiteral("没有权限写入数据文件夹或锁定文件");
            else if (code == EISDIR)
                why = QStringLiteral("同名的是一个文件夹");
            else if (code == ENOSPC)
                why = QStringLiteral("磁盘空间不足");
            *error = QStringLiteral("无法使用锁定文件“%1”（%2）。")
                         .arg(QDir::toNativeSeparators(m_path), why);
        }
        return false;
    }
    return true;
}

void CardFileLock::closeFile() {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

QString CardFileLock::busyText() {
    return QStringLiteral("初始设置程序正在重建数据库“New.mdb”，请稍后再试。");
}

QString CardFileLock::inUseText() {
    return QStringLiteral(
        "Mirelto 正在运行，数据库“New.mdb”正在使用中。请先退出 Mirelto，再重建数据库。");
}

CardFileLock::Outcome CardFileLock::tryServerLock(Mode mode, QString *error) {
    unlock();
    // A connection kept from a try that found the lock busy serves the next.
    if (!m_server) {
        auto connection = std::make_unique<ServerConnection>(Engine::server());
        if (!connection->open(error))
            return Outcome::Unavailable;
        m_server = std::move(connection);
    }
    QSqlQuery query(m_server->connection());
    // Session-level, so it lasts until released or until the connection ends.
    query.prepare(
        mode == Mode::Shared
            ? QStringLiteral(
                  "SELECT pg_try_advisory_lock_shared(hashtext(CAST(? AS text) || 'cards'))")
            : QStringLiteral("SELECT pg_try_advisory_lock(hashtext(CAST(? AS text) || 'cards'))"));
    query.addBindValue(Engine::server().schemaPrefix);
    if (!query.exec() || !query.next()) {
        if (error)
            *error = describeSqlError(query.lastError().text(), nullptr, QStringLiteral("New.mdb"));
        m_server.reset();
        return Outcome::Unavailable;
    }
    if (query.value(0).toBool()) {
        m_serverLocked = true;
        return Outcome::Locked;
    }
    if (error)
        *error = mode == Mode::Shared ? busyText() : inUseText();
    return Outcome::Busy;
}

CardFileLock::Outcome CardFileLock::tryLockShared(QString *error) {
    if (Engine::onServer())
        return tryServerLock(Mode::Shared, error);
    unlock();
    if (!openFile(error))
        return Outcome::Unavailable;
    int result = 0;
    do {
        result = ::flock(m_fd, LOCK_SH | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0)
        return Outcome::Locked;
    const bool busy = errno == EWOULDBLOCK;
    closeFile();
    if (error)
        *error = busy ? busyText() : QStringLiteral("无法锁定数据库“New.mdb”。");
    return busy ? Outcome::Busy : Outcome::Unavailable;
}

bool CardFileLock::lockShared(int waitMs, QString *error) {
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const Outcome outcome = tryLockShared(error);
        if (outcome != Outcome::Busy)
            return outcome == Outcome::Locked;
        if (waited.elapsed() >= waitMs)
            return false;
        QThread::msleep(50);
    }
}

bool CardFileLock::tryLockExclusive(QString *error) {
    if (Engine::onServer())
        return tryServerLock(Mode::Exclusive, error) == Outcome::Locked;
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
        *error = inUseText();
    return false;
}

void CardFileLock::unlock() {
    // Closing the descriptor releases the lock; the lock file itself stays,
    // as removing it could race with a program that has just opened it.
    closeFile();
    // Ending the connection gives the server's lock back at once.
    if (m_serverLocked)
        m_server.reset();
    m_serverLocked = false;
}

} // namespace mirelto::store
