/*
 * Tests the backup naming helpers in BackupName. forMoment builds a name from a moment's date,
 * hour and minute, with no leading zeros, ending in ".old". safeFileName turns characters that
 * cannot stand in a file name into dashes. unusedIn returns the first free name in a folder,
 * adding " (2)", " (3)" and so on while names are taken, and entryAt says whether anything stands
 * at a path. The tests fill a TempFolder with files, folders, links or a server store to take
 * names.
 */
#include "setup/BackupName.h"
#include "ServerTests.h"
#include "TempFolder.h"
#include "store/Database.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using mirelto::setup::BackupName;

namespace {

// Seconds are fixed at 30, so the expected names prove seconds are dropped: at(2003, 9, 26, 9, 5)
// gives "2003-9-26 9 5.old".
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
    // Suffixes start at 2 because the plain name counts as the first.
    EXPECT_EQ(BackupName::unusedIn(folder.path(), moment), QStringLiteral("2003-9-26 9 5 (2).old"));
    folder.write(QStringLiteral("2003-9-26 9 5 (2).old"), "second");
    EXPECT_EQ(BackupName::unusedIn(folder.path(), moment), QStringLiteral("2003-9-26 9 5 (3).old"));
    // The first file still holds "first", so unusedIn only picks a name and never writes or moves
    // what is there.
    EXPECT_EQ(folder.read(QStringLiteral("2003-9-26 9 5.old")), QByteArray("first"));
}

// Whatever stands at the name takes it: the rebuild could not give the
// backup that name, so it must not choose it.
enum class Entry { File, Folder, Link, DanglingLink };

class TakenBy : public ::testing::TestWithParam<Entry> {};

TEST_P(TakenBy, AnyEntryAtTheNameGivesTheNextOne) {
    TempFolder folder;
    const QString plain = QStringLiteral("2003-9-26 9 5.old");
    const QString path = folder.file(plain);
    switch (GetParam()) {
    case Entry::File:
        folder.write(plain, "first");
        break;
    case Entry::Folder:
        ASSERT_TRUE(QDir(folder.path()).mkdir(plain));
        break;
    case Entry::Link:
        folder.write(QStringLiteral("target"), "x");
        ASSERT_TRUE(QFile::link(folder.file(QStringLiteral("target")), path));
        break;
    case Entry::DanglingLink:
        // The link's target is never created, yet entryAt must still report an entry, so a
        // dangling link takes the name too.
        ASSERT_TRUE(QFile::link(folder.file(QStringLiteral("nowhere")), path));
        break;
    }
    EXPECT_TRUE(BackupName::entryAt(path));
    EXPECT_EQ(BackupName::unusedIn(folder.path(), at(2003, 9, 26, 9, 5)),
              QStringLiteral("2003-9-26 9 5 (2).old"));
}

INSTANTIATE_TEST_SUITE_P(Entries, TakenBy,
                         ::testing::Values(Entry::File, Entry::Folder, Entry::Link,
                                           Entry::DanglingLink));

TEST(BackupName, OnTheServerASchemaTakesTheNameAsAFileDoes) {
    if (!mirelto::store::Engine::onServer())
        GTEST_SKIP() << "backups kept as schemas";
    TempFolder folder;
    const QDateTime moment = at(2003, 9, 26, 9, 5);
    // The store created at the plain name takes it; the file written next at the "(2)" name pushes
    // the result to "(3)", so both kinds of entry are checked.
    ASSERT_TRUE(mirelto::store::Database::create(folder.file(QStringLiteral("2003-9-26 9 5.old")),
                                                 nullptr));
    EXPECT_EQ(BackupName::unusedIn(folder.path(), moment), QStringLiteral("2003-9-26 9 5 (2).old"));
    folder.write(QStringLiteral("2003-9-26 9 5 (2).old"), "a file");
    EXPECT_EQ(BackupName::unusedIn(folder.path(), moment), QStringLiteral("2003-9-26 9 5 (3).old"));
}

} // namespace
