#include "store/CardFileLock.h"
#include "TempFolder.h"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

using mirelto::store::CardFileLock;

namespace {

TEST(CardFileLock, MireltoHoldingTheCardFileKeepsTheRebuildOut) {
    TempFolder folder;
    CardFileLock mirelto(folder.path());
    ASSERT_TRUE(mirelto.lockShared(0));

    CardFileLock setup(folder.path());
    QString error;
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
    EXPECT_FALSE(first.lockShared(100));
}

TEST(CardFileLock, ALockIsReleasedWhenItsProgramDies) {
    TempFolder folder;
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        CardFileLock mirelto(folder.path());
        const char ok = mirelto.lockShared(0) ? '1' : '0';
        (void)!write(ready[1], &ok, 1);
        pause();
        _exit(0);
    }
    char ok = 0;
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, '1');
    CardFileLock setup(folder.path());
    EXPECT_FALSE(setup.tryLockExclusive());

    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_TRUE(setup.tryLockExclusive());
    close(ready[0]);
    close(ready[1]);
}

} // namespace
