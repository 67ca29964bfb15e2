// The setup program's rebuild on the server runs without a desk's limit on
// a statement's time: carrying a big card file over may take longer than
// that limit, and must not be cut by it.
#include "SetupFixture.h"
#include "setup/CardRebuild.h"

#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace setuptest;

namespace {

TEST(RebuildTimeoutTest, TheRebuildsStatementsRunWithoutADesksTimeLimit) {
    if (!store::Engine::onServer())
        GTEST_SKIP() << "a statement's time limit is the server's";
    SetupData data;
    ASSERT_TRUE(data.ok()) << data.errors().toStdString();
    // Each statement that makes or renames a schema or table notes the limit
    // it runs under: an event trigger, which runs in the statement's process.
    store::ServerConnection admin(store::Engine::server());
    QString error;
    ASSERT_TRUE(admin.open(&error)) << error.toStdString();
    QSqlQuery query(admin.connection());
    for (const QString &statement :
         {QStringLiteral("CREATE SCHEMA rebuild_watch"),
          QStringLiteral("CREATE TABLE rebuild_watch.seen (command text, time_limit text)"),
          QStringLiteral("CREATE FUNCTION rebuild_watch.note() RETURNS event_trigger LANGUAGE "
                         "plpgsql AS $$ BEGIN INSERT INTO rebuild_watch.seen VALUES (tg_tag, "
                         "current_setting('statement_timeout')); END $$"),
          QStringLiteral("CREATE EVENT TRIGGER rebuild_watch ON ddl_command_end EXECUTE "
                         "FUNCTION rebuild_watch.note()")})
        ASSERT_TRUE(query.exec(statement)) << query.lastError().text().toStdString();

    mirelto::setup::CardRebuild rebuild(
        data.folder(), mirelto::setup::RebuildOptions{
                           {}, [] { return QDateTime(QDate(2003, 9, 26), QTime(9, 5)); }, {}});
    const mirelto::setup::RebuildResult result = rebuild.run(
        {QStringLiteral("A"), QStringLiteral("B")}, mirelto::setup::CardRebuild::KeepCards::Yes);
    ASSERT_TRUE(query.exec(QStringLiteral("DROP EVENT TRIGGER rebuild_watch")));
    ASSERT_TRUE(result.done()) << result.message.toStdString();

    ASSERT_TRUE(query.exec(
        QStringLiteral("SELECT command, time_limit FROM rebuild_watch.seen ORDER BY command")));
    int statements = 0;
    while (query.next()) {
        ++statements;
        EXPECT_EQ(query.value(1).toString(), QStringLiteral("0"))
            << query.value(0).toString().toStdString();
    }
    ASSERT_FALSE(query.lastError().isValid()) << query.lastError().text().toStdString();
    EXPECT_GE(statements, 3); // the new schema, its card table, the renames
}

} // namespace
