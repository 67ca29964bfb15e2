// Desks running while their PostgreSQL server restarts: the restart drops
// every desk's lock with its connection, yet a rebuild tried then must be
// refused until the desks have ended, and each desk takes its lock again
// before it saves another card.
#include "OwnTestServer.h"
#include "ServerTests.h"
#include "TempFolder.h"
#include "setup/CardRebuild.h"
#include "store/CardFileLock.h"
#include "store/DataFiles.h"
#include "store/DataFolder.h"
#include "store/Database.h"
#include "store/Engine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSet>
#include <QSqlQuery>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

using namespace mirelto;

namespace {

// One desk in a child process, as card_file_worker's "desk" mode runs it.
class Desk {
public:
    Desk(const QString &folder, const QString &prefix, const QString &host, qint64 first) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("MIRELTO_WORKER_PREFIX"), prefix);
        env.insert(QStringLiteral("MIRELTO_TEST_SERVER"), host);
        env.insert(QStringLiteral("MIRELTO_TEST_DATABASE"), QStringLiteral("mirelto_test"));
        env.insert(QStringLiteral("MIRELTO_TEST_USER"), QStringLiteral("mirelto"));
        m_process.setProcessEnvironment(env);
        m_process.start(QDir(QCoreApplication::applicationDirPath())
                            .filePath(QStringLiteral("card_file_worker")),
                        {QStringLiteral("desk"), folder, QString::number(first)});
    }
    ~Desk() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    // Reads what the desk said so far; the count of cards it saved.
    int savedCount() {
        read();
        return static_cast<int>(m_saved.size());
    }
    const QSet<qint64> &saved() {
        read();
        return m_saved;
    }
    QString lastRefusal() const { return m_refusal; }
    bool running() const { return m_process.state() == QProcess::Running; }
    bool finish() {
        if (!m_process.waitForFinished(60000))
            return false;
        read();
        return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }

private:
    void read() {
        // No event loop runs here: let the process object take in what came.
        m_process.waitForReadyRead(0);
        m_pending += m_process.readAllStandardOutput();
        qsizetype end = 0;
        while ((end = m_pending.indexOf('\n')) >= 0) {
            const QByteArray line = m_pending.left(end);
            m_pending.remove(0, end + 1);
            if (line.startsWith("saved "))
                m_saved.insert(line.mid(6).toLongLong());
            else if (line.startsWith("refused "))
                m_refusal = QString::fromUtf8(line.mid(8));
        }
    }

    QProcess m_process;
    QByteArray m_pending;
    QSet<qint64> m_saved;
    QString m_refusal;
};

bool waitUntil(const std::function<bool()> &done, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QThread::msleep(50);
    }
    return true;
}

QSet<qint64> cardsIn(const QString &path) {
    QSet<qint64> numbers;
    auto db = store::Database::open(path, nullptr);
    if (!db)
        return numbers;
    QSqlQuery query(db->connection());
    query.exec(QStringLiteral("SELECT \"编号\" FROM \"儿童建卡数据库\""));
    while (query.next())
        numbers.insert(query.value(0).toLongLong());
    return numbers;
}

class ServerRestart : public ::testing::TestWithParam<const char *> {
protected:
    static void SetUpTestSuite() { s_server = std::make_unique<OwnTestServer>(); }
    static void TearDownTestSuite() { s_server.reset(); }
    void SetUp() override {
        if (!s_server->started())
            GTEST_SKIP() << "no PostgreSQL server of its own could be started here: "
                         << s_server->problem().toStdString();
        qputenv("MIRELTO_TEST_SERVER", s_server->folder().toUtf8());
    }
    void TearDown() override { store::Engine::useFiles(); }

    static std::unique_ptr<OwnTestServer> s_server;
};

std::unique_ptr<OwnTestServer> ServerRestart::s_server;

TEST_P(ServerRestart, ARebuildIsRefusedUntilTheDesksThatRanBeforeHaveEnded) {
    const QString mode = QString::fromLatin1(GetParam());
    constexpr int Trials = 3;
    for (int trial = 0; trial < Trials; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        const QString prefix = QStringLiteral("r%1_%2_").arg(mode.left(1)).arg(trial);
        store::Engine::useServer(testserver::address(prefix));
        TempFolder folder;
        {
            store::DataFiles files;
            QStringList errors;
            ASSERT_TRUE(store::DataFileSetup::prepare(folder.path(), &files, &errors))
                << errors.join(QLatin1Char('\n')).toStdString();
        }
        Desk first(folder.path(), prefix, s_server->folder(), 1);
        Desk second(folder.path(), prefix, s_server->folder(), 100000);
        ASSERT_TRUE(
            waitUntil([&] { return first.savedCount() > 3 && second.savedCount() > 3; }, 60000));

        ASSERT_TRUE(s_server->restart(mode)) << s_server->problem().toStdString();
        const int before[] = {first.savedCount(), second.savedCount()};

        // Tried at once, while the desks may not have come back yet, and
        // again until both have saved after the restart.
        setup::CardRebuild rebuild(folder.path());
        int tries = 0;
        const bool desksBack = waitUntil(
            [&] {
                ++tries;
                const setup::RebuildResult result =
                    rebuild.run(store::DataFileSetup::defaultVaccineNames());
                EXPECT_FALSE(result.done()) << "a rebuild ran beside running desks";
                EXPECT_TRUE(result.message.contains(QStringLiteral("Mirelto 正在运行")))
                    << result.message.toStdString();
                return first.savedCount() > before[0] + 3 && second.savedCount() > before[1] + 3;
            },
            60000);
        EXPECT_TRUE(desksBack) << first.lastRefusal().toStdString();
        EXPECT_GT(tries, 1);
        EXPECT_FALSE(rebuild.run(store::DataFileSetup::defaultVaccineNames()).done());

        folder.write(QStringLiteral("stop"), "");
        ASSERT_TRUE(first.finish());
        ASSERT_TRUE(second.finish());
        const setup::RebuildResult after = rebuild.run(store::DataFileSetup::defaultVaccineNames());
        ASSERT_TRUE(after.done()) << after.message.toStdString();
        // Every card a desk was told is saved is in the card file the rebuild kept.
        const QSet<qint64> kept = cardsIn(after.backupPath);
        EXPECT_TRUE(kept.contains(first.saved()));
        EXPECT_TRUE(kept.contains(second.saved()));
        testserver::dropSchemas(prefix);
    }
}

INSTANTIATE_TEST_SUITE_P(Setup, ServerRestart, ::testing::Values("fast", "immediate"),
                         [](const auto &param) { return std::string(param.param); });

} // namespace
