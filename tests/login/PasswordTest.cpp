#include "login/Password.h"
#include "ServerTests.h"
#include "TempFolder.h"
#include "store/DataFiles.h"
#include "store/DataFolder.h"
#include "store/Schema.h"

#include <QFile>
#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace mirelto::login;
using namespace mirelto::store;

namespace {

class PasswordTest : public ::testing::Test {
protected:
    void SetUp() override {
        QStringList errors;
        ASSERT_TRUE(DataFileSetup::prepare(folder.path(), &files, &errors));
    }
    TempFolder folder;
    DataFiles files;
};

TEST_F(PasswordTest, FirstRunPasswordIsEmpty) {
    EXPECT_TRUE(Password::matches(*files.start, QString()));
    EXPECT_FALSE(Password::matches(*files.start, QStringLiteral(" ")));
}

TEST_F(PasswordTest, ChangedPasswordMatchesExactlyAndIsNeverStoredInClear) {
    const QString secret = QStringLiteral("Clinic密码42");
    QString error;
    ASSERT_TRUE(Password::change(*files.start, secret, &error)) << error.toStdString();
    EXPECT_TRUE(Password::matches(*files.start, secret));
    EXPECT_FALSE(Password::matches(*files.start, QStringLiteral("clinic密码42")));
    EXPECT_FALSE(Password::matches(*files.start, secret + QLatin1Char(' ')));
    EXPECT_FALSE(Password::matches(*files.start, QString()));

    QSqlQuery kept(files.start->connection());
    ASSERT_TRUE(kept.exec(QStringLiteral("SELECT \"password\" FROM \"password\"")));
    ASSERT_TRUE(kept.next());
    EXPECT_TRUE(kept.value(0).toString().startsWith(QStringLiteral("$argon2id$")));
    EXPECT_FALSE(kept.value(0).toString().contains(secret));
    SKIP_ON_SERVER("the bytes of a file");

    files.start.reset();
    const QByteArray bytes = [&] {
        QFile f(folder.file(StartFile));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    EXPECT_FALSE(bytes.contains(secret.toUtf8()));
    EXPECT_TRUE(bytes.contains("$argon2id$"));
}

TEST_F(PasswordTest, MissingRecordOrEmptyFieldMeansTheEmptyPassword) {
    ASSERT_TRUE(files.start->exec(QStringLiteral("DELETE FROM \"password\"")));
    EXPECT_TRUE(Password::matches(*files.start, QString()));
    ASSERT_TRUE(files.start->exec(QStringLiteral("INSERT INTO \"password\" VALUES ('')")));
    EXPECT_TRUE(Password::matches(*files.start, QString()));
    EXPECT_FALSE(Password::matches(*files.start, QStringLiteral("x")));
    ASSERT_TRUE(files.start->exec(QStringLiteral("DROP TABLE \"password\"")));
    EXPECT_TRUE(Password::matches(*files.start, QString()));
    QString error;
    EXPECT_FALSE(Password::change(*files.start, QStringLiteral("x"), &error));
}

TEST_F(PasswordTest, EachHashHasItsOwnSalt) {
    EXPECT_NE(PasswordHash::hash(QStringLiteral("same")),
              PasswordHash::hash(QStringLiteral("same")));
    EXPECT_EQ(
        PasswordHash::verify(PasswordHash::hash(QStringLiteral("same")), QStringLiteral("same")),
        PasswordHash::Check::Right);
}

class StoredPassword : public PasswordTest {
protected:
    void store(const QVariant &value) {
        ASSERT_TRUE(files.start->exec(QStringLiteral("DELETE FROM \"password\"")));
        // The field's own check keeps texts to 255 characters; a damaged file
        // need not, so the table is made without it.
        ASSERT_TRUE(files.start->exec(QStringLiteral("DROP TABLE \"password\"")));
        // A server table keeps its records' order in a hidden key of its own.
        ASSERT_TRUE(files.start->exec(
            Engine::onServer()
                ? QStringLiteral("CREATE TABLE \"password\" (\"password\" text, \"rowid\" bigint "
                                 "GENERATED ALWAYS AS IDENTITY)")
                : QStringLiteral("CREATE TABLE \"password\" (\"password\")")));
        ASSERT_TRUE(
            files.start->exec(QStringLiteral("INSERT INTO \"password\" VALUES (?)"), {value}));
    }
    QString stored() {
        QSqlQuery query(files.start->connection());
        query.exec(QStringLiteral("SELECT \"password\" FROM \"password\""));
        return query.next() ? query.value(0).toString() : QString();
    }
};

TEST_F(StoredPassword, APasswordKeptInTheClearMatchesExactlyAndIsHashedAtOnce) {
    store(QStringLiteral("Clinic 7"));
    EXPECT_EQ(Password::check(*files.start, QStringLiteral("clinic 7")), Password::Check::Wrong);
    EXPECT_EQ(stored(), QStringLiteral("Clinic 7")); // a wrong try changes nothing
    EXPECT_EQ(Password::check(*files.start, QStringLiteral("Clinic 7")), Password::Check::Right);
    EXPECT_TRUE(stored().startsWith(QStringLiteral("$argon2id$")));
    EXPECT_EQ(Password::check(*files.start, QStringLiteral("Clinic 7")), Password::Check::Right);
    EXPECT_EQ(Password::check(*files.start, QStringLiteral("Clinic 7 ")), Password::Check::Wrong);
}

struct DamagedCase {
    const char *what;
    QVariant value;
};

class DamagedPassword : public StoredPassword, public ::testing::WithParamInterface<DamagedCase> {};

// Each of these is refused without verifying: the costly ones would take
// minutes and gigabytes if they were verified.
TEST_P(DamagedPassword, IsReportedAsDamagedNotWrong) {
    if (GetParam().value.typeId() == QMetaType::QByteArray)
        SKIP_ON_SERVER("a server's text column cannot hold bytes");
    store(GetParam().value);
    EXPECT_EQ(Password::check(*files.start, QStringLiteral("anything")), Password::Check::Damaged);
    EXPECT_EQ(Password::check(*files.start, QString()), Password::Check::Damaged);
}

const QString Salt = QStringLiteral("$c29tZXNhbHRzb21lc2FsdA$");
const QString Tail = QStringLiteral("aGFzaGhhc2hoYXNoaGFzaGhhc2hoYXNoaGFzaGhhc2g");

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedPassword,
    ::testing::Values(
        DamagedCase{"four gigabytes",
                    QStringLiteral("$argon2id$v=19$m=4194304,t=2,p=1") + Salt + Tail},
        DamagedCase{"a hundred passes",
                    QStringLiteral("$argon2id$v=19$m=65536,t=100,p=1") + Salt + Tail},
        DamagedCase{"many lanes", QStringLiteral("$argon2id$v=19$m=65536,t=2,p=8") + Salt + Tail},
        DamagedCase{"huge digits",
                    QStringLiteral("$argon2id$v=19$m=99999999999999,t=2,p=1") + Salt + Tail},
        DamagedCase{"cut off", QStringLiteral("$argon2id$v=19$m=65536,t=2")},
        DamagedCase{"over-long", QString(300, QLatin1Char('x'))},
        DamagedCase{"control characters", QStringLiteral("abc\x01\x02")},
        DamagedCase{"binary", QByteArray("\x00\xff\xfe", 3)}),
    [](const auto &param) { return std::to_string(param.index); });

} // namespace
