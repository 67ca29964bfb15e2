/*
 * Exercises CardRebuild, which replaces the card file with an empty card table built from a list
 * of vaccine names. Before replacing it, the rebuild backs up the old file under a name taken from
 * an injected clock, and with KeepCards::Yes it carries the old cards across, following renames.
 * The fixture records the file's state in SetUp, and rebuild() runs a CardRebuild with optional
 * injected FileOperations to make single steps fail. Tests cover refused input and held locks,
 * failures that must leave everything unchanged, byte-for-byte equality with a reference copy, and
 * the server engine's variant, where the backup lives in a dated schema and is also exported as an
 * SQLite file.
 */
#include "setup/CardRebuild.h"
#include "FailingFiles.h"
#include "ServerTests.h"
#include "SetupFixture.h"
#include "setup/BackupExport.h"
#include "store/CardFile.h"
#include "store/CardFileLock.h"
#include "store/TableBinding.h"

#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace setuptest;
using mirelto::setup::CardRebuild;
using mirelto::setup::FileOperations;
using mirelto::setup::RebuildOptions;
using mirelto::setup::RebuildResult;
using setuptest::FailingFiles;

namespace {

// The clock every rebuild here is given, so backup names are known in advance; Backup is the name
// a rebuild at Moment should take, and a second one in the same minute gets " (2)" before the
// extension.
const QDateTime Moment(QDate(2003, 9, 26), QTime(9, 5));
const QString Backup = QStringLiteral("2003-9-26 9 5.old");

// Collects the field names of a table definition in their order, for comparing a schema against an
// expected list.
QStringList fieldNames(const store::TableDef &def) {
    QStringList names;
    for (const store::FieldDef &f : def.fields)
        names << f.name;
    return names;
}

class CardRebuildTest : public ::testing::Test {
protected:
    // The raw bytes are read only on the file engine, since server data has no file to compare;
    // cardState gives the engine-neutral picture that expectCardFileUntouched compares against.
    void SetUp() override {
        ASSERT_TRUE(data.ok()) << data.errors().toStdString();
        if (!store::Engine::onServer()) {
            oldCards = data.read(store::CardFile);
            ASSERT_FALSE(oldCards.isEmpty());
        }
        before = cardState(data);
    }

    // Builds a fresh CardRebuild per call with the fixed clock; tests pass FailingFiles or
    // FullDisk as files to make one file step fail.
    RebuildResult rebuild(const QStringList &names, std::shared_ptr<FileOperations> files = {},
                          CardRebuild::KeepCards keep = CardRebuild::KeepCards::No) {
        CardRebuild rebuild(data.folder(),
                            RebuildOptions{std::move(files), [] { return Moment; }, {}});
        return rebuild.run(names, keep);
    }

    // The card state must match before, and no file other than those in place at the start may
    // exist in the folder, which also rules out a leftover temporary file or backup.
    void expectCardFileUntouched() {
        EXPECT_EQ(cardState(data), before);
        EXPECT_TRUE(data.otherFiles().isEmpty()) << data.otherFiles().join(' ').toStdString();
    }

    SetupData data;
    // The card file's bytes from SetUp or as a test rewrote them; left empty on the server engine.
    QByteArray oldCards;
    QStringList before; // cardState() as the test began, or as a test set it up
};

TEST_F(CardRebuildTest, BacksUpTheOldFileAndMakesTheNewEmptyCardTable) {
    SKIP_ON_SERVER("the card file's bytes; the server's own test follows");
    // A card in the old file, so the backup is told apart from a new file.
    {
        // The block ends this handle before the bytes are read into oldCards and before the
        // rebuild takes its lock.
        auto cards = store::Database::open(data.file(store::CardFile), nullptr);
        ASSERT_TRUE(cards);
        ASSERT_TRUE(cards->exec(
            QStringLiteral("INSERT INTO \"儿童建卡数据库\" (\"编号\", \"姓名\") VALUES (7, ?)"),
            {QStringLiteral("小明")}));
    }
    oldCards = data.read(store::CardFile);

    // KeepCards defaults to No, so the new card table must be empty even though the old file holds
    // card 7.
    const RebuildResult result = rebuild({"A", "B", "C"});
    ASSERT_TRUE(result.done()) << result.message.toStdString();
    EXPECT_EQ(result.backupPath, data.file(Backup));
    EXPECT_EQ(data.read(Backup), oldCards);
    EXPECT_EQ(data.otherFiles(), QStringList{Backup}); // no temporary file left

    auto cards = store::Database::open(data.file(store::CardFile), nullptr);
    ASSERT_TRUE(cards);
    EXPECT_EQ(cards->tables(),
              (QStringList{store::schema::CardTable, store::schema::DoseTable}));
    const auto def = cards->tableDef(store::schema::CardTable);
    ASSERT_TRUE(def);
    // The six fixed fields come first, then each vaccine name is followed by its own mark field,
    // numbered from 1 in the order of the names.
    EXPECT_EQ(fieldNames(*def), (QStringList{"编号", "父名", "姓名", "住址", "性别", "出生日期",
                                             "A", "接种(1)", "B", "接种(2)", "C", "接种(3)"}));
    EXPECT_EQ(def->fields, store::schema::cardTable({"A", "B", "C"}).fields);
    EXPECT_EQ(cards->count(store::schema::CardTable).value(), 0);
    QSqlQuery index(cards->connection());
    ASSERT_TRUE(
        index.exec(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'index'")));
    // The first index returned must be the unique one on the card number; the rest are read after
    // it.
    ASSERT_TRUE(index.next());
    EXPECT_EQ(index.value(0).toString(), QStringLiteral("编号"));
    EXPECT_TRUE(index.value(1).toString().contains(QStringLiteral("UNIQUE")));
    // Then the search indexes of the card query, none of them unique (the due
    // list needs no index of its own), and those of the dose records.
    QStringList search;
    // Every remaining index is a search index and none may be unique.
    while (index.next()) {
        search << index.value(0).toString();
        EXPECT_FALSE(index.value(1).toString().contains(QStringLiteral("UNIQUE")));
    }
    EXPECT_EQ(search, (QStringList{"查询_出生日期", "查询_姓名", "查询_父名", "接种记录_追溯码",
                                   "接种记录_接种日期", "接种记录_编号"}));
}

TEST_F(CardRebuildTest, ColumnChoiceGetsARecordForEveryNewField) {
    const QStringList names = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
                               "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y"};
    auto adjust = store::Database::open(data.file(store::AdjustFile), nullptr);
    ASSERT_TRUE(adjust);
    // Turning off the first record's display flag stands for a choice the clinic made, which the
    // rebuild must keep.
    ASSERT_TRUE(adjust->exec(QStringLiteral("UPDATE \"DBview\" SET \"显示\" = 0 WHERE rowid = 1")));
    const qint64 present = adjust->count(store::schema::ColumnViewTable).value();
    // 50 records: 6 for the fixed fields plus a name and a mark record for each of 22 vaccines.
    ASSERT_EQ(present, 6 + 2 * 22);

    ASSERT_TRUE(rebuild(names).done());
    store::TableBinding view(*adjust, store::schema::ColumnViewTable);
    // With 25 names the table grows to 6 + 2 × 25 = 56 records.
    ASSERT_EQ(view.recordCount(), 6 + 2 * names.size());
    EXPECT_FALSE(view.value(1).toBool()); // the clinic's own choice stays
    // Position 50 is the first record past the 50 already there, so it holds the 23rd name, W, and
    // is shown by default.
    view.setPosition(static_cast<int>(present));
    EXPECT_EQ(view.text(0), QStringLiteral("W")); // the 23rd vaccine
    EXPECT_TRUE(view.value(1).toBool());
    view.moveLast();
    EXPECT_EQ(view.text(0), QStringLiteral("接种(25)"));
    EXPECT_TRUE(view.value(1).toBool());

    // Fewer vaccines: the records beyond are left alone.
    ASSERT_TRUE(rebuild({"A"}).done());
    // Still 56 after a rebuild with one name: surplus records are never deleted.
    EXPECT_EQ(adjust->count(store::schema::ColumnViewTable).value(), 6 + 2 * names.size());
}

TEST_F(CardRebuildTest, TwoRebuildsInOneMinuteKeepBothBackups) {
    SKIP_ON_SERVER("the card file's bytes; the server's own test follows");
    // The first rebuild backs up the original file and leaves a new file, which the second rebuild
    // then backs up under " (2)" without touching the first backup.
    ASSERT_TRUE(rebuild({"A"}).done());
    const QByteArray firstNew = data.read(store::CardFile);
    const RebuildResult second = rebuild({"B"});
    ASSERT_TRUE(second.done());
    EXPECT_EQ(data.read(Backup), oldCards);
    EXPECT_EQ(second.backupPath, data.file(QStringLiteral("2003-9-26 9 5 (2).old")));
    EXPECT_EQ(data.read(QStringLiteral("2003-9-26 9 5 (2).old")), firstNew);
}

TEST_F(CardRebuildTest, KeepsTheCardFileNamesLetterCase) {
    SKIP_ON_SERVER("the letter case of a file name");
    // Only a case-sensitive file system tells NEW.MDB apart from the name in store::CardFile, so
    // the rebuild has to find the file by name regardless of case and write back under the
    // spelling it found.
    ASSERT_TRUE(QFile::rename(data.file(store::CardFile), data.file(QStringLiteral("NEW.MDB"))));
    ASSERT_TRUE(rebuild({"A"}).done());
    EXPECT_TRUE(QFile::exists(data.file(QStringLiteral("NEW.MDB"))));
    EXPECT_FALSE(QFile::exists(data.file(store::CardFile)));
    EXPECT_EQ(data.read(Backup), oldCards);
}

// One refused name list: what labels the case for a reader, names is passed to the rebuild, and
// mentioned is a fragment the refusal message must contain.
struct BadNames {
    const char *what;
    QStringList names;
    const char *mentioned;
};

class RefusedNames : public CardRebuildTest, public ::testing::WithParamInterface<BadNames> {};

TEST_P(RefusedNames, NothingIsTouchedAndTheRowsAreNamed) {
    // Each refused list must stop the rebuild before it touches anything, and the message must
    // point to the offending row.
    const RebuildResult result = rebuild(GetParam().names);
    EXPECT_EQ(result.status, RebuildResult::Status::Refused);
    EXPECT_TRUE(result.message.contains(QString::fromUtf8(GetParam().mentioned)))
        << result.message.toStdString();
    expectCardFileUntouched();
}

// Rows are counted from 1, so the repeated A is reported at row 3, the second occurrence; test
// names come from the parameter index, not from what.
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
    // A shared lock stands in for a running program holding the card folder.
    store::CardFileLock mirelto(data.folder());
    ASSERT_TRUE(mirelto.lockShared(0));
    const RebuildResult result = rebuild({"A"});
    EXPECT_EQ(result.status, RebuildResult::Status::Refused);
    EXPECT_TRUE(result.message.contains(QStringLiteral("Mirelto 正在运行")));
    expectCardFileUntouched();
    // Once that Mirelto has ended, the rebuild goes ahead.
    mirelto.unlock();
    EXPECT_TRUE(rebuild({"A"}).done());
}

TEST_F(CardRebuildTest, AMissingCardFileIsRefusedAndNothingIsMade) {
    // before is taken again after the removal, so "untouched" here means the file is still missing
    // and nothing new was created.
    ASSERT_TRUE(store::Database::remove(data.file(store::CardFile)));
    before = cardState(data);
    const RebuildResult result = rebuild({"A"});
    EXPECT_EQ(result.status, RebuildResult::Status::Refused);
    EXPECT_TRUE(result.message.contains(QStringLiteral("找不到原有的数据库“New.mdb”")))
        << result.message.toStdString();
    EXPECT_FALSE(store::Database::exists(data.file(store::CardFile)));
    expectCardFileUntouched();
}

TEST_F(CardRebuildTest, ACardFileThatIsAFolderIsRefusedAndSaidSo) {
    SKIP_ON_SERVER("a folder in the card file's place");
    ASSERT_TRUE(QFile::remove(data.file(store::CardFile)));
    // A folder with the card file's name: the rebuild must refuse it, name it as a folder, and
    // leave it in place.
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
    SKIP_ON_SERVER("the file steps of the rebuild; the server's failures are tested below");
    // The list has two names, so the failure hits a rebuild with more than one vaccine; the
    // message must say nothing was changed.
    const RebuildResult result = rebuild({"A", "B"}, std::make_shared<FailingFiles>(GetParam()));
    EXPECT_EQ(result.status, RebuildResult::Status::Failed);
    EXPECT_TRUE(result.message.contains(QStringLiteral("没有改变")))
        << result.message.toStdString();
    EXPECT_EQ(data.read(store::CardFile), oldCards);
    // Replace fails only after the backup copy was made and compared, so that backup is kept; a
    // failure at any earlier step must leave no extra file.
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

TEST_F(CardRebuildTest, ALinkPointingNowhereTakesTheBackupName) {
    // A dangling link at the backup name: the name counts as taken even though nothing is behind
    // it, so the backup goes to " (2)" and the link stays.
    ASSERT_TRUE(QFile::link(data.file(QStringLiteral("gone")), data.file(Backup)));
    const RebuildResult result = rebuild({"A"});
    ASSERT_TRUE(result.done()) << result.message.toStdString();
    const QString second = QStringLiteral("2003-9-26 9 5 (2).old");
    EXPECT_EQ(result.backupPath, data.file(second));
    EXPECT_TRUE(QFileInfo(data.file(Backup)).isSymLink());
    // On the server the backup file is an export, so its bytes are not compared with oldCards.
    if (!store::Engine::onServer()) {
        EXPECT_EQ(data.read(second), oldCards);
    }
}

// A disk that fills while the backup is written.
class FullDisk : public FileOperations {
public:
    // Creates the target empty, as if the copy had started, then sends the bytes to /dev/full,
    // where every write fails with "no space left"; a failed open of /dev/full returns false with
    // error left unset.
    bool copyToNew(QFile &from, const QString &to, QString *error) override {
        QFile(to).open(QIODevice::WriteOnly); // as far as the copy came
        QFile full(QStringLiteral("/dev/full"));
        if (!full.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        return from.seek(0) && copyBytes(from, full, error);
    }
};

TEST_F(CardRebuildTest, AFullDiskDuringTheBackupIsNamedAsTheReason) {
    SKIP_ON_SERVER("the backup copy of the card file");
    const RebuildResult result = rebuild({"A"}, std::make_shared<FullDisk>());
    EXPECT_EQ(result.status, RebuildResult::Status::Failed);
    // The message must give the backup's name and the full disk as the reason, and the empty
    // partial backup must be gone afterwards.
    EXPECT_TRUE(result.message.contains(QStringLiteral("无法把原有数据库复制为备份文件“%1”：磁盘空间不足")
                                            .arg(Backup)))
        << result.message.toStdString();
    EXPECT_EQ(data.read(store::CardFile), oldCards);
    EXPECT_TRUE(data.otherFiles().isEmpty()) << data.otherFiles().join(' ').toStdString();
}

// The cards carried the way the rebuild used to, one by one through bound
// values into a new card file with its indexes: what the one-statement copy
// must give byte for byte.
void carryOneByOne(const QString &oldPath, const QString &newPath, const QStringList &names,
                   const mirelto::setup::CarryPlan &plan) {
    // plan.from and plan.to are parallel lists: the i-th old field is copied into the i-th new
    // field, so plan.to must be at least as long as plan.from.
    QString error;
    ASSERT_TRUE(store::createCardFile(newPath, names, &error)) << error.toStdString();
    auto from = store::Database::open(oldPath, &error);
    auto to = store::Database::open(newPath, &error);
    ASSERT_TRUE(from && to);
    QStringList source;
    QStringList target;
    QStringList marks;
    for (qsizetype i = 0; i < plan.from.size(); ++i) {
        source << store::quoted(plan.from.at(i));
        target << store::quoted(plan.to.at(i));
        marks << QStringLiteral("?");
    }
    // Rows are read in rowid order and inserted in one transaction, so the new row ids come out in
    // the same order as the old rows, without the gaps.
    QSqlQuery read(from->connection());
    ASSERT_TRUE(read.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid")
                              .arg(source.join(", "), store::quoted(store::schema::CardTable))));
    ASSERT_TRUE(to->transaction());
    QSqlQuery write(to->connection());
    ASSERT_TRUE(write.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                  .arg(store::quoted(store::schema::CardTable), target.join(", "),
                                       marks.join(", "))));
    while (read.next()) {
        for (int c = 0; c < source.size(); ++c)
            write.bindValue(c, read.value(c));
        ASSERT_TRUE(write.exec()) << write.lastError().text().toStdString();
    }
    // finish() releases the prepared statement before commit.
    write.finish();
    ASSERT_TRUE(to->commit());
}

// Every record of a card file's card table with its row id, each value as
// SQLite quotes it (type and bytes), and the file's tables and indexes.
QStringList fileContent(const QString &path) {
    // Returns an empty list when the file cannot be opened, after recording a test failure.
    auto db = store::Database::open(path, nullptr);
    EXPECT_TRUE(db);
    if (!db)
        return {};
    const auto def = db->tableDef(store::schema::CardTable);
    QStringList quotedFields;
    for (const store::FieldDef &field : def->fields)
        quotedFields << QStringLiteral("quote(%1)").arg(store::quoted(field.name));
    QStringList lines;
    QSqlQuery query(db->connection());
    EXPECT_TRUE(query.exec(QStringLiteral("SELECT rowid, %1 FROM %2 ORDER BY rowid")
                               .arg(quotedFields.join(", "),
                                    store::quoted(store::schema::CardTable))));
    // Column 0 is the rowid, hence c runs up to and including the field count; for three vaccines
    // that is 1 + 12 = 13 columns.
    while (query.next()) {
        QStringList values;
        for (int c = 0; c <= quotedFields.size(); ++c)
            values << query.value(c).toString();
        lines << values.join('|');
    }
    // Sorting by name makes the schema lines independent of creation order.
    EXPECT_TRUE(query.exec(
        QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY name")));
    while (query.next())
        lines << QStringLiteral("%1 %2 on %3: %4")
                     .arg(query.value(0).toString(), query.value(1).toString(),
                          query.value(2).toString(), query.value(3).toString());
    return lines;
}

TEST_F(CardRebuildTest, KeptCardsAreByteForByteWhatTheOneByOneCopyGave) {
    SKIP_ON_SERVER("the card file's copy");
    const QString cardPath = data.file(store::CardFile);
    ASSERT_TRUE(QFile::remove(cardPath));
    QString error;
    // A fresh card file with three vaccines replaces the fixture's, so every field of the insert
    // below exists.
    ASSERT_TRUE(store::createCardFile(cardPath, {"A", "B", "C"}, &error)) << error.toStdString();
    {
        auto cards = store::Database::open(cardPath, nullptr);
        ASSERT_TRUE(cards);
        ASSERT_TRUE(cards->transaction());
        const QString insert = QStringLiteral(
            "INSERT INTO \"儿童建卡数据库\" (\"编号\", \"父名\", \"姓名\", \"住址\", \"性别\", "
            "\"出生日期\", \"A\", \"接种(1)\", \"B\", \"接种(2)\", \"C\", \"接种(3)\") "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        // A typed null text value; maybe(every, value) gives it when n is a multiple of every, so
        // n = 0 leaves every such field null, and n = 5 has no father's name.
        const QVariant none(QMetaType::fromType<QString>());
        for (int n = 0; n < 300; ++n) {
            // Numbers not in order, empty texts, missing fields and marks.
            const QDate born = QDate(2004, 1, 1).addDays(n * 7);
            auto maybe = [&](int every, const QVariant &value) { return n % every ? value : none; };
            ASSERT_TRUE(cards->exec(
                insert, {(n * 7919) % 100003, maybe(5, QStringLiteral("父%1").arg(n)),
                         n % 11 ? QStringLiteral("童%1").arg(n) : QStringLiteral(""),
                         maybe(3, QStringLiteral("东街%1号").arg(n)),
                         maybe(4, n % 2 ? QStringLiteral("男") : QStringLiteral("女")),
                         maybe(13, born.toString(Qt::ISODate)),
                         maybe(6, born.toString(Qt::ISODate)),
                         maybe(2, QStringLiteral("已种")),
                         maybe(7, born.addMonths(1).toString(Qt::ISODate)), maybe(3, QStringLiteral("补")),
                         maybe(9, born.addYears(1).toString(Qt::ISODate)), none}))
                << cards->errorText().toStdString();
        }
        // Gaps in the row ids, as deleted cards leave them.
        ASSERT_TRUE(cards->exec(QStringLiteral(
            "DELETE FROM \"儿童建卡数据库\" WHERE rowid % 17 = 0 OR rowid BETWEEN 40 AND 60")));
        ASSERT_TRUE(cards->commit());
    }
    oldCards = data.read(store::CardFile);

    // C moves to the front, A stays, B is renamed, D is new.
    const QStringList names = {"C", "A", "B2", "D"};
    // Maps each new name to the old name it replaces: B2 takes B's dates and marks.
    const mirelto::setup::VaccineRenames renamed{{"B2", "B"}};
    std::optional<store::TableDef> oldDef;
    {
        auto old = store::Database::open(cardPath, nullptr);
        oldDef = old->tableDef(store::schema::CardTable);
    }
    ASSERT_TRUE(oldDef);
    const QString reference = data.file(QStringLiteral("one-by-one.mdb"));
    // The reference file is built from the same carry plan the rebuild is expected to use, so the
    // two must match in rows, row ids, values and schema.
    carryOneByOne(cardPath, reference, names,
                  mirelto::setup::planCarryOver(*oldDef, names, renamed));

    CardRebuild rebuild(data.folder(), RebuildOptions{{}, [] { return Moment; }, {}});
    const RebuildResult result = rebuild.run(names, CardRebuild::KeepCards::Yes, renamed);
    ASSERT_TRUE(result.done()) << result.message.toStdString();
    // 300 − 17 − 21 + 1 = 263, as the deletions above leave.
    EXPECT_EQ(result.cardsCarried, 300 - 17 - 21 + 1); // 51 is in both
    const QStringList carried = fileContent(cardPath);
    EXPECT_EQ(carried, fileContent(reference));
    // Guards against both sides being empty and so trivially equal.
    EXPECT_GT(carried.size(), 200);
    EXPECT_EQ(data.read(Backup), oldCards);
}

// A card file with three cards in it, on either engine.
class WithOldCards : public CardRebuildTest {
protected:
    // The old schema's fields in file order, as putOldCards writes them and oldCardRows reads
    // them.
    static QString oldSchemaFields() {
        return QStringLiteral("编号,姓名,出生日期,乙肝1,接种(1),卡介苗,接种(2),乙肝2");
    }

    // Three cards, not in the order of their numbers, with doses of three of
    // the default vaccines.
    void putOldCards() {
        // Cards 30, 10, 20 are inserted in that order, so rowid order differs from number order;
        // card 20 has only its name, and before is updated so later "untouched" checks include
        // these cards.
        auto cards = store::Database::open(data.file(store::CardFile), nullptr);
        ASSERT_TRUE(cards);
        QStringList fields;
        QStringList marks;
        for (const QString &field : oldSchemaFields().split(',')) {
            fields << store::quoted(field);
            marks << QStringLiteral("?");
        }
        const QString insert =
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(store::quoted(store::schema::CardTable), fields.join(", "), marks.join(", "));
        const QVariant none(QMetaType::fromType<QString>());
        ASSERT_TRUE(cards->exec(insert, {30, "小明", "2005-03-01", "2005-03-01", "已种",
                                         "2005-03-02", "已种", "2005-04-01"}))
            << cards->errorText().toStdString();
        ASSERT_TRUE(cards->exec(
            insert, {10, "小红", "2006-07-15", "2006-07-15", none, "2006-07-16", "已种", none}));
        ASSERT_TRUE(cards->exec(insert, {20, "小刚", none, none, none, none, none, none}));
        before = cardState(data);
    }

    // The records of the card table of a data file, fields in this order.
    static QStringList recordsOf(store::Database &db, const QString &fieldList) {
        QStringList fields;
        for (const QString &field : fieldList.split(','))
            fields << store::quoted(field);
        QSqlQuery query(db.connection());
        EXPECT_TRUE(
            query.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid")
                           .arg(fields.join(", "), store::quoted(store::schema::CardTable))));
        QStringList rows;
        while (query.next()) {
            QStringList values;
            for (int c = 0; c < fields.size(); ++c)
                values << (query.isNull(c) ? QStringLiteral("-") : query.value(c).toString());
            rows << values.join('|');
        }
        return rows;
    }

    // What recordsOf must give for oldSchemaFields after putOldCards, wherever the old table is
    // found.
    static QStringList oldCardRows() {
        return {"30|小明|2005-03-01|2005-03-01|已种|2005-03-02|已种|2005-04-01",
                "10|小红|2006-07-15|2006-07-15|-|2006-07-16|已种|-", "20|小刚|-|-|-|-|-|-"};
    }

};

// The rebuild on the server: one transaction, the old table kept under the
// backup's dated schema and also written out as an SQLite file.
class ServerRebuild : public WithOldCards {
protected:
    // Skips before the base SetUp runs, so nothing is read or recorded off the server.
    void SetUp() override {
        if (!store::Engine::onServer())
            GTEST_SKIP() << "the server's rebuild";
        WithOldCards::SetUp();
    }

    // Leftover schemas of an unfinished rebuild, recognised by ".rebuilding" in their name.
    QStringList temporarySchemas() const {
        return serverSchemas().filter(QStringLiteral(".rebuilding"));
    }
};

struct RenameCase {
    const char *what;
    QStringList names;
    // Maps a new vaccine name to the old one it continues; empty means no rename.
    mirelto::setup::VaccineRenames renamedFrom;
    QStringList rows; // 编号, 卡介苗新, its mark, 卡介苗, its mark
};

class RenamedVaccine : public WithOldCards, public ::testing::WithParamInterface<RenameCase> {};

TEST_P(RenamedVaccine, TakesItsDatesAndMarksToTheNewNameOnly) {
    // Besides the three cards, card 30 gets one dose record for each of two vaccines, one of which
    // every case keeps.
    putOldCards();
    // A dose record of 卡介苗 and one of 乙肝1, which every case keeps.
    {
        auto cards = store::Database::open(data.file(store::CardFile), nullptr);
        ASSERT_TRUE(cards);
        const QString insert =
            QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5) VALUES (?, ?, ?, ?)")
                .arg(store::quoted(store::schema::DoseTable),
                     store::quoted(store::schema::DoseCard),
                     store::quoted(store::schema::DoseVaccine),
                     store::quoted(store::schema::DoseGivenOn),
                     store::quoted(store::schema::DoseBatch));
        ASSERT_TRUE(cards->exec(insert, {30, "卡介苗", "2005-03-02", "K1"}))
            << cards->errorText().toStdString();
        ASSERT_TRUE(cards->exec(insert, {30, "乙肝1", "2005-03-01", "H1"}));
    }
    const RenameCase &c = GetParam();
    CardRebuild rebuild(data.folder(), RebuildOptions{{}, [] { return Moment; }, {}});
    const RebuildResult result = rebuild.run(c.names, CardRebuild::KeepCards::Yes, c.renamedFrom);
    ASSERT_TRUE(result.done()) << result.message.toStdString();
    EXPECT_EQ(result.cardsCarried, 3);
    // The old name counts as dropped only when no rename carries it on.
    EXPECT_EQ(result.droppedVaccines.contains(QStringLiteral("卡介苗")), c.renamedFrom.isEmpty())
        << c.what;

    auto cards = store::Database::open(data.file(store::CardFile), nullptr);
    ASSERT_TRUE(cards);
    // indexOf is 0-based and mark fields 1-based: with names {乙肝1, 卡介苗新, 乙肝2} renamed is 2, so the
    // mark read is 接种(2).
    const int renamed = static_cast<int>(c.names.indexOf(QStringLiteral("卡介苗新"))) + 1;
    QString fields = QStringLiteral("编号,卡介苗新,接种(%1)").arg(renamed);
    // indexOf gives −1 for a missing name, so plain is 0 and the extra fields are skipped unless
    // the old name is also a new vaccine, as in the fourth case, where plain is 4.
    if (const int plain = static_cast<int>(c.names.indexOf(QStringLiteral("卡介苗"))) + 1)
        fields += QStringLiteral(",卡介苗,接种(%1)").arg(plain);
    EXPECT_EQ(recordsOf(*cards, fields), c.rows) << c.what;
    // Other vaccines go by their names as before, marks beside them.
    EXPECT_EQ(recordsOf(*cards, QStringLiteral("编号,乙肝1,接种(1)")),
              (QStringList{"30|2005-03-01|已种", "10|2006-07-15|-", "20|-|-"}));
    // The dose records follow their vaccine; a removed vaccine's stay behind
    // in the backup.
    QSqlQuery doses(cards->connection());
    ASSERT_TRUE(doses.exec(QStringLiteral("SELECT %1, %2, %3 FROM %4 ORDER BY rowid")
                               .arg(store::quoted(store::schema::DoseCard),
                                    store::quoted(store::schema::DoseVaccine),
                                    store::quoted(store::schema::DoseBatch),
                                    store::quoted(store::schema::DoseTable))));
    QStringList kept;
    while (doses.next())
        kept << QStringLiteral("%1|%2|%3").arg(doses.value(0).toString(),
                                               doses.value(1).toString(),
                                               doses.value(2).toString());
    // Without a rename the dose record of the old name is not carried, but the backup below still
    // has both dose records.
    if (c.renamedFrom.isEmpty())
        EXPECT_EQ(kept, QStringList{"30|乙肝1|H1"}) << c.what;
    else
        EXPECT_EQ(kept, (QStringList{"30|卡介苗新|K1", "30|乙肝1|H1"})) << c.what;
    auto backup = store::Database::open(data.file(Backup), nullptr);
    ASSERT_TRUE(backup);
    EXPECT_EQ(backup->count(store::schema::DoseTable).value_or(-1), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RenamedVaccine,
    ::testing::Values(
        RenameCase{"renamed in its place",
                   {"乙肝1", "卡介苗新", "乙肝2"},
                   {{"卡介苗新", "卡介苗"}},
                   {"30|2005-03-02|已种", "10|2006-07-16|已种", "20|-|-"}},
        RenameCase{"renamed and moved to the end",
                   {"乙肝1", "乙肝2", "卡介苗新"},
                   {{"卡介苗新", "卡介苗"}},
                   {"30|2005-03-02|已种", "10|2006-07-16|已种", "20|-|-"}},
        RenameCase{"removed and another added: not a rename",
                   {"乙肝1", "乙肝2", "卡介苗新"},
                   {},
                   {"30|-|-", "10|-|-", "20|-|-"}},
        RenameCase{"renamed, and a new vaccine took the old name",
                   {"乙肝1", "卡介苗新", "乙肝2", "卡介苗"},
                   {{"卡介苗新", "卡介苗"}},
                   {"30|2005-03-02|已种|-|-", "10|2006-07-16|已种|-|-", "20|-|-|-|-"}}),
    [](const auto &param) { return std::to_string(param.index); });

TEST_F(ServerRebuild, KeepsTheCardsAndTheOldTableUnderTheDatedSchemaAndAsAFile) {
    putOldCards();
    std::optional<store::TableDef> oldDef;
    {
        auto old = store::Database::open(data.file(store::CardFile), nullptr);
        ASSERT_TRUE(old);
        oldDef = old->tableDef(store::schema::CardTable);
        ASSERT_TRUE(oldDef);
    }
    const QStringList names = {"卡介苗", "新苗", "乙肝1"};

    // 乙肝2 is not among the new names and 新苗 is new, so 乙肝2 must be reported as dropped and 新苗 must
    // start empty on every card.
    const RebuildResult result = rebuild(names, {}, CardRebuild::KeepCards::Yes);
    ASSERT_TRUE(result.done()) << result.message.toStdString();
    EXPECT_TRUE(result.note.isEmpty()) << result.note.toStdString();
    EXPECT_EQ(result.backupPath, data.file(Backup));
    EXPECT_EQ(result.cardsCarried, 3);
    EXPECT_TRUE(result.droppedVaccines.contains(QStringLiteral("乙肝2")));
    EXPECT_FALSE(result.droppedVaccines.contains(QStringLiteral("卡介苗")));

    // The new table follows the names; the cards keep their order, numbers
    // and values, each mark beside its vaccine's new place.
    auto cards = store::Database::open(data.file(store::CardFile), nullptr);
    ASSERT_TRUE(cards);
    const auto def = cards->tableDef(store::schema::CardTable);
    ASSERT_TRUE(def);
    EXPECT_EQ(def->fields, store::schema::cardTable(names).fields);
    EXPECT_EQ(def->uniqueFields, QStringList{store::schema::CardNumber});
    EXPECT_EQ(cards->tables(),
              (QStringList{store::schema::CardTable, store::schema::DoseTable}));
    EXPECT_EQ(cards->count(store::schema::CardTable).value(), 3);
    // Card 30's old 卡介苗 date and its mark from 接种(2) now sit at 接种(1), and its 乙肝1 mark from 接种(1)
    // has moved to 接种(3).
    EXPECT_EQ(recordsOf(*cards, "编号,姓名,出生日期,卡介苗,接种(1),新苗,接种(2),乙肝1,接种(3)"),
              (QStringList{"30|小明|2005-03-01|2005-03-02|已种|-|-|2005-03-01|已种",
                           "10|小红|2006-07-15|2006-07-16|已种|-|-|2006-07-15|-",
                           "20|小刚|-|-|-|-|-|-|-"}));
    QSqlQuery indexes(cards->connection());
    ASSERT_TRUE(indexes.exec(
        QStringLiteral("SELECT count(*) FROM pg_indexes WHERE schemaname = current_schema()")));
    ASSERT_TRUE(indexes.next());
    // key, 编号, search; the dose records' key and their three
    EXPECT_EQ(indexes.value(0).toInt(), 1 + 1 + 3 + 1 + 3);

    // The old table, whole, under the dated name.
    auto backup = store::Database::open(data.file(Backup), nullptr);
    ASSERT_TRUE(backup) << "no schema for the backup";
    // The backup schema is the server's prefix followed by the backup file's name.
    EXPECT_EQ(backup->schema(), store::Engine::server().schemaPrefix + Backup);
    EXPECT_EQ(backup->tableDef(store::schema::CardTable), oldDef);
    EXPECT_EQ(recordsOf(*backup, oldSchemaFields()), oldCardRows());

    // And as an SQLite card file of the same name.
    EXPECT_EQ(data.otherFiles(), QStringList{Backup});
    auto file = store::Database::openFile(result.backupPath, nullptr);
    ASSERT_TRUE(file);
    EXPECT_FALSE(file->onServer());
    EXPECT_EQ(file->tables(), (QStringList{store::schema::CardTable, store::schema::DoseTable}));
    EXPECT_EQ(file->tableDef(store::schema::CardTable), oldDef);
    EXPECT_EQ(recordsOf(*file, oldSchemaFields()), oldCardRows());
    // Card 10 already exists, so this insert must fail in the exported file as it would on the
    // server.
    EXPECT_FALSE(file->exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (10)")
                                .arg(store::quoted(store::schema::CardTable),
                                     store::quoted(store::schema::CardNumber))))
        << "the numbers are unique in the file too";
    // No temporary schema may outlive a successful rebuild.
    EXPECT_TRUE(temporarySchemas().isEmpty());
}

TEST_F(ServerRebuild, ASecondRebuildInTheSameMinuteGetsItsOwnBackup) {
    putOldCards();
    // The first rebuild keeps the three cards, so what the second one backs up is the table the
    // first made, not the original.
    ASSERT_TRUE(rebuild({"A", "B"}, {}, CardRebuild::KeepCards::Yes).done());
    const QStringList firstBackup =
        serverSchemaContent(store::Engine::server().schemaPrefix + Backup);
    const QStringList afterFirst = serverSchemaContent(store::Engine::schemaFor(
        data.file(store::CardFile))); // the cards the second rebuild backs up

    const RebuildResult second = rebuild({"C"});
    ASSERT_TRUE(second.done()) << second.message.toStdString();
    const QString secondName = QStringLiteral("2003-9-26 9 5 (2).old");
    EXPECT_EQ(second.backupPath, data.file(secondName));
    EXPECT_EQ(serverSchemaContent(store::Engine::server().schemaPrefix + Backup), firstBackup);
    EXPECT_EQ(serverSchemaContent(store::Engine::server().schemaPrefix + secondName), afterFirst);
    // Sorted by name: after "9 5" a space comes before '.', so the " (2)" backup precedes Backup.
    EXPECT_EQ(data.otherFiles(), (QStringList{secondName, Backup})); // by name
    auto cards = store::Database::open(data.file(store::CardFile), nullptr);
    ASSERT_TRUE(cards);
    // The second rebuild does not keep cards, so the live table is empty while its exported backup
    // holds the 3 cards.
    EXPECT_EQ(cards->count(store::schema::CardTable).value(), 0);
    auto file = store::Database::openFile(data.file(secondName), nullptr);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->count(store::schema::CardTable).value(), 3);
}

TEST_F(ServerRebuild, AFailureInsideLeavesEverythingAsItWas) {
    putOldCards();
    {
        // A name the new table has no room for makes the carrying fail half way.
        auto old = store::Database::open(data.file(store::CardFile), nullptr);
        ASSERT_TRUE(old);
        // Widening the name column in the old table allows a 150-character name on card 20, which
        // the new table has no room for, so the carry fails half way through the cards.
        ASSERT_TRUE(old->exec(QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 TYPE varchar(200)")
                                  .arg(store::quoted(store::schema::CardTable),
                                       store::quoted(store::schema::CardChild))));
        ASSERT_TRUE(old->exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = 20")
                                  .arg(store::quoted(store::schema::CardTable),
                                       store::quoted(store::schema::CardChild),
                                       store::quoted(store::schema::CardNumber)),
                              {QString(150, QChar(0x5b57))}));
    }
    before = cardState(data);

    // With KeepCards::Yes the carry must fail, and the whole transaction must roll back so that
    // before still matches.
    const RebuildResult result = rebuild({"A"}, {}, CardRebuild::KeepCards::Yes);
    EXPECT_EQ(result.status, RebuildResult::Status::Failed);
    EXPECT_TRUE(result.message.contains(QStringLiteral("无法把原有的卡片转入新数据库")))
        << result.message.toStdString();
    EXPECT_TRUE(result.message.contains(QStringLiteral("没有改变")));
    expectCardFileUntouched();

    EXPECT_TRUE(rebuild({"A"}).done()) << "the lock is given back";
}

TEST_F(ServerRebuild, ASchemaLeftUnderTheTemporaryNameIsCleared) {
    // A leftover schema under the rebuild's temporary path, holding a card table as an interrupted
    // rebuild would.
    const QString temporary = CardRebuild(data.folder()).temporaryPath();
    {
        auto left = store::Database::create(temporary, nullptr);
        ASSERT_TRUE(left);
        ASSERT_TRUE(store::defineCardTable(*left, {"X"}, nullptr));
    }
    ASSERT_EQ(temporarySchemas().size(), 1);
    const RebuildResult result = rebuild({"A"});
    ASSERT_TRUE(result.done()) << result.message.toStdString();
    EXPECT_TRUE(temporarySchemas().isEmpty());
    auto cards = store::Database::open(data.file(store::CardFile), nullptr);
    ASSERT_TRUE(cards);
    EXPECT_EQ(cards->tableDef(store::schema::CardTable)->fields,
              store::schema::cardTable({"A"}).fields);
}

TEST_F(ServerRebuild, ASchemaNotOursUnderTheTemporaryNameStaysAndNothingChanges) {
    // Unlike the previous test, this schema is created bare over a direct server connection, with
    // no card table in it, and its presence must make the rebuild fail without changing anything.
    const QString temporary = store::Engine::schemaFor(CardRebuild(data.folder()).temporaryPath());
    {
        store::ServerConnection admin(store::Engine::server());
        ASSERT_TRUE(admin.open(nullptr));
        QSqlQuery query(admin.connection());
        ASSERT_TRUE(query.exec(QStringLiteral("CREATE SCHEMA %1").arg(store::quoted(temporary))));
    }
    before = cardState(data);
    const RebuildResult result = rebuild({"A"});
    EXPECT_EQ(result.status, RebuildResult::Status::Failed);
    EXPECT_TRUE(result.message.contains(QStringLiteral("没有改变")))
        << result.message.toStdString();
    expectCardFileUntouched();
}

TEST_F(ServerRebuild, AnExportThatFailsIsANoteAndTheRebuildStands) {
    putOldCards();
    // On the server NameBackup fails in the file export, after the rebuild itself; the result is
    // done with a note naming the export failure and the backup, and the dated backup schema still
    // holds the old cards.
    const RebuildResult result =
        rebuild({"A"}, std::make_shared<FailingFiles>(FailingFiles::NameBackup));
    ASSERT_TRUE(result.done()) << result.message.toStdString();
    EXPECT_TRUE(result.note.contains(QStringLiteral("无法另存为"))) << result.note.toStdString();
    EXPECT_TRUE(result.note.contains(Backup)) << result.note.toStdString();
    EXPECT_TRUE(data.otherFiles().isEmpty()) << data.otherFiles().join(' ').toStdString();
    auto backup = store::Database::open(data.file(Backup), nullptr);
    ASSERT_TRUE(backup);
    EXPECT_EQ(recordsOf(*backup, oldSchemaFields()), oldCardRows());
}

// BackupExport::write with default FileOperations must refuse an existing target, set error, and
// leave the target's bytes unchanged.
TEST_F(ServerRebuild, TheExportNeverWritesOverAFile) {
    putOldCards();
    const QString target = data.file(QStringLiteral("taken.old"));
    data.write(QStringLiteral("taken.old"), "kept");
    FileOperations files;
    QString error;
    EXPECT_FALSE(
        mirelto::setup::BackupExport::write(data.file(store::CardFile), target, files, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(data.read(QStringLiteral("taken.old")), QByteArray("kept"));
    EXPECT_EQ(data.otherFiles(), QStringList{QStringLiteral("taken.old")});
}

} // namespace
