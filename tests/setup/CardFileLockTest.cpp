/*
 * Checks the lock that lets several running programs share a card folder while keeping a rebuild
 * out. Shared holders coexist, and an exclusive attempt fails while any shared lock is held but
 * succeeds after unlock. A held exclusive lock makes both lockShared and tryLockShared fail.
 * Further tests check that a killed holder's lock is freed and, on the server engine, that locks
 * are scoped by schema prefix and that an unreachable server reports Unavailable.
 */
#include "store/CardFileLock.h"
#include "ServerTests.h"
#include "TempFolder.h"

#include <QElapsedTimer>
#include <QThread>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

using mirelto::store::CardFileLock;
using Outcome = mirelto::store::CardFileLock::Outcome;

namespace {

// The server notices a client gone a moment after it ends.
bool exclusiveWithin(CardFileLock &lock, int ms) {
    // Polls tryLockExclusive every 20 ms until it succeeds, and returns false only once a failed
    // try finds more than ms elapsed, so a release that comes late still passes within the limit.
    QElapsedTimer waited;
    waited.start();
    while (!lock.tryLockExclusive()) {
        if (waited.elapsed() > ms)
            return false;
        QThread::msleep(20);
    }
    return true;
}

TEST(CardFileLock, MireltoHoldingTheCardFileKeepsTheRebuildOut) {
    TempFolder folder;
    CardFileLock mirelto(folder.path());
    ASSERT_TRUE(mirelto.lockShared(0));

    CardFileLock setup(folder.path());
    QString error;
    // The refused attempt fills error with a message naming who holds the file, which the next
    // line checks.
    EXPECT_FALSE(setup.tryLockExclusive(&error));
    EXPECT_TRUE(error.contains(QStringLiteral("Mirelto"))) << error.toStdString();

    mirelto.unlock();
    EXPECT_TRUE(setup.tryLockExclusive());
}

TEST(CardFileLock, SeveralMireltosMayRunButNotDuringARebuild) {
    TempFolder folder;
    CardFileLock first(folder.path());
    CardFileLock second(folder.path());
    EXPECT_TRUE(first.lockShared(0));
    EXPECT_TRUE(second.lockShared(0));
    first.unlock();
    second.unlock();

    CardFileLock setup(folder.path());
    ASSERT_TRUE(setup.tryLockExclusive());
    EXPECT_TRUE(setup.isLocked());
    // Even with 100 to wait, lockShared gives up while the exclusive lock is held.
    EXPECT_FALSE(first.lockShared(100));
    QString error;
    // tryLockShared reports Busy rather than Unavailable for a held exclusive lock, and the object
    // stays unlocked.
    EXPECT_EQ(second.tryLockShared(&error), Outcome::Busy);
    EXPECT_TRUE(error.contains(QStringLiteral("正在重建数据库"))) << error.toStdString();
    EXPECT_FALSE(second.isLocked());

    setup.unlock();
    EXPECT_EQ(second.tryLockShared(), Outcome::Locked);
}

TEST(CardFileLock, ALockIsReleasedWhenItsProgramDies) {
    TempFolder folder;
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child takes the shared lock, reports the result as one byte through the pipe and then
    // sleeps in pause() until the parent kills it.
    if (child == 0) {
        CardFileLock mirelto(folder.path());
        const char ok = mirelto.lockShared(0) ? '1' : '0';
        (void)!write(ready[1], &ok, 1);
        pause();
        _exit(0);
    }
    char ok = 0;
    // Blocking on this byte ensures the child already holds its lock before the exclusive attempt
    // below is made.
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, '1');
    CardFileLock setup(folder.path());
    EXPECT_FALSE(setup.tryLockExclusive());

    // SIGKILL gives the child no chance to unlock, so only the release on the holder's death can
    // free the lock; waitpid reaps the child before polling starts.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_TRUE(exclusiveWithin(setup, 10000));
    close(ready[0]);
    close(ready[1]);
}

TEST(CardFileLock, OnTheServerEachClinicHasItsOwnLock) {
    if (!mirelto::store::Engine::onServer())
        GTEST_SKIP() << "schema prefixes are the server's";
    TempFolder folder;
    CardFileLock mirelto(folder.path());
    ASSERT_TRUE(mirelto.lockShared(0));

    const mirelto::store::ServerAddress ours = mirelto::store::Engine::server();
    mirelto::store::ServerAddress other = ours;
    other.schemaPrefix += QStringLiteral("other_");
    // Appending to the prefix gives a second lock scope; EXPECT rather than ASSERT lets the
    // useServer(ours) call always run, restoring the address for later tests.
    mirelto::store::Engine::useServer(other);
    CardFileLock otherSetup(folder.path());
    EXPECT_TRUE(otherSetup.tryLockExclusive());
    mirelto::store::Engine::useServer(ours);
}

TEST(CardFileLock, AServerThatCannotBeReachedIsUnavailableAndSaidSo) {
    if (!mirelto::store::Engine::onServer())
        GTEST_SKIP() << "the server's connection";
    const mirelto::store::ServerAddress ours = mirelto::store::Engine::server();
    mirelto::store::ServerAddress nowhere = ours;
    // A host naming a missing socket folder makes every connection attempt fail.
    nowhere.host = QStringLiteral("/nonexistent-socket-folder");
    mirelto::store::Engine::useServer(nowhere);
    TempFolder folder;
    CardFileLock lock(folder.path());
    QString error;
    EXPECT_EQ(lock.tryLockShared(&error), Outcome::Unavailable);
    EXPECT_TRUE(error.contains(QStringLiteral("无法连接数据库服务器"))) << error.toStdString();
    EXPECT_FALSE(lock.isLocked());
    // Cleared so the next check sees only the exclusive attempt's own message.
    error.clear();
    EXPECT_FALSE(lock.tryLockExclusive(&error));
    EXPECT_TRUE(error.contains(QStringLiteral("无法连接数据库服务器"))) << error.toStdString();
    mirelto::store::Engine::useServer(ours);
}

} // namespace
