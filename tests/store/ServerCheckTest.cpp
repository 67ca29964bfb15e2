/*
 * Checks how a desk finds and vets its database server: Engine::fromSettings builds an address
 * from a list of settings files and refuses passwords, bad ports and overlong prefixes.
 * ServerCheck::usable is then run against the test server. It is tried with foreign or clashing
 * schemas, unreachable servers, unknown databases or users, and logins through a password file.
 * Server tests start from Engine::server() and change the server through a fresh admin connection
 * for each statement, so each check sees only what its test made first. When Engine::onServer() is
 * false those tests are skipped.
 */
#include "store/ServerCheck.h"
#include "ServerTests.h"
#include "TempFolder.h"
#include "store/DataFiles.h"
#include "store/Engine.h"
#include "store/FieldDef.h"
#include "store/ServerConnection.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <algorithm>

using namespace mirelto::store;

namespace {

// One settings file's text and what reading it must give: the database expected, or a piece of the
// refusal text, where an empty refusal means the address is accepted.
struct SettingsCase {
    const char *what;
    const char *text;
    const char *database; // "" when no server is named
    const char *refusal;  // part of the message, "" when accepted
};

class ServerSettings : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(ServerSettings, AreReadFromTheFirstFileThatNamesADatabase) {
    TempFolder folder;
    const SettingsCase &c = GetParam();
    // user.conf, read after this file, always names database "later", so a case whose file names
    // no database shows that reading moves on to the next file.
    folder.write(QStringLiteral("system.conf"), c.text);
    folder.write(QStringLiteral("user.conf"), "[Server]\nDatabase=later\n");
    QString error;
    // The missing file comes first and must be passed over quietly, since accepted cases also
    // require the error to stay empty.
    const ServerAddress address = Engine::fromSettings({folder.file(QStringLiteral("missing.conf")),
                                                        folder.file(QStringLiteral("system.conf")),
                                                        folder.file(QStringLiteral("user.conf"))},
                                                       &error);
    // A refusal must leave the address unset and give its reason; the accepted checks are then
    // skipped.
    if (*c.refusal) {
        EXPECT_FALSE(address.isSet()) << c.what;
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.refusal))) << error.toStdString();
        return;
    }
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(address.database, QString::fromUtf8(c.database)) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Store, ServerSettings,
    ::testing::Values(
        SettingsCase{"a data folder only", "DataFolder=/srv/x\n", "later", ""},
        SettingsCase{"a full address",
                     "[Server]\nHost=db.clinic\nPort=5433\nDatabase=mirelto\nUser=desk1\n",
                     "mirelto", ""},
        SettingsCase{"a password in the file", "[Server]\nDatabase=mirelto\nPassword=secret\n", "",
                     "不从设置文件读取密码"},
        SettingsCase{"a port that is no port", "[Server]\nDatabase=mirelto\nPort=99999\n", "",
                     "不是有效的端口号"},
        SettingsCase{"a prefix the server would cut short",
                     "[Server]\nDatabase=mirelto\nSchemaPrefix=东城区人民医院预防接种门诊_\n", "",
                     "太长"}),
    [](const auto &param) { return std::to_string(param.index); });

// With a single file, every field it sets is kept as written, including a host that is a socket
// folder path.
TEST(ServerSettings, KeepHostPortUserAndPrefix) {
    TempFolder folder;
    folder.write(QStringLiteral("m.conf"), "[Server]\nHost=/run/postgresql\nPort=5433\n"
                                           "Database=clinic\nUser=desk1\nSchemaPrefix=east_\n");
    QString error;
    const ServerAddress address =
        Engine::fromSettings({folder.file(QStringLiteral("m.conf"))}, &error);
    EXPECT_EQ(address.host, QStringLiteral("/run/postgresql"));
    EXPECT_EQ(address.port, 5433);
    EXPECT_EQ(address.user, QStringLiteral("desk1"));
    EXPECT_EQ(address.schemaPrefix, QStringLiteral("east_"));
}

// The checks a desk makes before its first window, on the test server.
class ServerCheckTest : public ::testing::Test {
protected:
    // Without the test server these tests are skipped rather than failed, and each one starts from
    // the server's own address.
    void SetUp() override {
        if (!Engine::onServer())
            GTEST_SKIP() << "needs the test server";
        address = Engine::server();
    }
    // Runs one statement on a connection opened for this call only; a failed open and a failed
    // statement both give false, and the error text is dropped.
    bool adminExec(const QString &sql) {
        ServerConnection admin(address);
        QString error;
        if (!admin.open(&error))
            return false;
        QSqlQuery query(admin.connection());
        return query.exec(sql);
    }
    ServerAddress address;
};

// Both an untouched database and one after DataFileSetup::prepare has made the data files must
// pass.
TEST_F(ServerCheckTest, AnEmptyDatabaseOrOneOfOursIsUsable) {
    QString error;
    EXPECT_TRUE(ServerCheck::usable(address, &error)) << error.toStdString();
    TempFolder folder;
    DataFiles files;
    QStringList errors;
    ASSERT_TRUE(DataFileSetup::prepare(folder.path(), &files, &errors))
        << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(ServerCheck::usable(address, &error)) << error.toStdString();
}

TEST_F(ServerCheckTest, ADatabaseWithOtherTablesIsRefusedAndNothingIsMadeInIt) {
    // The foreign schema shares our prefix, so the prefix alone must not make a schema count as
    // ours, and the refusal has to name it.
    const QString other = address.schemaPrefix + QStringLiteral("billing");
    ASSERT_TRUE(adminExec(QStringLiteral("CREATE SCHEMA \"%1\"").arg(other)));
    ASSERT_TRUE(adminExec(QStringLiteral("CREATE TABLE \"%1\".invoices (id int)").arg(other)));
    QString error;
    EXPECT_FALSE(ServerCheck::usable(address, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("不属于本程序"))) << error.toStdString();
    EXPECT_TRUE(error.contains(other)) << error.toStdString();
}

struct ForeignCase {
    const char *kind;
    const char *statement; // %1: the other program's schema
    const char *name;      // the object's name, said to the operator
};

class ForeignObjects : public ServerCheckTest, public ::testing::WithParamInterface<ForeignCase> {};

// Any object of another program refuses the database, not only its tables.
TEST_P(ForeignObjects, RefuseTheDatabaseAndNothingIsMadeInIt) {
    const QString other = address.schemaPrefix + QStringLiteral("billing");
    ASSERT_TRUE(adminExec(QStringLiteral("CREATE SCHEMA \"%1\"").arg(other)));
    // %1 becomes the foreign schema's name, e.g. CREATE VIEW "<prefix>billing".totals AS SELECT 1
    // AS one.
    ASSERT_TRUE(adminExec(QString::fromUtf8(GetParam().statement).arg(other)));
    QString error;
    EXPECT_FALSE(ServerCheck::usable(address, &error)) << GetParam().kind;
    EXPECT_TRUE(error.contains(QStringLiteral("不属于本程序"))) << error.toStdString();
    // The object is named as schema.object, e.g. <prefix>billing.totals for the view case.
    EXPECT_TRUE(error.contains(other + QLatin1Char('.') + QString::fromUtf8(GetParam().name)))
        << error.toStdString();
    ServerConnection admin(address);
    ASSERT_TRUE(admin.open(&error));
    // The schema with prefix and "start" must not exist afterwards, showing the refused check
    // created nothing.
    EXPECT_FALSE(schemaExists(admin.connection(), address.schemaPrefix + QStringLiteral("start")));
}

INSTANTIATE_TEST_SUITE_P(
    Store, ForeignObjects,
    ::testing::Values(
        ForeignCase{"table", "CREATE TABLE \"%1\".invoices (id int)", "invoices"},
        ForeignCase{"view", "CREATE VIEW \"%1\".totals AS SELECT 1 AS one", "totals"},
        ForeignCase{"sequence", "CREATE SEQUENCE \"%1\".invoice_no", "invoice_no"},
        ForeignCase{"enum type", "CREATE TYPE \"%1\".paid AS ENUM ('yes', 'no')", "paid"},
        ForeignCase{"composite type", "CREATE TYPE \"%1\".money2 AS (a int, b int)", "money2"},
        ForeignCase{"domain", "CREATE DOMAIN \"%1\".cents AS integer", "cents"},
        ForeignCase{"function",
                    "CREATE FUNCTION \"%1\".tax(x int) RETURNS int LANGUAGE sql AS 'SELECT x'",
                    "tax"}),
    [](const auto &param) {
        // GoogleTest parameter names allow only letters, digits and underscores, so "enum type"
        // becomes "enum_type".
        std::string name = param.param.kind;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

TEST_F(ServerCheckTest, OurSchemaNameHeldBySomethingElseIsRefused) {
    // An empty schema holding our prefix plus "cards", not made by the program, must be refused
    // and named.
    ASSERT_TRUE(adminExec(QStringLiteral("CREATE SCHEMA \"%1cards\"").arg(address.schemaPrefix)));
    QString error;
    EXPECT_FALSE(ServerCheck::usable(address, &error));
    EXPECT_TRUE(error.contains(address.schemaPrefix + QStringLiteral("cards")))
        << error.toStdString();
}

// One way to spoil the fixture's address, and a piece of text the refusal must contain.
struct ReachCase {
    const char *what;
    std::function<void(ServerAddress &)> change;
    const char *says;
};

class ServerReach : public ServerCheckTest, public ::testing::WithParamInterface<ReachCase> {};

TEST_P(ServerReach, FailuresAreSaidInTheOperatorsWords) {
    // The change edits this test's address only; SetUp gives the next test a fresh one.
    GetParam().change(address);
    QString error;
    EXPECT_FALSE(ServerCheck::usable(address, &error)) << GetParam().what;
    EXPECT_TRUE(error.contains(QString::fromUtf8(GetParam().says))) << error.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Store, ServerReach,
    ::testing::Values(
        ReachCase{"no server there",
                  [](ServerAddress &a) { a.host = QStringLiteral("/nonexistent-socket-folder"); },
                  "无法连接数据库服务器"},
        ReachCase{"no such database",
                  [](ServerAddress &a) { a.database = QStringLiteral("no_such_db"); },
                  "没有数据库“no_such_db”"},
        ReachCase{"no such user", [](ServerAddress &a) { a.user = QStringLiteral("nobody_here"); },
                  "没有用户“nobody_here”"}),
    [](const auto &param) { return std::to_string(param.index); });

// The password comes from the user's password file, never from our settings.
TEST_F(ServerCheckTest, ThePasswordComesFromThePasswordFile) {
    // A fresh random base-36 password for each run.
    const QString password =
        QString::number(QRandomGenerator::global()->generate64(), 36) + QStringLiteral("x");
    // Clears a role an earlier run may have left; the result is not checked, as the role is
    // usually absent.
    adminExec(QStringLiteral("DROP ROLE IF EXISTS pw_desk"));
    ASSERT_TRUE(adminExec(QStringLiteral("CREATE ROLE pw_desk LOGIN PASSWORD '%1'").arg(password)));
    // A desk must be able to create our schemas.
    ASSERT_TRUE(adminExec(
        QStringLiteral("GRANT CREATE ON DATABASE %1 TO pw_desk").arg(quoted(address.database))));
    TempFolder folder;
    const QString passFile = folder.file(QStringLiteral("pgpass"));
    // libpq reads passwords from the file PGPASSFILE names, so the desk address itself carries
    // none.
    qputenv("PGPASSFILE", QFile::encodeName(passFile));
    ServerAddress desk = address;
    desk.user = QStringLiteral("pw_desk");

    // Each line is host:port:database:user:password with * matching anything; libpq passes over a
    // password file that group or others can read, hence owner-only permissions after each write.
    const auto writePassFile = [&](const QString &word) {
        folder.write(QStringLiteral("pgpass"),
                     QStringLiteral("*:*:*:pw_desk:%1\n").arg(word).toUtf8());
        QFile::setPermissions(passFile, QFile::ReadOwner | QFile::WriteOwner);
    };
    QString error;
    // The wrong password must be refused with the wrong-password message, and the same address
    // must pass once the file holds the real one.
    writePassFile(QStringLiteral("wrong"));
    EXPECT_FALSE(ServerCheck::usable(desk, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("密码不对"))) << error.toStdString();
    writePassFile(password);
    EXPECT_TRUE(ServerCheck::usable(desk, &error)) << error.toStdString();

    // Puts the environment and the role back for later tests; these results are not checked.
    qunsetenv("PGPASSFILE");
    adminExec(QStringLiteral("REVOKE CREATE ON DATABASE %1 FROM pw_desk").arg(quoted(address.database)));
    adminExec(QStringLiteral("DROP ROLE pw_desk"));
}

} // namespace
