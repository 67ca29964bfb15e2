#include "RunningInstance.h"

#include "store/Logging.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QWidget>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

namespace mirelto::widgets {

namespace {

const QByteArray Request = "front\n";
const QByteArray Reply = "ok\n";

// Only a program of the same account may ask, or answer.
bool peerIsThisAccount(const QLocalSocket &socket) {
    struct ucred peer = {};
    socklen_t size = sizeof peer;
    const auto fd = static_cast<int>(socket.socketDescriptor());
    return fd >= 0 && ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
           peer.uid == ::geteuid();
}

QString baseName(const QString &dataFolder) {
    const QDir folder(dataFolder);
    const QString path =
        folder.canonicalPath().isEmpty() ? folder.absolutePath() : folder.canonicalPath();
    return QStringLiteral("mirelto-") +
           QString::fromLatin1(QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256)
                                   .toHex()
                                   .left(24));
}

} // namespace

RunningInstance::RunningInstance(const QString &dataFolder, const QString &runtimeFolder,
                                 QObject *parent)
    : QObject(parent) {
    const QString folder = runtimeFolder.isEmpty() ? accountRuntimeFolder() : runtimeFolder;
    if (folder.isEmpty())
        return;
    const QString base = QDir(folder).filePath(baseName(dataFolder));
    m_socketPath = base + QStringLiteral(".socket");
    m_lockPath = base + QStringLiteral(".lock");
}

QString RunningInstance::accountRuntimeFolder(const QString &sessionFolders) {
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        // Without the variable Qt would make a folder of its own in /tmp,
        // which the desktop's program never looks in.
        const QFileInfo session(QDir(sessionFolders).filePath(QString::number(::getuid())));
        if (session.isDir() && session.ownerId() == ::getuid() && session.isWritable())
            return session.absoluteFilePath();
    }
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

RunningInstance::~RunningInstance() {
    if (m_server) {
        m_server->close();
        QFile::remove(m_socketPath);
    }
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

RunningInstance::Role RunningInstance::claim(int waitMs) {
    if (m_lockPath.isEmpty())
        return Role::Alone;
    m_lockFd =
        ::open(QFile::encodeName(m_lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_lockFd < 0)
        return Role::Alone;
    if (::flock(m_lockFd, LOCK_EX | LOCK_NB) == 0) {
        // A socket left by a program that ended without cleaning up is stale:
        // the lock says no one else listens.
        QLocalServer::removeServer(m_socketPath);
        m_server = new QLocalServer(this);
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        if (!m_server->listen(m_socketPath)) {
            qCWarning(lcProgram, "cannot listen for later starts: %s",
                      qUtf8Printable(m_server->errorString()));
            return Role::First;
        }
        connect(m_server, &QLocalServer::newConnection, this, &RunningInstance::answerNextStart);
        return Role::First;
    }
    const bool held = errno == EWOULDBLOCK;
    ::close(m_lockFd);
    m_lockFd = -1;
    if (!held)
        return Role::Alone;

    // The first program may be starting and not listen yet: try until the deadline.
    const QDeadlineTimer deadline(waitMs);
    do {
        QLocalSocket socket;
        socket.connectToServer(m_socketPath);
        if (socket.waitForConnected(200) && peerIsThisAccount(socket)) {
            socket.write(Request);
            socket.waitForBytesWritten(500);
            QByteArray answer;
            while (!answer.endsWith('\n') && socket.waitForReadyRead(static_cast<int>(
                                                 qMax<qint64>(deadline.remainingTime(), 100))))
                answer += socket.readAll();
            if (answer == Reply)
                return Role::Second;
        }
        QThread::msleep(100);
    } while (!deadline.hasExpired());
    qCWarning(lcProgram, "another copy holds %s but does not answer; starting anyway",
              qUtf8Printable(m_lockPath));
    return Role::Alone;
}

void RunningInstance::answerNextStart() {
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsThisAccount(*socket)) {
            socket->abort();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine())
                return;
            if (socket->readLine() != Request) {
                socket->abort();
                return;
            }
            socket->write(Reply);
            socket->flush();
            qCInfo(lcProgram, "a second start for this data folder: bringing the window forward");
            emit toFrontRequested();
        });
    }
}

void bringWindowsToFront() {
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (window->parentWidget() || (!window->isVisible() && !window->isMinimized()))
            continue;
        if (window->windowType() != Qt::Window && window->windowType() != Qt::Dialog)
            continue;
        if (window->isMinimized())
            window->showNormal();
        window->raise();
        window->activateWindow();
        QApplication::alert(window);
    }
    if (QWidget *box = QApplication::activeModalWidget()) {
        box->raise();
        box->activateWindow();
    }
}

} // namespace mirelto::widgets
