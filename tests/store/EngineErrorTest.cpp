// Troubles of the file or the disk reach the operator in Chinese, naming the
// file; the engine's English stays in the log.
#include "store/Database.h"

#include "TempFolder.h"

#include <QDir>

#include "ServerTests.h"

#include <gtest/gtest.h>

using namespace mirelto::store;

namespace {

struct EngineCase {
    const char *engine;
    const char *said;
};

class EngineWords : public ::testing::TestWithParam<EngineCase> {};

TEST_P(EngineWords, AreSaidInChineseWithTheFileName) {
    const QString said =
        describeSqlError(QString::fromUtf8(GetParam().engine), nullptr, QStringLiteral("New.mdb"));
    EXPECT_TRUE(said.contains(QString::fromUtf8(GetParam().said))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("“New.mdb”"))) << said.toStdString();
    for (const char *english : {"database", "disk", "error", "file"})
        EXPECT_FALSE(said.contains(QLatin1String(english))) << said.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EngineWords,
    ::testing::Values(EngineCase{"database disk image is malformed Unable to fetch row", "已损坏"},
                      EngineCase{"file is not a database Unable to execute statement", "已损坏"},
                      EngineCase{"database or disk is full Unable to fetch row", "磁盘空间不足"},
                      EngineCase{"attempt to write a readonly database", "只读"},
                      EngineCase{"unable to open database file Error opening database", "无法打开"},
                      EngineCase{"disk I/O error", "磁盘出错"},
                      EngineCase{"database is locked", "正被另一个程序使用"},
                      EngineCase{"something the engine never said before", "操作失败"},
                      // libpq's words for a connection lost midway, with no SQLSTATE
                      EngineCase{"could not receive data from server: Connection reset by peer",
                                 "连接断开"},
                      EngineCase{"could not send data to server: Broken pipe", "连接断开"},
                      EngineCase{"SSL SYSCALL error: EOF detected", "连接断开"},
                      EngineCase{"FATAL:  the database system is shutting down", "连接断开"},
                      EngineCase{"connection to server on socket \"/tmp/.s.PGSQL.5432\" "
                                 "failed: Connection refused",
                                 "连接断开"}),
    [](const auto &param) { return std::to_string(param.index); });

TEST(EngineWordsOnRealFiles, AFolderOrADamagedFileIsNamedForWhatItIs) {
    SKIP_ON_SERVER("folders and damaged files");
    TempFolder folder;
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("New.mdb")));
    QString error;
    EXPECT_FALSE(Database::open(folder.file(QStringLiteral("New.mdb")), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("“New.mdb”是一个文件夹"))) << error.toStdString();

    // An SQLite header followed by rubbish.
    folder.write(QStringLiteral("Adjust.mdb"),
                 QByteArray("SQLite format 3\0", 16) + QByteArray(4096, '\x7f'));
    error.clear();
    EXPECT_FALSE(Database::open(folder.file(QStringLiteral("Adjust.mdb")), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("数据文件“Adjust.mdb”已损坏")))
        << error.toStdString();
}

} // namespace
