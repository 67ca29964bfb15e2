// On the server a query's ids are read beside the window's thread; a stop
// cancels the statement on the server instead of waiting for it. A long
// statement of the window's own connection gives the window its turns.
#include "TempFolder.h"
#include "store/DataFiles.h"
#include "store/Database.h"
#include "store/Engine.h"
#include "store/PacedServerStatement.h"
#include "store/RowIds.h"
#include "store/Schema.h"
#include "store/ServerConnection.h"
#include "store/WorkPacer.h"

#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace mirelto::store;

namespace {

class PacedServerRead : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Engine::onServer())
            GTEST_SKIP() << "needs the test server";
        QStringList errors;
        ASSERT_TRUE(DataFileSetup::prepare(folder.path(), &files, &errors))
            << errors.join(QLatin1Char('\n')).toStdString();
        for (int number : {1, 2, 3})
            ASSERT_TRUE(
                files.cards->exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (?)")
                                      .arg(quoted(schema::CardTable), quoted(schema::CardNumber)),
                                  {number}));
    }

    // A pacer that turns at every chance and counts its turns.
    static WorkPacer countingPacer(int &turns) {
        return WorkPacer(
            [&turns] {
                ++turns;
                return true;
            },
            0);
    }

    TempFolder folder;
    DataFiles files;
};

TEST_F(PacedServerRead, ReadsTheIdsWhileTheTurnsRun) {
    int turns = 0;
    WorkPacer pacer = countingPacer(turns);
    std::vector<qint64> ids;
    QString error;
    ASSERT_TRUE(readRowIdsAtOncePaced(files.cards->schema(), schema::CardTable,
                                      quoted(schema::CardNumber) + QStringLiteral(" >= ?"), {2},
                                      &ids, &error, pacer))
        << error.toStdString();
    EXPECT_EQ(ids.size(), 2u);
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    EXPECT_GE(turns, 1);
}

// The statement waits on a lock another desk holds: without the cancel it
// would wait for ever.
TEST_F(PacedServerRead, AStopCancelsAStatementThatWouldNotEnd) {
    ServerConnection otherDesk(Engine::server(), files.cards->schema());
    ASSERT_TRUE(otherDesk.open(nullptr));
    QSqlDatabase holder = otherDesk.connection();
    ASSERT_TRUE(holder.transaction());
    QSqlQuery lock(holder);
    ASSERT_TRUE(lock.exec(
        QStringLiteral("LOCK TABLE %1 IN ACCESS EXCLUSIVE MODE").arg(quoted(schema::CardTable))));

    ServerConnection watcher(Engine::server());
    ASSERT_TRUE(watcher.open(nullptr));
    // Stops once the read is seen waiting on the lock.
    WorkPacer pacer(
        [&] {
            QSqlQuery waiting(watcher.connection());
            waiting.prepare(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE "
                                           "wait_event_type = 'Lock' AND datname = ?"));
            waiting.addBindValue(Engine::server().database);
            return !(waiting.exec() && waiting.next() && waiting.value(0).toInt() > 0);
        },
        0);
    std::vector<qint64> ids;
    QString error;
    EXPECT_FALSE(readRowIdsAtOncePaced(files.cards->schema(), schema::CardTable, {}, {}, &ids,
                                       &error, pacer));
    EXPECT_EQ(error, QStringLiteral("interrupted"));
    EXPECT_TRUE(ids.empty());
    EXPECT_TRUE(pacer.stopped());
    holder.rollback();
}

// The statement runs inside the connection's transaction while the turns
// come; after it, or after its failure, the connection takes the next
// statement as usual.
TEST_F(PacedServerRead, AStatementOfTheWindowsConnectionGivesTurns) {
    int turns = 0;
    WorkPacer pacer = countingPacer(turns);
    Database &cards = *files.cards;
    ASSERT_TRUE(cards.transaction());
    QString error;
    EXPECT_TRUE(execPacedOnServer(
        cards.connection(),
        QStringLiteral("CREATE TABLE paced AS SELECT 1 AS x FROM pg_sleep(0.3)"), pacer, &error))
        << error.toStdString();
    EXPECT_GE(turns, 5);
    EXPECT_TRUE(cards.hasTable(QStringLiteral("paced")));
    cards.rollback();
    EXPECT_FALSE(cards.hasTable(QStringLiteral("paced")));

    EXPECT_FALSE(execPacedOnServer(
        cards.connection(), QStringLiteral("CREATE INDEX i ON no_such_table (x)"), pacer, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("no_such_table"))) << error.toStdString();
    EXPECT_EQ(cards.count(schema::CardTable), 3);
}

} // namespace
