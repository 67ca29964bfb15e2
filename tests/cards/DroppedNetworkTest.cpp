// A desk whose network stops carrying its server's packets (a port blocked
// inside a network namespace of the test's own, where only the loopback
// exists): the lock's renewal and a read the operator started come back
// without waiting for the network, a read after them says the server cannot
// be reached, and once the packets go through again the same objects read.
//
// The test runs itself again under `unshare -n`; where that cannot be done
// (not root, no nft), it is skipped with the reason.
#include "OwnTestServer.h"
#include "TempFolder.h"
#include "store/CardFile.h"
#include "store/CardFileLock.h"
#include "store/Database.h"
#include "store/Engine.h"
#include "store/Schema.h"
#include "store/StatementWatch.h"
#include "store/TableBinding.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <unistd.h>

using namespace mirelto;

namespace {

namespace schema = store::schema;

constexpr int Port = 54329;
const char *const InOwnNetwork = "MIRELTO_IN_OWN_NETWORK";

bool saysServerAway(const QString &text) {
    return text.contains(QStringLiteral("与数据库服务器的连接断开了")) ||
           text.contains(QStringLiteral("无法连接数据库服务器"));
}

// Why this machine cannot give the test a network of its own, or empty.
QString whyNoOwnNetwork() {
    if (::geteuid() != 0)
        return QStringLiteral("a network namespace of its own needs root");
    for (const char *tool : {"unshare", "nft", "ip"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty() &&
            QStandardPaths::findExecutable(QString::fromLatin1(tool),
                                           {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")})
                .isEmpty())
            return QStringLiteral("%1 is not installed").arg(QString::fromLatin1(tool));
    }
    return {};
}

// Lets the packets through again after a delay, on another thread, should
// the caller still be waiting on the network by then.
class UnblockLater {
public:
    UnblockLater(OwnTestServer &server, int seconds)
        : m_thread([this, &server, seconds] {
              std::this_thread::sleep_for(std::chrono::seconds(seconds));
              server.act("unblock");
              m_done = true;
          }) {}
    ~UnblockLater() { m_thread.join(); }
    bool done() const { return m_done; }

private:
    std::atomic<bool> m_done = false;
    std::thread m_thread;
};

class DroppedNetwork : public ::testing::Test {
protected:
    void SetUp() override {
        if (!qEnvironmentVariableIsSet(InOwnNetwork))
            return; // the test body runs itself again inside one
        QProcess up;
        up.start(QStringLiteral("ip"), {QStringLiteral("link"), QStringLiteral("set"),
                                        QStringLiteral("lo"), QStringLiteral("up")});
        ASSERT_TRUE(up.waitForFinished() && up.exitCode() == 0);
        qputenv("MIRELTO_TEST_SERVER_TCP_PORT", QByteArray::number(Port));
        server = std::make_unique<OwnTestServer>();
        ASSERT_TRUE(server->started()) << server->problem().toStdString();
        store::ServerAddress address;
        address.host = QStringLiteral("127.0.0.1");
        address.port = Port;
        address.database = QStringLiteral("mirelto_test");
        address.user = QStringLiteral("mirelto");
        store::Engine::useServer(address);
        QString error;
        path = folder.file(QStringLiteral("New.mdb"));
        ASSERT_TRUE(store::createCardFile(path, {QStringLiteral("乙肝2")}, &error))
            << error.toStdString();
        db = store::Database::open(path, &error);
        ASSERT_TRUE(db) << error.toStdString();
        ASSERT_TRUE(
            db->exec(QStringLiteral("INSERT INTO %1 (%2, %3) SELECT g, '孩子' || g FROM "
                                    "generate_series(1, 2) g")
                         .arg(store::quoted(schema::CardTable), store::quoted(schema::CardNumber),
                              store::quoted(schema::CardChild))))
            << db->errorText().toStdString();
    }
    void TearDown() override {
        db.reset();
        store::Engine::useFiles();
        server.reset();
    }

    std::unique_ptr<OwnTestServer> server;
    TempFolder folder;
    QString path;
    std::unique_ptr<store::Database> db;
};

// The same test inside a network namespace of its own; its outcome is this one's.
void runInOwnNetwork() {
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(InOwnNetwork), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QStringLiteral("unshare"), {QStringLiteral("-n"), QStringLiteral("--"),
                                            QCoreApplication::applicationFilePath(),
                                            QStringLiteral("--gtest_filter=%1.%2")
                                                .arg(QString::fromLatin1(test->test_suite_name()),
                                                     QString::fromLatin1(test->name()))});
    if (!child.waitForFinished(300000)) {
        child.kill();
        child.waitForFinished();
        FAIL() << "the run in a network namespace of its own did not end";
    }
    const QString said = QString::fromLocal8Bit(child.readAll());
    if (child.exitCode() != 0 && said.contains(QStringLiteral("unshare failed")))
        GTEST_SKIP() << "no network namespace could be made: " << said.toStdString();
    if (child.exitCode() == 0 && said.contains(QStringLiteral("[  SKIPPED ]")))
        GTEST_SKIP() << said.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << said.toStdString();
}

#define RUN_IN_OWN_NETWORK()                                                                       \
    if (!qEnvironmentVariableIsSet(InOwnNetwork)) {                                                \
        if (const QString why = whyNoOwnNetwork(); !why.isEmpty())                                 \
            GTEST_SKIP() << why.toStdString();                                                     \
        runInOwnNetwork();                                                                         \
        return;                                                                                    \
    }

TEST_F(DroppedNetwork, TheRenewalAndAReadDoNotWaitForTheNetwork) {
    RUN_IN_OWN_NETWORK();
    store::CardFileLock lock(folder.path());
    QString error;
    ASSERT_TRUE(lock.lockShared(5000, &error)) << error.toStdString();
    ASSERT_EQ(lock.keepHeld(&error), store::CardFileLock::Outcome::Locked) << error.toStdString();
    store::TableBinding binding(*db, schema::CardTable);
    const int child = binding.fieldIndex(schema::CardChild);
    ASSERT_EQ(binding.recordAt(0).value(child).toString(), QStringLiteral("孩子1"));
    const int cutsBefore = store::StatementWatch::cuts();

    if (!server->act("block"))
        GTEST_SKIP() << "the port could not be blocked (no nf_tables?): "
                     << server->problem().toStdString();
    bool renewedBlocked = false;
    bool readBlocked = false;
    QVariantList row;
    QString said;
    store::CardFileLock::Outcome look{};
    {
        // Should a call wait for the network, the packets go through after
        // a while and the call is answered then: never before.
        UnblockLater unblock(*server, 12);
        look = lock.keepHeld(&error);
        renewedBlocked = !unblock.done();
        row = binding.recordAt(1);
        readBlocked = !unblock.done();
        if (!db->count(schema::CardTable))
            said = db->errorText();
    }
    EXPECT_TRUE(renewedBlocked) << "the renewal waited for the network";
    EXPECT_EQ(look, store::CardFileLock::Outcome::Unavailable);
    EXPECT_TRUE(lock.serverAway());
    EXPECT_TRUE(readBlocked) << "the read waited for the network";
    EXPECT_TRUE(row.isEmpty());
    EXPECT_EQ(store::StatementWatch::cuts(), cutsBefore + 1);
    EXPECT_TRUE(saysServerAway(said)) << said.toStdString();

    // The packets go through again: the renewal sent before is answered
    // (TCP sends it again) and the binding reads on a new connection.
    QThread::msleep(2100); // a server away is tried again every two seconds
    EXPECT_EQ(binding.recordAt(1).value(child).toString(), QStringLiteral("孩子2"));
    store::CardFileLock::Outcome renewed = store::CardFileLock::Outcome::Unavailable;
    for (int tries = 0; tries < 100 && renewed == store::CardFileLock::Outcome::Unavailable;
         ++tries) {
        renewed = lock.keepHeld(&error);
        QThread::msleep(100);
    }
    EXPECT_EQ(renewed, store::CardFileLock::Outcome::Locked) << error.toStdString();
    EXPECT_FALSE(lock.serverAway());
    lock.unlock();
}

} // namespace
