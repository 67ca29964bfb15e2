#pragma once

#include <QString>

#include <memory>

namespace mirelto::store {

class ServerConnection;

// Marks the card file New.mdb as in use. This system lets a file be deleted or
// replaced while another program has it open, so Mirelto announces its use
// through an advisory lock on a small file beside the card file; the kernel
// drops the lock when the holder ends, however it ends.
//
// Mirelto holds a shared lock for its lifetime (several copies may run); the
// setup program holds an exclusive one while it replaces the card file, and
// cannot get it while any Mirelto runs.
//
// On a PostgreSQL server (Engine::onServer()) the lock is the server's
// advisory lock on one key of the clinic's schemas, held on a connection of
// its own: every desk's Mirelto shares it, and the server drops it when that
// connection ends, however it ends.
class CardFileLock {
public:
    explicit CardFileLock(const QString &dataFolder);
    ~CardFileLock();
    CardFileLock(const CardFileLock &) = delete;
    CardFileLock &operator=(const CardFileLock &) = delete;

    enum class Outcome {
        Locked,
        Busy,        // a rebuild holds the exclusive lock just now
        Unavailable, // the lock file cannot be opened or made, or the server reached
    };
    // For Mirelto: one try at the shared lock, without waiting.
    Outcome tryLockShared(QString *error = nullptr);
    // For Mirelto: takes the shared lock, waiting up to waitMs while a rebuild
    // holds the exclusive one. False (with *error) when it could not be had.
    bool lockShared(int waitMs = 5000, QString *error = nullptr);
    // For the setup program: takes the exclusive lock at once or not at all.
    // False when some Mirelto holds the card file or the lock file cannot be
    // made; *error says which.
    bool tryLockExclusive(QString *error = nullptr);
    void unlock();
    bool isLocked() const { return m_fd >= 0 || m_serverLocked; }

    QString lockFilePath() const { return m_path; }
    static QString lockFileFor(const QString &dataFolder);

private:
    bool openFile(QString *error);
    static QString busyText();
    static QString inUseText();
    void closeFile();
    enum class Mode { Shared, Exclusive };
    Outcome tryServerLock(Mode mode, QString *error);

    QString m_path;
    int m_fd = -1;
    std::unique_ptr<ServerConnection> m_server;
    bool m_serverLocked = false;
};

} // namespace mirelto::store
