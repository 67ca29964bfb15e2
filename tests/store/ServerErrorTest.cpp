// What a desk is told when the server refuses it, on a server of its own
// whose messages are Chinese and on one whose messages are English: the
// same Chinese text either way, as it is decided on the error's SQLSTATE and
// on what libpq knows of the connection, not on the server's words.
#include "OwnTestServer.h"
#include "TempFolder.h"
#include "store/ServerCheck.h"

#include <QFile>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace mirelto::store;

namespace {

// One refusal scenario: user and database to try, an optional password file with its mode, and
// text the message must contain.
struct RefusalCase {
    const char *what;
    const char *user;
    const char *database;
    // The password file's lines (user:password) and mode; none when empty.
    const char *passFile;
    QFile::Permissions passFileMode;
    const char *says;
};

const QFile::Permissions OwnerOnly = QFile::ReadOwner | QFile::WriteOwner;
// AllRead adds read for group and others, which makes libpq pass the file over; the case using it
// expects the message to suggest chmod 600.
const QFile::Permissions AllRead = OwnerOnly | QFile::ReadGroup | QFile::ReadOther;

// The parameter is the server's message locale; the server, roles and database are made once for
// the suite, and each test switches the language before it runs.
class ServerRefusal : public ::testing::TestWithParam<const char *> {
protected:
    // Starts a private server and makes what the cases need; if it cannot start, SetUp skips every
    // test with the reason.
    static void SetUpTestSuite() {
        s_server = std::make_unique<OwnTestServer>();
        if (!s_server->started())
            return;
        s_password =
            QString::number(QRandomGenerator::global()->generate64(), 36) + QStringLiteral("x");
        // One statement each: psql runs several given at once in one transaction.
        const QString statements[] = {
            QStringLiteral("CREATE ROLE pw_desk LOGIN PASSWORD '%1'").arg(s_password),
            QStringLiteral("CREATE ROLE hba_refused LOGIN"),
            QStringLiteral("CREATE ROLE nc_desk LOGIN"),
            QStringLiteral("CREATE ROLE nocreate_desk LOGIN"),
            QStringLiteral("CREATE ROLE lim_desk LOGIN CONNECTION LIMIT 0"),
            QStringLiteral("CREATE DATABASE nc_db"),
            QStringLiteral("REVOKE CONNECT ON DATABASE nc_db FROM PUBLIC"),
        };
        // The && stops at the first failed statement, so s_ready tells whether the whole setup
        // held.
        s_ready = true;
        for (const QString &statement : statements)
            s_ready = s_ready && s_server->psql(statement);
        // Rules put ahead of the others: the absent role ghost is asked for a SCRAM password, and
        // hba_refused is turned away outright.
        s_ready =
            s_ready && s_server->putHbaFirst({QStringLiteral("local all ghost scram-sha-256"),
                                              QStringLiteral("local all hba_refused reject")});
        // Kept so each test's SetUp can report a failed setup.
        s_said = s_server->problem();
    }
    static void TearDownTestSuite() { s_server.reset(); }

    void SetUp() override {
        if (!s_server->started())
            GTEST_SKIP() << "no PostgreSQL server of its own could be started here: "
                         << s_server->problem().toStdString();
        ASSERT_TRUE(s_ready) << s_said.toStdString();
        const QString language = QString::fromLatin1(GetParam());
        // ALTER SYSTEM plus a reload changes the language of the server's messages without a
        // restart; failure means the locale is unavailable, so the test is skipped.
        if (!s_server->psql(QStringLiteral("ALTER SYSTEM SET lc_messages = '%1'").arg(language)) ||
            !s_server->psql(QStringLiteral("SELECT pg_reload_conf()")))
            GTEST_SKIP() << "the server cannot speak " << GetParam()
                         << " here (is the locale generated? scripts/install-deps.sh does it): "
                         << s_server->problem().toStdString();
        // The server must really answer in that language.
        s_server->psql(QStringLiteral("SELECT 1/0"));
        const bool chinese = s_server->problem().contains(QStringLiteral("除"));
        ASSERT_EQ(chinese, language.startsWith(QLatin1String("zh")))
            << s_server->problem().toStdString();
    }

    static std::unique_ptr<OwnTestServer> s_server;
    static QString s_password;
    static bool s_ready;
    static QString s_said;
};

std::unique_ptr<OwnTestServer> ServerRefusal::s_server;
QString ServerRefusal::s_password;
bool ServerRefusal::s_ready = false;
QString ServerRefusal::s_said;

TEST_P(ServerRefusal, IsSaidTheSameWhateverTheServersLanguage) {
    // "RIGHT" in a password line stands for the real password, put in below.
    const RefusalCase cases[] = {
        {"wrong password", "pw_desk", "mirelto_test", "pw_desk:wrong", OwnerOnly, "密码不对"},
        {"no such user, asked for a password", "ghost", "mirelto_test", "ghost:whatever", OwnerOnly,
         "密码不对，或服务器上没有这个用户"},
        {"no such user, let in on trust", "nobody_here", "mirelto_test", "", OwnerOnly,
         "可能没有用户“nobody_here”"},
        {"refused by pg_hba.conf", "hba_refused", "mirelto_test", "", OwnerOnly, "pg_hba.conf"},
        {"no such database", "mirelto", "no_such_db", "", OwnerOnly, "没有数据库“no_such_db”"},
        {"no right to connect", "nc_desk", "nc_db", "", OwnerOnly, "没有 CONNECT 权限"},
        {"no right to create", "nocreate_desk", "mirelto_test", "", OwnerOnly,
         "GRANT CREATE ON DATABASE mirelto_test TO nocreate_desk"},
        {"no connection left", "lim_desk", "mirelto_test", "", OwnerOnly, "连接数已满"},
        {"no password anywhere", "pw_desk", "mirelto_test", "", OwnerOnly, "没有找到密码"},
        {"a password file others can read", "pw_desk", "mirelto_test", "pw_desk:RIGHT", AllRead,
         "chmod 600"},
        {"no server there", "mirelto", "mirelto_test", "", OwnerOnly, "服务器没有开启"},
    };
    for (const RefusalCase &c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        const QString passFile = folder.file(QStringLiteral("pgpass"));
        if (*c.passFile) {
            const QString line =
                QString::fromUtf8(c.passFile).replace(QStringLiteral("RIGHT"), s_password);
            folder.write(QStringLiteral("pgpass"), QStringLiteral("*:*:*:%1\n").arg(line).toUtf8());
            QFile::setPermissions(passFile, c.passFileMode);
        }
        // PGPASSFILE is set even when no file is written, so a case without one finds no password
        // anywhere and the user's own file plays no part.
        qputenv("PGPASSFILE", QFile::encodeName(passFile));
        ServerAddress address;
        // Only the "no server there" case points at a socket folder that does not exist; the
        // others use the private server's folder.
        address.host = QString::fromUtf8(c.what) == QLatin1String("no server there")
                           ? QStringLiteral("/nonexistent-socket-folder")
                           : s_server->folder();
        address.database = QString::fromUtf8(c.database);
        address.user = QString::fromUtf8(c.user);
        QString error;
        EXPECT_FALSE(ServerCheck::usable(address, &error));
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.says))) << error.toStdString();
        // Never the words the server chose.
        EXPECT_FALSE(error.contains(QStringLiteral("致命错误"))) << error.toStdString();
        EXPECT_FALSE(error.contains(QLatin1String("FATAL"))) << error.toStdString();
    }
    qunsetenv("PGPASSFILE");
}

// The one accepted login: right password in an owner-only file, plus CREATE on the database, which
// the check requires as the no-right-to-create case shows.
TEST_P(ServerRefusal, TheRightPasswordFromAPrivateFileLetsTheDeskIn) {
    TempFolder folder;
    folder.write(QStringLiteral("pgpass"),
                 QStringLiteral("*:*:*:pw_desk:%1\n").arg(s_password).toUtf8());
    QFile::setPermissions(folder.file(QStringLiteral("pgpass")), OwnerOnly);
    qputenv("PGPASSFILE", QFile::encodeName(folder.file(QStringLiteral("pgpass"))));
    ServerAddress address;
    address.host = s_server->folder();
    address.database = QStringLiteral("mirelto_test");
    address.user = QStringLiteral("pw_desk");
    ASSERT_TRUE(s_server->psql(QStringLiteral("GRANT CREATE ON DATABASE mirelto_test TO pw_desk")));
    QString error;
    EXPECT_TRUE(ServerCheck::usable(address, &error)) << error.toStdString();
    qunsetenv("PGPASSFILE");
}

INSTANTIATE_TEST_SUITE_P(Store, ServerRefusal, ::testing::Values("zh_CN.UTF-8", "C"),
                         [](const auto &param) {
                             // Instances are named by the locale's first letter: "zh_CN.UTF-8"
                             // gives Chinese, "C" gives English.
                             return std::string(param.param[0] == 'z' ? "Chinese" : "English");
                         });

} // namespace
