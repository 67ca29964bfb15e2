#include "setup/BackupName.h"
#include "ServerTests.h"
#include "TempFolder.h"
#include "store/Database.h"

#include <gtest/gtest.h>

using mirelto::setup::BackupName;

namespace {

QDateTime at(int y, int mo, int d, int h, int mi) {
    return {QDate(y, mo, d), QTime(h, mi, 30)};
}

struct NameCase {
    QDateTime moment;
    const char *name;
};

class BackupNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(BackupNames, DateHourAndMinuteWithoutLeadingZeros) {
    EXPECT_EQ(BackupName::forMoment(GetParam().moment).toStdString(), GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Moments, BackupNames,
                         ::testing::Values(NameCase{at(2003, 9, 26, 9, 5), "2003-9-26 9 5.old"},
                                           NameCase{at(2024, 1, 1, 0, 0), "2024-1-1 0 0.old"},
                                           NameCase{at(2024, 12, 31, 23, 59),
                                                    "2024-12-31 23 59.old"}));

TEST(BackupName, CharactersThatCannotStandInAFileNameBecomeDashes) {
    EXPECT_EQ(BackupName::safeFileName(QStringLiteral("2003/9/26 9:5")),
              QStringLiteral("2003-9-26 9-5"));
    EXPECT_EQ(BackupName::safeFileName(QStringLiteral("a\\b*c?d\"e<f>g|h")),
              QStringLiteral("a-b-c-d-e-f-g-h"));
}

TEST(BackupName, ATakenNameGetsASuffixAndNothingIsOverwritten) {
    TempFolder folder;
    const QDateTime moment = at(2003, 9, 26, 9, 5);
    EXPECT_EQ(BackupName::unusedIn(folder.path(), moment), QStringLiteral("2003-9-26 9 5.old"));
    folder.write(QStringLiteral("2003-9-26 9 5.old"), "first");
    EXPECT_EQ(BackupName::unusedIn(folder.path(), moment), QStringLiteral("2003-9-26 9 5 (2).old"));
    folder.write(QStringLiteral("2003-9-26 9 5 (2).old"), "second");
    EXPECT_EQ(BackupName::unusedIn(folder.path(), moment), QStringLiteral("2003-9-26 9 5 (3).old"));
    EXPECT_EQ(folder.read(QStringLiteral("2003-9-26 9 5.old")), QByteArray("first"));
}

TEST(BackupName, OnTheServerASchemaTakesTheNameAsAFileDoes) {
    if (!mirelto::store::Engine::onServer())
        GTEST_SKIP() << "backups kept as schemas";
    TempFolder folder;
    const QDateTime moment = at(2003, 9, 26, 9, 5);
    ASSERT_TRUE(mirelto::store::Database::create(folder.file(QStringLiteral("2003-9-26 9 5.old")),
                                                 nullptr));
    EXPECT_EQ(BackupName::unusedIn(folder.path(), moment), QStringLiteral("2003-9-26 9 5 (2).old"));
    folder.write(QStringLiteral("2003-9-26 9 5 (2).old"), "a file");
    EXPECT_EQ(BackupName::unusedIn(folder.path(), moment), QStringLiteral("2003-9-26 9 5 (3).old"));
}

} // namespace
