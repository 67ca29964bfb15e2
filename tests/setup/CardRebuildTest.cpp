#include "setup/CardRebuild.h"
#include "FailingFiles.h"
#include "SetupFixture.h"
#include "store/CardFileLock.h"
#include "store/TableBinding.h"

#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace setuptest;
using mirelto::setup::CardRebuild;
using mirelto::setup::FileOperations;
using mirelto::setup::RebuildOptions;
using mirelto::setup::RebuildResult;
using setuptest::FailingFiles;

namespace {

const QDateTime Moment(QDate(2003, 9, 26), QTime(9, 5));
const QString Backup = QStringLiteral("2003-9-26 9 5.old");

QStringList fieldNames(const store::TableDef &def) {
    QStringList names;
    for (const store::FieldDef &f : def.fields)
        names << f.name;
    return names;
}

class CardRebuildTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(data.ok()) << data.errors().toStdString();
        oldCards = data.read(store::CardFile);
        ASSERT_FALSE(oldCards.isEmpty());
    }

    RebuildResult rebuild(const QStringList &names, std::shared_ptr<FileOperations> files = {}) {
        CardRebuild rebuild(data.folder(),
                            RebuildOptions{std::move(files), [] { return Moment; }, {}});
        return rebuild.run(names);
    }

    void expectCardFileUntouched() {
        EXPECT_EQ(data.read(store::CardFile), oldCards);
        EXPECT_TRUE(data.otherFiles().isEmpty()) << data.otherFiles().join(' ').toStdString();
    }

    SetupData data;
    QByteArray oldCards;
};

TEST_F(CardRebuildTest, BacksUpTheOldFileAndMakesTheNewEmptyCardTable) {
    // A card in the old file, so the backup is told apart from a new file.
    {
        auto cards = store::Database::open(data.file(store::CardFile), nullptr);
        ASSERT_TRUE(cards);
        ASSERT_TRUE(cards->exec(
            QStringLiteral("INSERT INTO [儿童建卡数据库] ([编号], [姓名]) VALUES (7, ?)"),
            {QStringLiteral("小明")}));
    }
    oldCards = data.read(store::CardFile);

    const RebuildResult result = rebuild({"A", "B", "C"});
    ASSERT_TRUE(result.done()) << result.message.toStdString();
    EXPECT_EQ(result.backupPath, data.file(Backup));
    EXPECT_EQ(data.read(Backup), oldCards);
    EXPECT_EQ(data.otherFiles(), QStringList{Backup}); // no temporary file left

    auto cards = store::Database::open(data.file(store::CardFile), nullptr);
    ASSERT_TRUE(cards);
    EXPECT_EQ(cards->tables(), QStringList{store::schema::CardTable});
    const auto def = cards->tableDef(store::schema::CardTable);
    ASSERT_TRUE(def);
    EXPECT_EQ(fieldNames(*def), (QStringList{"编号", "父名", "姓名", "住址", "性别", "出生日期",
                                             "A", "接种(1)", "B", "接种(2)", "C", "接种(3)"}));
    EXPECT_EQ(def->fields, store::schema::cardTable({"A", "B", "C"}).fields);
    EXPECT_EQ(cards->count(store::schema::CardTable).value(), 0);
    QSqlQuery index(cards->connection());
    ASSERT_TRUE(
        index.exec(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'index'")));
    ASSERT_TRUE(index.next());
    EXPECT_EQ(index.value(0).toString(), QStringLiteral("编号"));
    EXPECT_TRUE(index.value(1).toString().contains(QStringLiteral("UNIQUE")));
    // Then the search indexes of the card query and the unmarked-dose index of
    // each of the three vaccines, none of them unique.
    QStringList search;
    while (index.next()) {
        search << index.value(0).toString();
        EXPECT_FALSE(index.value(1).toString().contains(QStringLiteral("UNIQUE")));
    }
    EXPECT_EQ(search, (QStringList{"查询_出生日期", "查询_姓名", "查询_父名", "应种_1", "应种_2",
                                   "应种_3"}));
}

TEST_F(CardRebuildTest, ColumnChoiceGetsARecordForEveryNewField) {
    const QStringList names = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
                               "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y"};
    auto adjust = store::Database::open(data.file(store::AdjustFile), nullptr);
    ASSERT_TRUE(adjust);
    adjust->exec(QStringLiteral("UPDATE [DBview] SET [显示] = 0 WHERE rowid = 1"));
    const qint64 before = adjust->count(store::schema::ColumnViewTable).value();
    ASSERT_EQ(before, 6 + 2 * 22);

    ASSERT_TRUE(rebuild(names).done());
    store::TableBinding view(*adjust, store::schema::ColumnViewTable);
    ASSERT_EQ(view.recordCount(), 6 + 2 * names.size());
    EXPECT_FALSE(view.value(1).toBool()); // the clinic's own choice stays
    view.setPosition(static_cast<int>(before));
    EXPECT_EQ(view.text(0), QStringLiteral("W")); // the 23rd vaccine
    EXPECT_TRUE(view.value(1).toBool());
    view.moveLast();
    EXPECT_EQ(view.text(0), QStringLiteral("接种(25)"));
    EXPECT_TRUE(view.value(1).toBool());

    // Fewer vaccines: the records beyond are left alone.
    ASSERT_TRUE(rebuild({"A"}).done());
    EXPECT_EQ(adjust->count(store::schema::ColumnViewTable).value(), 6 + 2 * names.size());
}

TEST_F(CardRebuildTest, TwoRebuildsInOneMinuteKeepBothBackups) {
    ASSERT_TRUE(rebuild({"A"}).done());
    const QByteArray firstNew = data.read(store::CardFile);
    const RebuildResult second = rebuild({"B"});
    ASSERT_TRUE(second.done());
    EXPECT_EQ(data.read(Backup), oldCards);
    EXPECT_EQ(second.backupPath, data.file(QStringLiteral("2003-9-26 9 5 (2).old")));
    EXPECT_EQ(data.read(QStringLiteral("2003-9-26 9 5 (2).old")), firstNew);
}

TEST_F(CardRebuildTest, KeepsTheCardFileNamesLetterCase) {
    ASSERT_TRUE(QFile::rename(data.file(store::CardFile), data.file(QStringLiteral("NEW.MDB"))));
    ASSERT_TRUE(rebuild({"A"}).done());
    EXPECT_TRUE(QFile::exists(data.file(QStringLiteral("NEW.MDB"))));
    EXPECT_FALSE(QFile::exists(data.file(store::CardFile)));
    EXPECT_EQ(data.read(Backup), oldCards);
}

struct BadNames {
    const char *what;
    QStringList names;
    const char *mentioned;
};

class RefusedNames : public CardRebuildTest, public ::testing::WithParamInterface<BadNames> {};

TEST_P(RefusedNames, NothingIsTouchedAndTheRowsAreNamed) {
    const RebuildResult result = rebuild(GetParam().names);
    EXPECT_EQ(result.status, RebuildResult::Status::Refused);
    EXPECT_TRUE(result.message.contains(QString::fromUtf8(GetParam().mentioned)))
        << result.message.toStdString();
    expectCardFileUntouched();
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedNames,
                         ::testing::Values(BadNames{"empty table", {}, "没有任何疫苗"},
                                           BadNames{"repeated", {"A", "B", "A"}, "第3行“A”"},
                                           BadNames{"fixed field", {"A", "姓名"}, "第2行“姓名”"},
                                           BadNames{
                                               "mark field", {"接种(1)", "B"}, "第1行“接种(1)”"},
                                           BadNames{"empty name", {"A", ""}, "第2行"},
                                           BadNames{"refused by the store", {"A.B"}, "第1行“A.B”"},
                                           BadNames{"blank around", {" A"}, "第1行"}),
                         [](const auto &param) { return std::to_string(param.index); });

TEST_F(CardRebuildTest, RefusedWhileMireltoHoldsTheCardFile) {
    store::CardFileLock mirelto(data.folder());
    ASSERT_TRUE(mirelto.lockShared(0));
    const RebuildResult result = rebuild({"A"});
    EXPECT_EQ(result.status, RebuildResult::Status::Refused);
    EXPECT_TRUE(result.message.contains(QStringLiteral("Mirelto 正在运行")));
    expectCardFileUntouched();
}

TEST_F(CardRebuildTest, AMissingCardFileIsRefusedAndNothingIsMade) {
    ASSERT_TRUE(QFile::remove(data.file(store::CardFile)));
    const RebuildResult result = rebuild({"A"});
    EXPECT_EQ(result.status, RebuildResult::Status::Refused);
    EXPECT_FALSE(QFile::exists(data.file(store::CardFile)));
    EXPECT_TRUE(data.otherFiles().isEmpty());
}

TEST_F(CardRebuildTest, ACardFileThatIsAFolderIsRefusedAndSaidSo) {
    ASSERT_TRUE(QFile::remove(data.file(store::CardFile)));
    ASSERT_TRUE(QDir(data.folder()).mkdir(store::CardFile));
    const RebuildResult result = rebuild({"A"});
    EXPECT_EQ(result.status, RebuildResult::Status::Refused);
    EXPECT_TRUE(result.message.contains(QStringLiteral("“New.mdb”是一个文件夹")))
        << result.message.toStdString();
    EXPECT_TRUE(QFileInfo(data.file(store::CardFile)).isDir());
    EXPECT_TRUE(data.otherFiles().isEmpty());
}

class InjectedFailure : public CardRebuildTest,
                        public ::testing::WithParamInterface<FailingFiles::Step> {};

TEST_P(InjectedFailure, LeavesTheCardFileAsItWasAndNoTemporaryFile) {
    const RebuildResult result = rebuild({"A", "B"}, std::make_shared<FailingFiles>(GetParam()));
    EXPECT_EQ(result.status, RebuildResult::Status::Failed);
    EXPECT_TRUE(result.message.contains(QStringLiteral("没有改变")))
        << result.message.toStdString();
    EXPECT_EQ(data.read(store::CardFile), oldCards);
    if (GetParam() == FailingFiles::Replace) {
        // The backup was a true copy: it stays.
        EXPECT_EQ(data.otherFiles(), QStringList{Backup});
        EXPECT_EQ(data.read(Backup), oldCards);
    } else {
        EXPECT_TRUE(data.otherFiles().isEmpty()) << data.otherFiles().join(' ').toStdString();
    }
    // The lock is given back: a later rebuild works.
    EXPECT_TRUE(rebuild({"A", "B"}).done());
}

INSTANTIATE_TEST_SUITE_P(Steps, InjectedFailure,
                         ::testing::Values(FailingFiles::Create, FailingFiles::Copy,
                                           FailingFiles::Compare, FailingFiles::NameBackup,
                                           FailingFiles::Replace));

} // namespace
