#include "store/DataFiles.h"
#include "ServerTests.h"
#include "TempFolder.h"
#include "store/CardFile.h"
#include "store/DataFolder.h"
#include "store/Engine.h"
#include "store/Schema.h"
#include "store/TableBinding.h"

#include <QCryptographicHash>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <thread>

using namespace mirelto::store;

namespace {

QStringList fieldNames(const TableDef &def) {
    QStringList names;
    for (const FieldDef &f : def.fields)
        names << f.name;
    return names;
}

TEST(DataFiles, FirstRunCreatesTheThreeFilesWithTheirTablesAndRows) {
    TempFolder folder;
    DataFiles files;
    QStringList errors;
    ASSERT_TRUE(DataFileSetup::prepare(folder.path(), &files, &errors))
        << errors.join('\n').toStdString();

    EXPECT_EQ(files.start->tables(),
              (QStringList{schema::VaccineTable, schema::NoticeTable, schema::PasswordTable,
                           schema::WebTable, schema::LunarTable, schema::BatchTable}));
    EXPECT_EQ(files.adjust->tables(),
              (QStringList{schema::ReminderTable, schema::ColumnViewTable, schema::PageTable}));
    EXPECT_EQ(files.cards->tables(), (QStringList{schema::CardTable, schema::DoseTable}));

    TableBinding vaccines(*files.start, schema::VaccineTable);
    ASSERT_EQ(vaccines.recordCount(), 22);
    EXPECT_EQ(vaccines.text(0), QStringLiteral("乙肝1"));
    vaccines.move(2);
    EXPECT_EQ(vaccines.text(0), QStringLiteral("乙肝2"));
    EXPECT_EQ(vaccines.text(1), QStringLiteral("乙肝1"));
    EXPECT_EQ(vaccines.text(2), QStringLiteral("一个月"));
    EXPECT_EQ(vaccines.text(3), QStringLiteral("无"));
    vaccines.moveLast();
    EXPECT_EQ(vaccines.text(0), QStringLiteral("百白破5"));
    EXPECT_EQ(vaccines.text(2), QStringLiteral("六岁"));

    const auto cardDef = files.cards->tableDef(schema::CardTable);
    ASSERT_TRUE(cardDef);
    EXPECT_EQ(cardDef->fields.size(), 6 + 2 * 22);
    EXPECT_EQ(cardDef->fields.at(6).name, QStringLiteral("乙肝1"));
    EXPECT_EQ(cardDef->fields.at(7).name, QStringLiteral("接种(1)"));
    EXPECT_EQ(cardDef->fields.at(49).name, QStringLiteral("接种(22)"));
    EXPECT_EQ(cardDef->uniqueFields, QStringList{schema::CardNumber});
    EXPECT_EQ(files.cards->count(schema::CardTable).value(), 0);

    TableBinding view(*files.adjust, schema::ColumnViewTable);
    EXPECT_GE(view.recordCount(), 50);
    EXPECT_TRUE(view.value(1).toBool());
    TableBinding page(*files.adjust, schema::PageTable);
    ASSERT_EQ(page.recordCount(), 1);
    EXPECT_EQ(page.text(0), QStringLiteral("9 A4 210 x 297 毫米"));
    EXPECT_EQ(page.text(1), QStringLiteral("1-纵向"));
    for (int i = 2; i < 6; ++i)
        EXPECT_EQ(page.text(i), QStringLiteral("20"));
    EXPECT_EQ(files.adjust->count(schema::ReminderTable).value(), 0);

    TableBinding notice(*files.start, schema::NoticeTable);
    EXPECT_EQ(notice.recordCount(), 1);
    EXPECT_FALSE(notice.text(0).isEmpty());
    EXPECT_FALSE(notice.text(1).isEmpty());
    EXPECT_EQ(files.start->count(schema::WebTable).value(), 1);
    EXPECT_EQ(files.start->count(schema::PasswordTable).value(), 1);
}

// Two desks starting together on a new database: both get the files, and
// neither removes the other's unfinished ones as left over from a crash.
TEST(DataFiles, TwoFirstRunsAtOnceBothSucceed) {
    if (!Engine::onServer())
        GTEST_SKIP() << "desks share their data only on a server";
    TempFolder folder;
    bool made[2] = {false, false};
    QStringList errors[2];
    {
        std::thread first(
            [&] { made[0] = DataFileSetup::createMissing(folder.path(), &errors[0]); });
        std::thread second(
            [&] { made[1] = DataFileSetup::createMissing(folder.path(), &errors[1]); });
        first.join();
        second.join();
    }
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(made[i]) << errors[i].join(QLatin1Char('\n')).toStdString();
    DataFiles files;
    QStringList opened;
    EXPECT_TRUE(DataFileSetup::openAll(folder.path(), &files, &opened))
        << opened.join(QLatin1Char('\n')).toStdString();
}

TEST(DataFiles, LunarTableSpotChecks) {
    TempFolder folder;
    DataFiles files;
    QStringList errors;
    ASSERT_TRUE(DataFileSetup::prepare(folder.path(), &files, &errors));
    auto lunarOf = [&](const QDate &date) {
        QSqlQuery q(files.start->connection());
        q.prepare(QStringLiteral("SELECT \"阴历\" FROM \"CtoE\" WHERE \"阳历\" = ?"));
        q.addBindValue(date.toString(Qt::ISODate));
        q.exec();
        return q.next() ? q.value(0).toString() : QString();
    };
    EXPECT_EQ(lunarOf(QDate(1950, 2, 17)), QStringLiteral("50-1-1"));
    EXPECT_EQ(lunarOf(QDate(2020, 1, 25)), QStringLiteral("20-1-1"));
    EXPECT_EQ(lunarOf(QDate(2023, 3, 22)), QStringLiteral("23-闰2-1"));
    EXPECT_EQ(lunarOf(QDate(2050, 1, 22)), QStringLiteral("49-12-29"));
    EXPECT_EQ(lunarOf(QDate(2050, 1, 23)), QString());
    TableBinding table(*files.start, schema::LunarTable);
    EXPECT_EQ(table.recordCount(), QDate(1950, 2, 17).daysTo(QDate(2050, 1, 22)) + 1);
    EXPECT_EQ(table.value(0).toDate(), QDate(1950, 2, 17));
    table.moveLast();
    EXPECT_EQ(table.value(0).toDate(), QDate(2050, 1, 22));
}

TEST(DataFiles, ExistingFilesAreLeftByteForByte) {
    SKIP_ON_SERVER("the bytes of files");
    TempFolder folder;
    QStringList errors;
    ASSERT_TRUE(DataFileSetup::createMissing(folder.path(), &errors));
    const QByteArray start = folder.read(StartFile);
    QFile::remove(folder.file(AdjustFile));
    ASSERT_TRUE(DataFileSetup::createMissing(folder.path(), &errors));
    EXPECT_EQ(folder.read(StartFile), start);
    EXPECT_TRUE(QFile::exists(folder.file(AdjustFile)));
}

class ForeignFile : public ::testing::TestWithParam<QByteArray> {};

TEST_P(ForeignFile, IsRefusedNamedAndLeftUntouched) {
    SKIP_ON_SERVER("files that are not databases");
    TempFolder folder;
    const QByteArray content = GetParam();
    folder.write(CardFile, content);
    DataFiles files;
    QStringList errors;
    EXPECT_FALSE(DataFileSetup::prepare(folder.path(), &files, &errors));
    ASSERT_FALSE(errors.isEmpty());
    EXPECT_TRUE(errors.join('\n').contains(CardFile)) << errors.join('\n').toStdString();
    EXPECT_EQ(folder.read(CardFile), content);
    EXPECT_FALSE(files.cards);
}

INSTANTIATE_TEST_SUITE_P(Store, ForeignFile,
                         ::testing::Values(QByteArray(),
                                           QByteArray("garbage that is not a database"),
                                           QByteArray("\x00\x01\x00\x00Standard Jet DB\x00", 20)));

TEST(DataFiles, FileNamesAreMatchedWithoutLetterCase) {
    SKIP_ON_SERVER("names of files");
    TempFolder folder;
    QStringList errors;
    ASSERT_TRUE(DataFileSetup::createMissing(folder.path(), &errors));
    ASSERT_TRUE(QFile::rename(folder.file(CardFile), folder.file(QStringLiteral("NEW.MDB"))));
    EXPECT_EQ(DataFolder::fileIn(folder.path(), CardFile), folder.file(QStringLiteral("NEW.MDB")));
    ASSERT_TRUE(DataFileSetup::createMissing(folder.path(), &errors));
    EXPECT_FALSE(QFile::exists(folder.file(CardFile))); // no second card file beside it
    DataFiles files;
    EXPECT_TRUE(DataFileSetup::openAll(folder.path(), &files, &errors));
}

TEST(DataFiles, DataFolderComesFromTheEnvironment) {
    TempFolder folder;
    qputenv("MIRELTO_DATA_DIR", folder.path().toUtf8());
    EXPECT_EQ(DataFolder::path(), folder.path());
    qunsetenv("MIRELTO_DATA_DIR");
}

TEST(CardFile, CreatesTheCardTableInVaccineOrder) {
    TempFolder folder;
    QString error;
    const QString path = folder.file(CardFile);
    ASSERT_TRUE(createCardFile(path, {"A", "B", "C"}, &error)) << error.toStdString();
    auto db = Database::open(path, &error);
    ASSERT_TRUE(db);
    const auto def = db->tableDef(schema::CardTable);
    ASSERT_TRUE(def);
    EXPECT_EQ(fieldNames(*def), (QStringList{"编号", "父名", "姓名", "住址", "性别", "出生日期",
                                             "A", "接种(1)", "B", "接种(2)", "C", "接种(3)"}));
    EXPECT_EQ(db->tables(), (QStringList{schema::CardTable, schema::DoseTable}));
    EXPECT_EQ(def->uniqueFields, QStringList{schema::CardNumber});
}

struct NameCase {
    QStringList names;
    int problemRow; // -1 none
};

class VaccineNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(VaccineNames, AreCheckedBeforeAnythingIsMade) {
    const NameCase &c = GetParam();
    const auto problems = checkVaccineNames(c.names);
    if (c.problemRow < 0) {
        EXPECT_TRUE(problems.isEmpty()) << describeProblems(problems).toStdString();
        return;
    }
    ASSERT_FALSE(problems.isEmpty());
    EXPECT_EQ(problems.first().row, c.problemRow);
    TempFolder folder;
    QString error;
    EXPECT_FALSE(createCardFile(folder.file(CardFile), c.names, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(folder.file(CardFile)));
}

INSTANTIATE_TEST_SUITE_P(Store, VaccineNames,
                         ::testing::Values(NameCase{{"乙肝1", "卡介苗"}, -1}, NameCase{{}, 0},
                                           NameCase{{"A", "A"}, 2}, NameCase{{"Hib", "HIB"}, 2},
                                           NameCase{{"A", "姓名"}, 2}, NameCase{{"接种(1)"}, 1},
                                           NameCase{{"A", ""}, 2}, NameCase{{"a[b]"}, 1},
                                           NameCase{{" A"}, 1}, NameCase{{"it's"}, -1}));

} // namespace
