// Who may read the cards: a private data folder and every file the programs
// make in it belong to the account alone; a set-group-ID folder shares them
// with its group, whose name they keep.
#include "store/FolderPrivacy.h"
#include "TempFolder.h"
#include "doses/CsvText.h"
#include "setup/CardRebuild.h"
#include "store/CardFileLock.h"
#include "store/DataFiles.h"
#include "store/DataFolder.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace mirelto;
using store::FolderPrivacy;

namespace {

struct stat statOf(const QString &path) {
    struct stat info = {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info;
}

// A group the folder can be given that is not the account's own, so that
// keeping the folder's group is seen; the account's own where there is none.
gid_t otherGroup() {
    if (::geteuid() == 0) {
        if (const struct group *nogroup = ::getgrnam("nogroup"))
            return nogroup->gr_gid;
    }
    gid_t groups[64];
    const int count = ::getgroups(64, groups);
    for (int i = 0; i < count; ++i) {
        if (groups[i] != ::getegid())
            return groups[i];
    }
    return ::getegid();
}

class FolderPrivacyTest : public ::testing::TestWithParam<bool> {
protected:
    // As a desktop session starts programs: files readable by everyone.
    void SetUp() override {
        m_mask = ::umask(022);
        m_environment = qgetenv("MIRELTO_DATA_DIR");
    }
    void TearDown() override {
        ::umask(m_mask);
        qputenv("MIRELTO_DATA_DIR", m_environment);
    }

    mode_t m_mask = 022;
    QByteArray m_environment;
};

TEST_P(FolderPrivacyTest, EveryFileTheProgramsMakeGetsTheModeOfTheFolder) {
    const bool shared = GetParam();
    TempFolder root;
    const QString folder = root.file(QStringLiteral("data"));
    ASSERT_TRUE(QDir().mkpath(folder));
    gid_t group = ::getegid();
    if (shared) {
        group = otherGroup();
        ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), static_cast<uid_t>(-1), group), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 02770), 0);
    }
    // Files an earlier version left: readable by every account.
    QStringList errors;
    ASSERT_TRUE(store::DataFileSetup::createMissing(folder, &errors))
        << errors.join(' ').toStdString();
    ASSERT_EQ(statOf(QDir(folder).filePath(store::StartFile)).st_mode & 0777, 0644u);

    // The programs' start.
    qputenv("MIRELTO_DATA_DIR", QFile::encodeName(folder));
    QString error;
    QString notice;
    ASSERT_EQ(store::DataFolder::prepared(&error, &notice), folder) << error.toStdString();

    // Then files made afresh: the lock, a rebuild with its backup, an export.
    QFile::remove(store::CardFileLock::lockFileFor(folder));
    setup::CardRebuild rebuild(folder);
    const setup::RebuildResult result = rebuild.run(store::DataFileSetup::defaultVaccineNames());
    ASSERT_TRUE(result.done()) << result.message.toStdString();
    ASSERT_TRUE(QFile::exists(result.backupPath));
    ASSERT_TRUE(doses::csv::writeFile(QDir(folder).filePath(QStringLiteral("应种名单.csv")),
                                      {QStringLiteral("姓名")}, {{QStringLiteral("小明")}},
                                      &error));
    store::CardFileLock lock(folder);
    ASSERT_TRUE(lock.lockShared(1000, &error)) << error.toStdString();

    const struct stat folderInfo = statOf(folder);
    EXPECT_EQ(folderInfo.st_mode & 07777, shared ? 02770u : 0700u);
    const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    EXPECT_GE(files.size(), 6) << files.join(' ').toStdString();
    for (const QString &name : files) {
        const struct stat info = statOf(QDir(folder).filePath(name));
        EXPECT_EQ(info.st_mode & 07777, shared ? 0660u : 0600u) << name.toStdString();
        EXPECT_EQ(info.st_gid, group) << name.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Folders, FolderPrivacyTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &row) {
                             return std::string(row.param ? "SetGroupIdFolder" : "PrivateFolder");
                         });

TEST(FolderPrivacy, OnlyTheProgramsFilesAreDataFiles) {
    for (const char *name : {"Start.sjk", "NEW.MDB", "New.mdb-journal", "Adjust.mdb-wal",
                             "New.mdb.lock", "2003-9-26 9 5.old"})
        EXPECT_TRUE(FolderPrivacy::isDataFileName(QString::fromUtf8(name))) << name;
    for (const char *name : {"Mirelto", "help.html", "New.mdb.bak", "notes.txt"})
        EXPECT_FALSE(FolderPrivacy::isDataFileName(QString::fromUtf8(name))) << name;
}

} // namespace
