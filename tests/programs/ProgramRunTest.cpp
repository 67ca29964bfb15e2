// Both programs as they are started: from a terminal with --help or
// --version, twice for one data folder, by two accounts with a folder each or
// one shared folder, and ended by a signal while a start-up box is open.
#include "TempFolder.h"
#include "widgets/CommandLine.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <vector>

using mirelto::widgets::CommandLine;

namespace {

// Programs under test are looked up in the folder the test executable runs from.
QString builtProgram(const char *name) {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromLatin1(name));
}

// lstat describes a link itself rather than its target; the struct starts zeroed.
struct stat statOf(const QString &path) {
    struct stat info = {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info;
}

// An account the test made; programs are run as it through a child-process
// modifier, so the process the test signals is the program itself.
struct Account {
    // An account name made by the test fixture.
    QString name;
    uid_t uid = 0;
    gid_t gid = 0;
    // Supplementary group ids handed to setgroups in the child process.
    std::vector<gid_t> groups;
    // Filled in by SetUp after the account is made.
    QString home;
};

// A program of the test, with what it writes to standard error.
class ProgramProcess {
public:
    // The process starts at once in the constructor; callers wait on process() or on its error
    // output.
    ProgramProcess(const QString &program, const QStringList &arguments,
                   const QProcessEnvironment &env, const Account *account = nullptr) {
        m_process.setProgram(program);
        m_process.setArguments(arguments);
        m_process.setProcessEnvironment(env);
        if (account) {
            // The account is copied into the modifier so it does not depend on the caller's
            // object. In the child, groups are set before the gid and the gid before the uid,
            // because after setuid the child could no longer change them. Exit 126 marks a failed
            // switch, so nothing runs as the test's own user.
            const Account who = *account;
            m_process.setChildProcessModifier([who] {
                if (::setgroups(who.groups.size(), who.groups.data()) != 0 ||
                    ::setgid(who.gid) != 0 || ::setuid(who.uid) != 0)
                    ::_exit(126);
            });
        }
        m_process.start();
    }
    // A process still running when this object goes, as after a failed assertion, is killed and
    // waited for up to five seconds.
    ~ProgramProcess() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    QProcess &process() { return m_process; }
    // readAllStandardError empties Qt's buffer, so the text is gathered in m_error and each call
    // returns everything read so far.
    QString standardError() {
        m_error += QString::fromUtf8(m_process.readAllStandardError());
        return m_error;
    }
    // Polls in steps of up to 100 ms. When time runs out or the program has ended, it checks once
    // more, because the last read may have brought the text.
    bool waitForError(const QString &text, int ms = 20000) {
        QElapsedTimer waited;
        waited.start();
        while (!standardError().contains(text)) {
            if (waited.elapsed() > ms || m_process.state() == QProcess::NotRunning)
                return standardError().contains(text);
            m_process.waitForReadyRead(100);
        }
        return true;
    }
    bool running() { return m_process.state() == QProcess::Running; }
    // Ends the program as the desktop does at logout; the time it took.
    qint64 terminate(int waitMs = 5000) {
        QElapsedTimer took;
        took.start();
        ::kill(static_cast<pid_t>(m_process.processId()), SIGTERM);
        m_process.waitForFinished(waitMs);
        return took.elapsed();
    }

private:
    QProcess m_process;
    QString m_error;
};

// Polls every 50 ms and gives false after ms; unlike waitForError, it reads nothing from any
// process.
bool waitFor(const std::function<bool()> &condition, int ms = 20000) {
    QElapsedTimer waited;
    waited.start();
    while (!condition()) {
        if (waited.elapsed() > ms)
            return false;
        QThread::msleep(50);
    }
    return true;
}

// A folder counts as started only when all four files exist; a missing one gives false.
bool holdsDataFiles(const QString &folder) {
    for (const char *name : {"Start.sjk", "Adjust.mdb", "New.mdb", "New.mdb.lock"}) {
        if (!QFile::exists(QDir(folder).filePath(QString::fromLatin1(name))))
            return false;
    }
    return true;
}

// What the programs see in a desktop session of their own: a data folder,
// a runtime folder, no settings of the machine's accounts, no display.
QProcessEnvironment sessionFor(const QString &home, const QString &dataFolder) {
    // Starting from the system environment keeps PATH and the rest. Home, runtime and config
    // folders all point under home, so no account's settings are read; XDG_CONFIG_DIRS names a
    // folder that is never made.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QDir(home).filePath(QStringLiteral("run")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QDir(home).filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CONFIG_DIRS"), QDir(home).filePath(QStringLiteral("none")));
    env.insert(QStringLiteral("MIRELTO_DATA_DIR"), dataFolder);
    // offscreen needs no display, and forced stderr logging lets waitForError see the program's
    // log lines.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_FORCE_STDERR_LOGGING"), QStringLiteral("1"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    // The runtime folder is owner-only, mode 0700.
    QDir().mkpath(QDir(home).filePath(QStringLiteral("run")));
    QFile::setPermissions(QDir(home).filePath(QStringLiteral("run")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return env;
}

// --- The command line --------------------------------------------------------

struct CommandCase {
    const char *name;
    QStringList arguments;
    CommandLine::Outcome outcome;
    // A piece the answer text must contain; an empty one matches any text.
    QString says;
};

class CommandLineTest : public ::testing::TestWithParam<CommandCase> {};

TEST_P(CommandLineTest, AnswersHelpAndVersionAndTakesTheToolkitsOptions) {
    const CommandLine::Program program{QStringLiteral("mirelto"), QStringLiteral("Mirelto"),
                                       QStringLiteral("接种。")};
    const CommandLine::Answer answer =
        CommandLine::read(QStringList{QStringLiteral("mirelto")} + GetParam().arguments, program);
    EXPECT_EQ(answer.outcome, GetParam().outcome);
    EXPECT_TRUE(answer.text.contains(GetParam().says)) << answer.text.toStdString();
}

using Outcome = CommandLine::Outcome;
// Each case is named by its name field, so names must be unique test identifiers. The toolkit's
// own options (-platform, -style, -session) must run, while an unknown option or a bare argument
// is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineTest,
    ::testing::Values(
        CommandCase{"help", {"--help"}, Outcome::Answered, "用法：mirelto [选项]"},
        CommandCase{"short_help", {"-h"}, Outcome::Answered, "--version"},
        CommandCase{
            "version",
            {"--version"},
            Outcome::Answered,
            QStringLiteral("mirelto (Mirelto) %1\n").arg(QLatin1String(MIRELTO_PROJECT_VERSION))},
        CommandCase{"short_version", {"-v"}, Outcome::Answered, MIRELTO_PROJECT_VERSION},
        CommandCase{"nothing", {}, Outcome::Run, ""},
        CommandCase{"platform", {"-platform", "offscreen"}, Outcome::Run, ""},
        CommandCase{"style", {"-style=fusion"}, Outcome::Run, ""},
        CommandCase{"session_manager", {"-session", "1a2b"}, Outcome::Run, ""},
        CommandCase{"unknown_option", {"--bogus"}, Outcome::Refused, "不认识的选项：bogus"},
        CommandCase{"argument", {"New.mdb"}, Outcome::Refused, "New.mdb"}),
    [](const ::testing::TestParamInfo<CommandCase> &row) { return std::string(row.param.name); });

// Without a display a window program cannot even start: an answer that comes
// shows that none was needed. The data folder named is not made.
TEST(ProgramRun, HelpAndVersionNeedNoDisplayAndLeaveTheDataFolderAlone) {
    TempFolder root;
    const QString never = root.file(QStringLiteral("never made"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With every display variable removed, a program that needed a display could not start.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    // Points at a path that is never made, and the check after each run shows that no option
    // created it.
    env.insert(QStringLiteral("MIRELTO_DATA_DIR"), never);
    struct Case {
        const char *program;
        const char *option;
        int exitCode;
        QString out;
        QString error;
    };
    const QString version = QStringLiteral(MIRELTO_PROJECT_VERSION);
    for (const Case &c : {Case{"Mirelto", "--help", 0, "用法：mirelto", ""},
                          Case{"Mirelto", "--version", 0, "mirelto (Mirelto) " + version, ""},
                          Case{"start", "--help", 0, "用法：mirelto-start", ""},
                          Case{"start", "--version", 0, "mirelto-start (Mirelto) " + version, ""},
                          Case{"start", "--nonsense", 1, "", "不认识的选项：nonsense"}}) {
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(builtProgram(c.program), {QString::fromLatin1(c.option)});
        ASSERT_TRUE(process.waitForFinished(20000)) << c.program << ' ' << c.option;
        const QString out = QString::fromUtf8(process.readAllStandardOutput());
        const QString error = QString::fromUtf8(process.readAllStandardError());
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << c.program << ' ' << c.option;
        EXPECT_EQ(process.exitCode(), c.exitCode) << error.toStdString();
        EXPECT_TRUE(out.contains(c.out)) << out.toStdString();
        EXPECT_TRUE(error.contains(c.error)) << error.toStdString();
        EXPECT_FALSE(QFile::exists(never)) << c.program << ' ' << c.option;
    }
}

// --- Signals -----------------------------------------------------------------

struct BoxCase {
    const char *name;
    // When true, the test holds the lock file, which opens the waiting box.
    bool rebuildRunning; // the setup program holds the card file: the waiting box
    QString logged;      // the line that says the box is about to open
};

class SignalDuringBoxTest : public ::testing::TestWithParam<BoxCase> {};

// Logout or shutdown during a start-up box must end the program, not leave
// it for the session to kill.
TEST_P(SignalDuringBoxTest, EndsTheProgramWithinASecond) {
    TempFolder root;
    const QString data = root.file(QStringLiteral("data"));
    ASSERT_TRUE(QDir().mkpath(data));
    const QString lockPath = QDir(data).filePath(QStringLiteral("New.mdb.lock"));
    int held = -1;
    // Closes the held descriptor on every way out of the test, failed assertions included.
    const auto release = qScopeGuard([&held] {
        if (held >= 0)
            ::close(held);
    });
    if (GetParam().rebuildRunning) {
        // An exclusive, non-blocking flock taken by the test, as the setup program holds it while
        // rebuilding.
        held = ::open(QFile::encodeName(lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(held, 0);
        ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    } else {
        // A lock that cannot be opened: the warning box.
        ASSERT_TRUE(QDir().mkpath(lockPath));
    }
    ProgramProcess mirelto(builtProgram("Mirelto"), {},
                           sessionFor(root.file(QStringLiteral("home")), data));
    // The logged line comes just before the box opens.
    ASSERT_TRUE(mirelto.waitForError(GetParam().logged)) << mirelto.standardError().toStdString();
    QThread::msleep(500); // the box is open and waits for the operator
    ASSERT_TRUE(mirelto.running());
    // SIGTERM must end the program within a second, with a normal exit and code 0: the program
    // itself handles the signal and quits, rather than being ended by it.
    const qint64 took = mirelto.terminate();
    EXPECT_LT(took, 1000) << mirelto.standardError().toStdString();
    EXPECT_EQ(mirelto.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(mirelto.process().exitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, SignalDuringBoxTest,
    ::testing::Values(BoxCase{"lock_warning", false, "going on without the card file"},
                      BoxCase{"rebuild_waiting", true, "the card file is being rebuilt"}),
    [](const ::testing::TestParamInfo<BoxCase> &row) { return std::string(row.param.name); });

// --- A second start ----------------------------------------------------------

TEST(ProgramRun, SecondStartForTheSameFolderBringsTheFirstForwardAndEnds) {
    TempFolder root;
    const QString home = root.file(QStringLiteral("home"));
    const QString data = root.file(QStringLiteral("data"));
    const QProcessEnvironment env = sessionFor(home, data);
    auto first = std::make_unique<ProgramProcess>(builtProgram("Mirelto"), QStringList{}, env);
    const QDir runtime(QDir(home).filePath(QStringLiteral("run")));
    // The first start is ready when its data files exist and a socket matching mirelto-*.socket is
    // in the runtime folder. QDir::System is needed because a socket is not a regular file.
    ASSERT_TRUE(waitFor([&] {
        return holdsDataFiles(data) &&
               !runtime.entryList({QStringLiteral("mirelto-*.socket")}, QDir::System).isEmpty();
    })) << first->standardError().toStdString();

    // Same environment and data folder: the second start must end by itself within ten seconds
    // with code 0, while the first logs the handover and runs on.
    ProgramProcess second(builtProgram("Mirelto"), {}, env);
    ASSERT_TRUE(second.process().waitForFinished(10000)) << second.standardError().toStdString();
    EXPECT_EQ(second.process().exitCode(), 0);
    EXPECT_TRUE(first->waitForError(QStringLiteral("a second start for this data folder")))
        << first->standardError().toStdString();
    EXPECT_TRUE(first->running());

    // Another data folder is another clinic's: its start runs on.
    QProcessEnvironment other = env;
    // A different data folder, so waitForFinished returning false after three seconds shows this
    // start keeps running.
    other.insert(QStringLiteral("MIRELTO_DATA_DIR"), root.file(QStringLiteral("other")));
    ProgramProcess third(builtProgram("Mirelto"), {}, other);
    EXPECT_FALSE(third.process().waitForFinished(3000)) << third.standardError().toStdString();
    third.terminate();

    // A first program killed without cleaning up leaves its socket behind;
    // the next start is a first one all the same.
    first->process().kill();
    first->process().waitForFinished(5000);
    // Destroyed only after the kill and the wait, so its destructor has nothing left to end.
    first.reset();
    // Despite the stale socket, this start runs on, and later exits with code 0 on SIGTERM.
    ProgramProcess again(builtProgram("Mirelto"), {}, env);
    EXPECT_FALSE(again.process().waitForFinished(3000)) << again.standardError().toStdString();
    again.terminate();
    EXPECT_EQ(again.process().exitCode(), 0);
}

// --- Two accounts ------------------------------------------------------------

bool runAsRoot(const QString &program, const QStringList &arguments) {
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

void chownTo(const QString &path, const Account &account) {
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), account.uid, account.gid), 0)
        << path.toStdString();
}

// Two throw-away accounts, each with a group of its own and both members of a
// throw-away clinic group, and the programs copied where they can run them.
class TwoAccounts : public ::testing::Test {
protected:
    // Skips unless the effective uid is 0. The pid-based suffix keeps names short and apart from
    // runs with other pids.
    void SetUp() override {
        if (::geteuid() != 0)
            GTEST_SKIP() << "making throw-away accounts needs root";
        const QString suffix = QString::number(::getpid() % 100000);
        m_group = QStringLiteral("mrtg") + suffix;
        if (!runAsRoot(QStringLiteral("groupadd"), {m_group}))
            GTEST_SKIP() << "groupadd is not available";
        // Recorded so that TearDown only deletes a group this run made.
        m_groupMade = true;
        for (const char *letter : {"a", "b"}) {
            const QString name = QStringLiteral("mrt") + suffix + QLatin1String(letter);
            // --user-group gives each account a group of its own, and --groups adds the clinic
            // group; no home is made by useradd.
            ASSERT_TRUE(
                runAsRoot(QStringLiteral("useradd"),
                          {QStringLiteral("--no-create-home"), QStringLiteral("--user-group"),
                           QStringLiteral("--groups"), m_group, QStringLiteral("--shell"),
                           QStringLiteral("/usr/sbin/nologin"), name}));
            m_names << name;
            const struct passwd *entry = ::getpwnam(name.toLocal8Bit().constData());
            ASSERT_NE(entry, nullptr);
            Account account{name, entry->pw_uid, entry->pw_gid, {}, {}};
            // getgrouplist fills at most 32 slots and sets count to the real number, which the
            // vector is then cut to; with more than 32 groups it returns -1 and the assertion
            // fails.
            int count = 32;
            account.groups.resize(32);
            ASSERT_GE(::getgrouplist(entry->pw_name, entry->pw_gid, account.groups.data(), &count),
                      0);
            account.groups.resize(static_cast<size_t>(count));
            m_accounts.push_back(account);
        }
        const struct group *clinic = ::getgrnam(m_group.toLocal8Bit().constData());
        ASSERT_NE(clinic, nullptr);
        m_clinicGid = clinic->gr_gid;

        // Everything under a folder every account may enter; each home lets
        // others in too, so that only the data folder's own modes protect it.
        ASSERT_EQ(::chmod(QFile::encodeName(m_root.path()).constData(), 0755), 0);
        ASSERT_TRUE(QDir().mkpath(m_root.file(QStringLiteral("bin"))));
        // The programs are copied into bin with mode 0755 so the accounts can run them from a
        // folder they can reach.
        for (const char *program : {"Mirelto", "card_file_worker"}) {
            const QString copy =
                QDir(m_root.file(QStringLiteral("bin"))).filePath(QString::fromLatin1(program));
            ASSERT_TRUE(QFile::copy(builtProgram(program), copy));
            ASSERT_EQ(::chmod(QFile::encodeName(copy).constData(), 0755), 0);
        }
        for (Account &account : m_accounts) {
            account.home = m_root.file(account.name);
            // sessionFor makes home/run as root, so both are handed to the account afterwards. The
            // data folder is left empty here and set per run by mirelto().
            m_environments.push_back(sessionFor(account.home, {}));
            chownTo(account.home, account);
            chownTo(QDir(account.home).filePath(QStringLiteral("run")), account);
            ASSERT_EQ(::chmod(QFile::encodeName(account.home).constData(), 0755), 0);
        }
    }

    // Accounts go before the group, since the group cannot be removed while it is an account's
    // primary group.
    void TearDown() override {
        for (const QString &name : m_names)
            runAsRoot(QStringLiteral("userdel"), {name});
        if (m_groupMade)
            runAsRoot(QStringLiteral("groupdel"), {m_group});
    }

    // Runs the copied program as account who, with its session and the given data folder.
    std::unique_ptr<ProgramProcess> mirelto(int who, const QString &dataFolder) {
        QProcessEnvironment env = m_environments.at(static_cast<size_t>(who));
        env.insert(QStringLiteral("MIRELTO_DATA_DIR"), dataFolder);
        return std::make_unique<ProgramProcess>(
            QDir(m_root.file(QStringLiteral("bin"))).filePath(QStringLiteral("Mirelto")),
            QStringList{}, env, &m_accounts.at(static_cast<size_t>(who)));
    }
    // Gives -1 unless the program ended normally. Output is read only after the wait.
    int exitCodeAs(int who, const QString &program, const QStringList &arguments,
                   QString *output = nullptr) {
        ProgramProcess run(program, arguments, m_environments.at(static_cast<size_t>(who)),
                           &m_accounts.at(static_cast<size_t>(who)));
        run.process().waitForFinished(30000);
        if (output)
            *output = QString::fromUtf8(run.process().readAllStandardOutput());
        return run.process().exitStatus() == QProcess::NormalExit ? run.process().exitCode() : -1;
    }

    TempFolder m_root;
    QString m_group;
    bool m_groupMade = false;
    gid_t m_clinicGid = 0;
    QStringList m_names;
    std::vector<Account> m_accounts;
    std::vector<QProcessEnvironment> m_environments;
};

TEST_F(TwoAccounts, NoOtherAccountReadsTheCardsOfAPrivateFolder) {
    const Account &owner = m_accounts.at(0);
    const QString data = QDir(owner.home).filePath(QStringLiteral("data"));
    auto run = mirelto(0, data);
    ASSERT_TRUE(waitFor([&] { return holdsDataFiles(data); }))
        << run->standardError().toStdString();
    // A short pause before SIGTERM so the started program settles.
    QThread::msleep(500);
    run->terminate();
    EXPECT_EQ(run->process().exitCode(), 0) << run->standardError().toStdString();

    // The private folder ends with mode 0700, and each of its four files, hidden ones included,
    // with 0600 owned by the owner.
    EXPECT_EQ(statOf(data).st_mode & 07777, 0700u);
    const QStringList files = QDir(data).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(files.size(), 4) << files.join(' ').toStdString();
    for (const QString &name : files) {
        const struct stat info = statOf(QDir(data).filePath(name));
        EXPECT_EQ(info.st_mode & 07777, 0600u) << name.toStdString();
        EXPECT_EQ(info.st_uid, owner.uid) << name.toStdString();
    }
    // The other account, though in the same clinic group, reads nothing.
    EXPECT_NE(
        exitCodeAs(1, QStringLiteral("/bin/cat"), {QDir(data).filePath(QStringLiteral("New.mdb"))}),
        0);
    EXPECT_NE(exitCodeAs(1, QStringLiteral("/bin/ls"), {data}), 0);
}

TEST_F(TwoAccounts, ASetGroupIdFolderIsSharedByTheClinicGroup) {
    const QString shared = m_root.file(QStringLiteral("clinic"));
    ASSERT_TRUE(QDir().mkpath(shared));
    // Owned by root with the clinic group and mode 02770; the set-group-id bit gives files made
    // inside the clinic group.
    ASSERT_EQ(::chown(QFile::encodeName(shared).constData(), 0, m_clinicGid), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 02770), 0);

    auto first = mirelto(0, shared);
    ASSERT_TRUE(waitFor([&] { return holdsDataFiles(shared); }))
        << first->standardError().toStdString();
    QThread::msleep(500);
    // The second account starts on the same files while the first runs,
    // takes the lock without a word, and saves a card as Mirelto does.
    auto second = mirelto(1, shared);
    // The second account's program keeps running; its standard error shows no mirelto.store line.
    EXPECT_FALSE(second->process().waitForFinished(3000)) << second->standardError().toStdString();
    EXPECT_FALSE(second->standardError().contains(QStringLiteral("mirelto.store")))
        << second->standardError().toStdString();
    QString saved;
    // The worker saves as the second account and must report saved 1 with exit code 0.
    EXPECT_EQ(
        exitCodeAs(
            1,
            QDir(m_root.file(QStringLiteral("bin"))).filePath(QStringLiteral("card_file_worker")),
            {QStringLiteral("save"), shared, QStringLiteral("1"), QStringLiteral("1"),
             QStringLiteral("lock")},
            &saved),
        0);
    EXPECT_TRUE(saved.contains(QStringLiteral("saved 1"))) << saved.toStdString();
    first->terminate();
    second->terminate();
    EXPECT_EQ(first->process().exitCode(), 0);
    EXPECT_EQ(second->process().exitCode(), 0);

    // The folder keeps 02770, and every file is 0660 in the clinic group, so each account can open
    // the other's files.
    EXPECT_EQ(statOf(shared).st_mode & 07777, 02770u);
    const QStringList files = QDir(shared).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(files.size(), 4) << files.join(' ').toStdString();
    for (const QString &name : files) {
        const struct stat info = statOf(QDir(shared).filePath(name));
        EXPECT_EQ(info.st_mode & 07777, 0660u) << name.toStdString();
        EXPECT_EQ(info.st_gid, m_clinicGid) << name.toStdString();
    }
}

} // namespace
