// A desk's kept connections to a server of the test's own, while that
// server ends their processes, restarts, goes away and comes back: each
// connection is opened again after a loss and the read is asked once more,
// and while the server is away every read says the server cannot be
// reached, never that a file or a table is missing.
#include "OwnTestServer.h"
#include "TempFolder.h"
#include "doses/DueList.h"
#include "doses/DueListModel.h"
#include "store/CardFile.h"
#include "store/CardFileLock.h"
#include "store/Database.h"
#include "store/Engine.h"
#include "store/Schema.h"
#include "store/StatementWatch.h"
#include "store/TableBinding.h"

#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using namespace mirelto;

namespace {

namespace schema = store::schema;

bool saysServerAway(const QString &text) {
    return text.contains(QStringLiteral("与数据库服务器的连接断开了")) ||
           text.contains(QStringLiteral("无法连接数据库服务器"));
}

const doses::DueRequest ThisMonth{QDate(2026, 12, 1), QDate(2026, 12, 31), {}, false};

class ServerReconnect : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_server = std::make_unique<OwnTestServer>(); }
    static void TearDownTestSuite() {
        store::Engine::useFiles();
        s_server.reset();
    }

    void SetUp() override {
        if (!s_server->started())
            GTEST_SKIP() << "no server of the test's own: " << s_server->problem().toStdString();
        store::ServerAddress address;
        address.host = s_server->folder();
        address.database = QStringLiteral("mirelto_test");
        address.user = QStringLiteral("mirelto");
        address.schemaPrefix = QStringLiteral("rc%1_").arg(++s_count);
        store::Engine::useServer(address);
        QString error;
        path = folder.file(QStringLiteral("New.mdb"));
        ASSERT_TRUE(store::createCardFile(path, {QStringLiteral("乙肝2")}, &error))
            << error.toStdString();
        db = store::Database::open(path, &error);
        ASSERT_TRUE(db) << error.toStdString();
        ASSERT_TRUE(
            db->exec(QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5, \"乙肝2\") SELECT g, "
                                    "'孩子' || g, '男', '2026-11-14', '2026-12-14' FROM "
                                    "generate_series(1, 2) g")
                         .arg(store::quoted(schema::CardTable), store::quoted(schema::CardNumber),
                              store::quoted(schema::CardChild), store::quoted(schema::CardSex),
                              store::quoted(schema::CardBirth))))
            << db->errorText().toStdString();
    }

    // Every kept reader of the card file reads it whole.
    void expectEveryReaderReads(doses::DueCardReader &reader, store::TableBinding &binding) {
        const auto def = db->tableDef(schema::CardTable);
        ASSERT_TRUE(def) << db->errorText().toStdString();
        const doses::DueEntries list = doses::findDueEntries(*db, ThisMonth);
        ASSERT_TRUE(list.ok) << list.error.toStdString();
        ASSERT_EQ(list.entries.size(), 2u);
        const auto names = reader.read(list.entries[1].rowid);
        ASSERT_TRUE(names) << reader.error().toStdString();
        EXPECT_EQ(names->value(0), QStringLiteral("孩子2"));
        EXPECT_EQ(binding.recordAt(0).value(def->indexOf(schema::CardChild)).toString(),
                  QStringLiteral("孩子1"));
    }

    static inline std::unique_ptr<OwnTestServer> s_server;
    static inline int s_count = 0;
    TempFolder folder;
    QString path;
    std::unique_ptr<store::Database> db;
};

// The card connection, the due list's reader and the grid's binding, all
// prepared before the loss, read again at the next asking.
TEST_F(ServerReconnect, KeptConnectionsComeBackAfterALoss) {
    doses::DueCardReader reader(*db);
    store::TableBinding binding(*db, schema::CardTable);
    expectEveryReaderReads(reader, binding);
    for (const char *loss : {"ended", "fast", "immediate"}) {
        SCOPED_TRACE(loss);
        if (QByteArray(loss) == "ended")
            ASSERT_TRUE(s_server->psql(
                QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE "
                               "application_name = 'Mirelto'")));
        else
            ASSERT_TRUE(s_server->restart(QString::fromLatin1(loss)));
        expectEveryReaderReads(reader, binding);
    }
}

// While the server is away: the server is named, never the card file or its
// table; when it is back, the same objects read again.
TEST_F(ServerReconnect, WhileTheServerIsAwayItIsTheServerThatIsNamed) {
    doses::DueCardReader reader(*db);
    store::TableBinding binding(*db, schema::CardTable);
    expectEveryReaderReads(reader, binding);
    doses::DueListModel listed;
    listed.setList(*db, doses::findDueEntries(*db, ThisMonth));
    ASSERT_EQ(listed.rowCount(), 2);
    ASSERT_TRUE(s_server->act("halt"));
    EXPECT_FALSE(db->tableDef(schema::CardTable));
    const QString missing = QStringLiteral("没有数据表");
    EXPECT_TRUE(saysServerAway(db->tableProblem(missing)))
        << db->tableProblem(missing).toStdString();
    const doses::DueEntries list = doses::findDueEntries(*db, ThisMonth);
    EXPECT_FALSE(list.ok);
    EXPECT_TRUE(saysServerAway(list.error)) << list.error.toStdString();
    EXPECT_FALSE(db->count(schema::CardTable));
    EXPECT_TRUE(saysServerAway(db->errorText())) << db->errorText().toStdString();
    EXPECT_FALSE(reader.read(1));
    EXPECT_TRUE(saysServerAway(reader.error())) << reader.error().toStdString();
    QString error;
    EXPECT_FALSE(store::Database::open(path, &error));
    EXPECT_TRUE(saysServerAway(error)) << error.toStdString();
    // A list found before, whose names are read for its print or export now.
    EXPECT_FALSE(listed.readAll(&error));
    EXPECT_TRUE(saysServerAway(error)) << error.toStdString();
    EXPECT_FALSE(listed.readDose(0, &error));

    ASSERT_TRUE(s_server->act("resume"));
    QThread::msleep(2100); // a server away is tried again every two seconds
    expectEveryReaderReads(reader, binding);
    EXPECT_TRUE(listed.readAll(&error)) << error.toStdString();
    EXPECT_EQ(listed.dose(1).child, QStringLiteral("孩子2"));
}

// The desk's renewal while the server's processes are stopped: the look
// comes back at once, the desk counting as away, and once the server goes on
// the answer is taken and the desk holds the card file as before.
TEST_F(ServerReconnect, ARenewalDoesNotWaitForAServerThatDoesNotAnswer) {
    store::CardFileLock lock(folder.path());
    QString error;
    ASSERT_TRUE(lock.lockShared(5000, &error)) << error.toStdString();
    ASSERT_EQ(lock.keepHeld(&error), store::CardFileLock::Outcome::Locked) << error.toStdString();
    ASSERT_TRUE(s_server->act("freeze"));
    // Should the look wait for the server, it goes on after a while and the
    // look is then answered: never before the server does.
    std::atomic<bool> thawed = false;
    std::thread thaw([&thawed] {
        std::this_thread::sleep_for(std::chrono::seconds(5));
        s_server->act("thaw");
        thawed = true;
    });
    const auto look = lock.keepHeld(&error);
    const bool answeredFrozen = !thawed;
    thaw.join();
    EXPECT_TRUE(answeredFrozen) << "the look waited for the server";
    EXPECT_EQ(look, store::CardFileLock::Outcome::Unavailable);
    EXPECT_TRUE(error.contains(QStringLiteral("没有回答"))) << error.toStdString();
    // The server goes on: the renewal sent before is answered.
    EXPECT_EQ(lock.keepHeld(&error), store::CardFileLock::Outcome::Locked) << error.toStdString();
    lock.unlock();
}

// A read the operator started (the grid's row) while the server's processes
// are stopped: it ends within seconds as a lost connection, a read after it
// says the server cannot be reached, and once the server goes on the same
// binding reads again.
TEST_F(ServerReconnect, AGridReadEndsSoonWhileTheServerDoesNotAnswer) {
    store::TableBinding binding(*db, schema::CardTable);
    const auto def = db->tableDef(schema::CardTable);
    ASSERT_TRUE(def) << db->errorText().toStdString();
    const int child = def->indexOf(schema::CardChild);
    ASSERT_EQ(binding.recordAt(0).value(child).toString(), QStringLiteral("孩子1"));
    // Its row statement is prepared at its first read, which is then the
    // first statement to wait.
    const store::TableBinding unread(*db, schema::CardTable);
    const int cutsBefore = store::StatementWatch::cuts();
    ASSERT_TRUE(s_server->act("freeze"));
    // Should the read wait for the server, it goes on after a while and the
    // read is then answered: never before the server does.
    std::atomic<bool> thawed = false;
    std::thread thaw([&thawed] {
        std::this_thread::sleep_for(std::chrono::seconds(8));
        s_server->act("thaw");
        thawed = true;
    });
    const QVariantList row = unread.recordAt(1);
    const bool endedFrozen = !thawed;
    const bool counted = db->count(schema::CardTable).has_value();
    const QString said = db->errorText();
    const bool saidFrozen = !thawed;
    thaw.join();
    EXPECT_TRUE(endedFrozen) << "the read waited for the server";
    EXPECT_TRUE(row.isEmpty()) << "read from a stopped server";
    EXPECT_EQ(store::StatementWatch::cuts(), cutsBefore + 1);
    EXPECT_TRUE(saidFrozen && !counted);
    EXPECT_TRUE(saysServerAway(said)) << said.toStdString();
    QThread::msleep(2100); // a server away is tried again every two seconds
    EXPECT_EQ(binding.recordAt(1).value(child).toString(), QStringLiteral("孩子2"));
}

} // namespace
