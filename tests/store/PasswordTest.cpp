#include "store/Password.h"
#include "TempFolder.h"
#include "store/DataFiles.h"
#include "store/DataFolder.h"
#include "store/Schema.h"

#include <QFile>
#include <QSqlQuery>

#include <gtest/gtest.h>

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
    EXPECT_NE(Password::hash(QStringLiteral("same")), Password::hash(QStringLiteral("same")));
    EXPECT_TRUE(Password::verify(Password::hash(QStringLiteral("same")), QStringLiteral("same")));
}

} // namespace
