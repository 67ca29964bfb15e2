#include "CardFileLock.h"

#include "ConnectProblem.h"
#include "Database.h"
#include "Engine.h"
#include "RowIds.h"
#include "ServerConnection.h"
#include "ServerProbe.h"

#include "DataFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSysInfo>
#include <QThread>
#include <QUuid>

#include <cerrno>
#include <fcntl.h>
#include <libpq-fe.h>
#include <poll.h>
#include <sys/file.h>
#include <unistd.h>

namespace mirelto::store {

CardFileLock::CardFileLock(const QString &dataFolder) : m_path(lockFileFor(dataFolder)) {}

CardFileLock::~CardFileLock() {
    if (deskLock() == this)
        setDeskLock(nullptr);
    unlock();
}

namespace {
CardFileLock *&currentDeskLock() {
    static CardFileLock *lock = nullptr;
    return lock;
}
} // namespace

void CardFileLock::setDeskLock(CardFileLock *lock) {
    currentDeskLock() = lock;
}

CardFileLock *CardFileLock::deskLock() {
    return currentDeskLock();
}

bool CardFileLock::guards(const QString &schema) const {
    return Engine::onServer() &&
           schema == Engine::schemaFor(QFileInfo(m_path).dir().filePath(CardFile));
}

QString CardFileLock::deskTable() const {
    return quoted(Engine::schemaFor(m_path)) + QStringLiteral(".desks");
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

QString CardFileLock::lostText() {
    return QStringLiteral("本机与数据库服务器断开的时间太长，其间初始设置程序可能已经重建了数据库"
                          "“New.mdb”。为了不把卡片写进另一个数据库，本次运行不再使用它。");
}

bool CardFileLock::ensureDeskTable(QString *error) {
    QSqlDatabase db = m_server->connection();
    const QString schema = Engine::schemaFor(m_path);
    QSqlQuery query(db);
    query.prepare(QStringLiteral(
        "SELECT 1 FROM pg_tables WHERE schemaname = ? AND tablename = 'desks'"));
    query.addBindValue(schema);
    if (query.exec() && query.next())
        return true;
    // Two desks starting together must not both make it.
    bool made = db.transaction();
    made = made && query.exec(QStringLiteral("SELECT pg_advisory_xact_lock(hashtext('%1'))")
                                  .arg(QStringLiteral("mirelto desks")));
    made = made && query.exec(QStringLiteral("CREATE SCHEMA IF NOT EXISTS %1").arg(quoted(schema)));
    made = made && query.exec(QStringLiteral("COMMENT ON SCHEMA %1 IS '%2'")
                                  .arg(quoted(schema), Database::serverMark()));
    made = made && query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (id text PRIMARY KEY, "
                                             "host text NOT NULL, pid integer NOT NULL, "
                                             "seen timestamptz NOT NULL)")
                                  .arg(deskTable()));
    made = made && db.commit();
    if (!made) {
        if (error)
            *error = describeSqlError(query.lastError().isValid() ? query.lastError().text()
                                                                   : db.lastError().text(),
                                      nullptr, CardFile);
        db.rollback();
    }
    return made;
}

CardFileLock::Outcome CardFileLock::registerDesk(QString *error) {
    QSqlQuery query(m_server->connection());
    if (m_deskId.isEmpty()) {
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        query.prepare(QStringLiteral("INSERT INTO %1 (id, host, pid, seen) VALUES (?, ?, ?, now())")
                          .arg(deskTable()));
        query.addBindValue(id);
        query.addBindValue(QSysInfo::machineHostName());
        query.addBindValue(static_cast<int>(QCoreApplication::applicationPid()));
        if (!query.exec()) {
            if (error)
                *error = describeSqlError(query.lastError().text(), nullptr, CardFile);
            return Outcome::Unavailable;
        }
        m_deskId = id;
        return Outcome::Locked;
    }
    query.prepare(QStringLiteral("UPDATE %1 SET seen = now() WHERE id = ?").arg(deskTable()));
    query.addBindValue(m_deskId);
    if (!query.exec()) {
        if (error)
            *error = describeSqlError(query.lastError().text(), nullptr, CardFile);
        return Outcome::Unavailable;
    }
    // A rebuild removed the row, having found it too old.
    if (query.numRowsAffected() != 1) {
        m_lost = true;
        if (error)
            *error = lostText();
        return Outcome::Lost;
    }
    return Outcome::Locked;
}

QStringList CardFileLock::runningDesks(QString *error) {
    QSqlQuery query(m_server->connection());
    query.prepare(QStringLiteral("SELECT 1 FROM pg_tables WHERE schemaname = ? AND "
                                 "tablename = 'desks'"));
    query.addBindValue(Engine::schemaFor(m_path));
    if (!query.exec()) {
        if (error)
            *error = describeSqlError(query.lastError().text(), nullptr, CardFile);
        return {QString()};
    }
    if (!query.next())
        return {};
    // Called with the exclusive lock held, so no desk holds its lock now. A
    // row renewed since the server last started belongs to a desk whose
    // connection ended while the server ran on: that desk is gone (or finds
    // its row gone when it comes back, and stops). A row from before the
    // start is a desk the restart cut off, which counts until the lease
    // runs out (its computer may have been switched off meanwhile).
    const QString lease = QStringLiteral("now() - interval '%1 seconds'").arg(DeskLeaseSeconds);
    if (!query.exec(QStringLiteral("DELETE FROM %1 WHERE seen < %2 OR seen > "
                                   "pg_postmaster_start_time()")
                        .arg(deskTable(), lease)) ||
        !query.exec(QStringLiteral("SELECT DISTINCT host FROM %1 ORDER BY host").arg(deskTable()))) {
        if (error)
            *error = describeSqlError(query.lastError().text(), nullptr, CardFile);
        return {QString()};
    }
    QStringList hosts;
    while (query.next())
        hosts << query.value(0).toString();
    // Part of the desks read would let a rebuild pass one still running.
    if (query.lastError().isValid()) {
        if (error)
            *error = describeSqlError(query.lastError().text(), nullptr, CardFile);
        return {QString()};
    }
    return hosts;
}

int CardFileLock::pendingSocket() const {
    PGconn *conn = m_renewing && m_server ? serverHandle(m_server->connection()) : nullptr;
    return conn ? PQsocket(conn) : -1;
}

void CardFileLock::dropServer() {
    m_server.reset();
    m_serverLocked = false;
    m_renewing = false;
}

// The renewal is sent without waiting for its answer longer than a moment: a
// server that stopped answering (its processes stopped, a network dropping
// packets) would otherwise hold the window's thread until it came back. The
// answer is taken at a later look; meanwhile the desk counts as away.
CardFileLock::Outcome CardFileLock::renewDesk(QString *error) {
    PGconn *conn = serverHandle(m_server->connection());
    if (!conn || m_deskId.isEmpty())
        return registerDesk(error);
    const auto fail = [&](const QString &why) {
        m_renewing = false;
        if (error)
            *error = why;
        return Outcome::Unavailable;
    };
    if (!m_renewing) {
        const QByteArray sql =
            QStringLiteral("UPDATE %1 SET seen = now() WHERE id = $1").arg(deskTable()).toUtf8();
        const QByteArray id = m_deskId.toUtf8();
        const char *values[] = {id.constData()};
        if (!PQsendQueryParams(conn, sql.constData(), 1, nullptr, values, nullptr, nullptr, 0))
            return fail(lostConnectionText(CardFile));
        m_renewing = true;
    }
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (!PQconsumeInput(conn))
            return fail(lostConnectionText(CardFile));
        if (!PQisBusy(conn))
            break;
        const qint64 left = ServerProbe::WaitMs - waited.elapsed();
        if (left <= 0) {
            if (error)
                *error = QStringLiteral("数据库服务器没有回答，请检查服务器和网络。");
            return Outcome::Unavailable; // still renewing: asked again at the next look
        }
        pollfd socket{PQsocket(conn), POLLIN, 0};
        ::poll(&socket, 1, static_cast<int>(left));
    }
    m_renewing = false;
    Outcome outcome = Outcome::Locked;
    QString why;
    while (PGresult *result = PQgetResult(conn)) {
        if (PQresultStatus(result) != PGRES_COMMAND_OK) {
            outcome = Outcome::Unavailable;
            why = describeSqlError(QString::fromUtf8(PQresultErrorMessage(result)), nullptr,
                                   CardFile);
        } else if (QByteArray(PQcmdTuples(result)) != "1") {
            // A rebuild removed the row, having found it too old.
            m_lost = true;
            outcome = Outcome::Lost;
            why = lostText();
        }
        PQclear(result);
    }
    if (error)
        *error = why;
    return outcome;
}

CardFileLock::Outcome CardFileLock::tryServerLock(Mode mode, QString *error) {
    unlock();
    return takeServerLock(mode, error);
}

CardFileLock::Outcome CardFileLock::takeServerLock(Mode mode, QString *error) {
    // A connection kept from a try that found the lock busy serves the next.
    if (!m_server) {
        // Asked on another thread first: a server that does not answer would
        // hold this one (the window's) for the whole connect_timeout.
        if (!ServerProbe::answers(Engine::server())) {
            if (error) {
                ConnectProblem away;
                away.kind = ConnectProblem::Kind::NoServer;
                *error = away.describe(Engine::server());
            }
            return Outcome::Unavailable;
        }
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
    if (!query.value(0).toBool()) {
        if (error)
            *error = mode == Mode::Shared ? busyText() : inUseText();
        return Outcome::Busy;
    }
    m_serverLocked = true;
    if (mode == Mode::Shared) {
        const Outcome registered =
            ensureDeskTable(error) ? registerDesk(error) : Outcome::Unavailable;
        if (registered != Outcome::Locked)
            dropServer();
        return registered;
    }
    // The server restarted under running desks: their locks went with it,
    // their rows did not.
    const QStringList desks = runningDesks(error);
    if (desks.isEmpty())
        return Outcome::Locked;
    if (error && !(desks.size() == 1 && desks.first().isEmpty()))
        *error = inUseText() +
                 QStringLiteral("（正在运行 Mirelto 的电脑：%1）").arg(desks.join(QStringLiteral("、")));
    dropServer();
    return Outcome::Busy;
}

CardFileLock::Outcome CardFileLock::keepHeld(QString *error) {
    const Outcome outcome = renewOrRetake(error);
    m_away = Engine::onServer() && outcome == Outcome::Unavailable;
    return outcome;
}

CardFileLock::Outcome CardFileLock::renewOrRetake(QString *error) {
    if (!Engine::onServer()) {
        if (isLocked())
            return Outcome::Locked;
        return tryLockShared(error);
    }
    if (m_lost) {
        if (error)
            *error = lostText();
        return Outcome::Lost;
    }
    if (m_serverLocked) {
        const Outcome renewed = renewDesk(error);
        // Not answered yet: the connection may still be there, and its lock.
        if (renewed != Outcome::Unavailable || m_renewing)
            return renewed;
        // The connection is gone, and the server's lock with it.
        dropServer();
    }
    if (error)
        error->clear();
    return takeServerLock(Mode::Shared, error);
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
    if (m_renewing) // a server that does not answer gets no more statements
        dropServer();
    if (m_serverLocked && !m_deskId.isEmpty()) {
        QSqlQuery query(m_server->connection());
        query.prepare(QStringLiteral("DELETE FROM %1 WHERE id = ?").arg(deskTable()));
        query.addBindValue(m_deskId);
        query.exec();
    }
    m_deskId.clear();
    // Given back before the connection ends: the server drops a closed
    // connection's locks only once its backend has gone, a moment later.
    if (m_serverLocked) {
        QSqlQuery release(m_server->connection());
        release.exec(QStringLiteral("SELECT pg_advisory_unlock_all()"));
        m_server.reset();
    }
    m_serverLocked = false;
}

} // namespace mirelto::store
