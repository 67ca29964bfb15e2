#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

namespace mirelto::widgets {

// One running Mirelto per account and data folder. A second start for the
// same folder asks the running one to bring its window to the front and
// ends, instead of opening a second login over the same files.
//
// The first program holds a lock file in the account's runtime folder for
// its lifetime and listens on a local socket beside it; only programs of the
// same account are answered or believed.
class RunningInstance : public QObject {
    Q_OBJECT
public:
    // runtimeFolder: where the lock and the socket live; empty for the
    // account's runtime folder (accountRuntimeFolder()).
    explicit RunningInstance(const QString &dataFolder, const QString &runtimeFolder = {},
                             QObject *parent = nullptr);
    ~RunningInstance() override;

    enum class Role {
        First,  // no other program runs for the folder: go on, and answer later starts
        Second, // another one runs and was asked to come to the front: end
        Alone,  // it could not be told (no runtime folder, no answer): go on as usual
    };
    // waitMs: how long a second start waits for the first one's answer (the
    // first may still be starting).
    Role claim(int waitMs = 3000);

    QString socketPath() const { return m_socketPath; }

    // The account's runtime folder: $XDG_RUNTIME_DIR, or where a session
    // without it (su, ssh) finds the desktop session's one, the account's
    // folder under sessionFolders (/run/user/<uid>), so that such a start
    // still meets the program the desktop started.
    static QString
    accountRuntimeFolder(const QString &sessionFolders = QStringLiteral("/run/user"));

signals:
    // A later start asked for the window.
    void toFrontRequested();

private:
    void answerNextStart();

    QString m_socketPath;
    QString m_lockPath;
    int m_lockFd = -1;
    QLocalServer *m_server = nullptr;
};

// Brings the program's windows to the front: a minimised window is restored
// and the open modal box, if any, ends up on top. Where the desktop refuses
// to hand over the focus, the window asks for attention instead.
void bringWindowsToFront();

} // namespace mirelto::widgets
