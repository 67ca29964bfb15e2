#pragma once

#include <QString>
#include <QStringList>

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
// connection ends, however it ends. As a restart of the server drops every
// desk's lock at once, each desk also keeps a row in a small table of desks
// beside the lock (schemaFor(lockFilePath())), renewed while it runs; a rebuild
// is refused while a row the restart cut off is younger than DeskLeaseSeconds,
// and a desk takes its lock again before it touches the cards after a
// reconnection.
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
        Lost,        // this desk was away from the server so long that a rebuild
                     // could have replaced the card file since: not to be used again
    };
    // How long a desk's row counts as a running Mirelto after its last renewal.
    static constexpr int DeskLeaseSeconds = 60;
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
    // For Mirelto, before each use of the card file and now and then: renews
    // the desk's row, or after a lost connection takes the shared lock again
    // (Busy while a rebuild holds it). Lost once the desk's row is gone.
    Outcome keepHeld(QString *error = nullptr);
    // Whether the last look found the server away (no answer to the renewal
    // yet, or no connection to be had), for the window to say so.
    bool serverAway() const { return m_away; }
    // The socket a renewal's answer is awaited on, or -1: the window looks
    // again as soon as it can be read, so it says the server is back at once.
    int pendingSocket() const;

    // The lock a running Mirelto holds; on the server, every opening of the
    // card file first makes sure of it (keepHeld). Null: none (the setup
    // program, tests of the store alone).
    static void setDeskLock(CardFileLock *lock);
    static CardFileLock *deskLock();
    // Whether a server schema is the card file this lock guards.
    bool guards(const QString &schema) const;

    QString lockFilePath() const { return m_path; }
    static QString lockFileFor(const QString &dataFolder);

private:
    bool openFile(QString *error);
    static QString busyText();
    static QString inUseText();
    static QString lostText();
    void closeFile();
    enum class Mode { Shared, Exclusive };
    Outcome tryServerLock(Mode mode, QString *error);
    Outcome takeServerLock(Mode mode, QString *error);
    bool ensureDeskTable(QString *error);
    Outcome registerDesk(QString *error);
    Outcome renewDesk(QString *error);
    Outcome renewOrRetake(QString *error);
    QStringList runningDesks(QString *error);
    // Forgets the server's connection, and with it the server's lock, but not
    // the desk's row: the desk means to come back.
    void dropServer();
    QString deskTable() const;

    QString m_path;
    int m_fd = -1;
    std::unique_ptr<ServerConnection> m_server;
    bool m_serverLocked = false;
    QString m_deskId; // this desk's row, while it has one
    bool m_lost = false;
    bool m_renewing = false; // a renewal sent, its answer not yet taken
    bool m_away = false;
};

} // namespace mirelto::store
