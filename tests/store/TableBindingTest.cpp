#include "store/TableBinding.h"
#include "TempFolder.h"
#include "store/Database.h"
#include "store/Engine.h"
#include "store/Schema.h"

#include <gtest/gtest.h>

#include <functional>

using namespace mirelto::store;

namespace {

class TableBindingTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString error;
        db = Database::create(folder.file(QStringLiteral("t.db")), &error);
        ASSERT_TRUE(db) << error.toStdString();
        ASSERT_TRUE(
            db->createTable(schema::cardTable({QStringLiteral("乙肝1"), QStringLiteral("卡介苗")})))
            << db->errorText().toStdString();
    }

    void addCard(int number, const QString &father) {
        TableBinding binding(*db, schema::CardTable);
        binding.addNew();
        ASSERT_TRUE(binding.setValue(schema::CardNumber, number));
        ASSERT_TRUE(binding.setValue(schema::CardFather, father));
        ASSERT_TRUE(binding.update()) << binding.errorText().toStdString();
    }

    TempFolder folder;
    std::unique_ptr<Database> db;
};

TEST_F(TableBindingTest, EmptyTableIsAtEndAtOnce) {
    TableBinding binding(*db, schema::CardTable);
    ASSERT_TRUE(binding.isOpen());
    EXPECT_TRUE(binding.eof());
    EXPECT_TRUE(binding.bof());
    EXPECT_EQ(binding.recordCount(), 0);
    EXPECT_EQ(binding.fieldCount(), 10);
}

TEST_F(TableBindingTest, PositionsFollowTableOrder) {
    for (int n : {30, 10, 20})
        addCard(n, QStringLiteral("父%1").arg(n));
    TableBinding binding(*db, schema::CardTable);
    EXPECT_EQ(binding.recordCount(), 3);
    EXPECT_EQ(binding.value(0).toInt(), 30); // stands on the first record
    binding.moveNext();
    EXPECT_EQ(binding.value(schema::CardNumber).toInt(), 10);
    binding.moveLast();
    EXPECT_EQ(binding.value(0).toInt(), 20);
    EXPECT_FALSE(binding.eof());
    binding.moveNext();
    EXPECT_TRUE(binding.eof());
    binding.moveFirst();
    binding.move(2);
    EXPECT_EQ(binding.text(schema::CardFather), QStringLiteral("父20"));
}

struct FieldCase {
    const char *field;
    QVariant value;
    bool accepted;
};

class FieldTypes : public TableBindingTest, public ::testing::WithParamInterface<FieldCase> {};

TEST_P(FieldTypes, EnforcesTypeAndSize) {
    const FieldCase &c = GetParam();
    TableBinding binding(*db, schema::CardTable);
    binding.addNew();
    const QString field = QString::fromUtf8(c.field);
    EXPECT_EQ(binding.setValue(field, c.value), c.accepted) << c.field;
    if (!c.accepted) {
        EXPECT_TRUE(binding.errorText().contains(field)) << binding.errorText().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Store, FieldTypes,
    ::testing::Values(FieldCase{"编号", 2147483647, true},
                      FieldCase{"编号", qint64(2147483648LL), false},
                      FieldCase{"编号", qint64(-2147483648LL), true},
                      FieldCase{"编号", qint64(-2147483649LL), false},
                      FieldCase{"编号", QStringLiteral(" 20050001"), true},
                      FieldCase{"编号", QStringLiteral("abc"), false},
                      FieldCase{"编号", 1.5, false},
                      FieldCase{"父名", QStringLiteral("一二三四五六七八"), true},
                      FieldCase{"父名", QStringLiteral("一二三四五六七八九"), false},
                      FieldCase{"住址", QString(20, QLatin1Char('x')), true},
                      FieldCase{"住址", QString(21, QLatin1Char('x')), false},
                      FieldCase{"出生日期", QDate(2004, 2, 29), true},
                      FieldCase{"出生日期", QStringLiteral("2005/3/21"), true},
                      FieldCase{"出生日期", QStringLiteral("2005-2-30"), false},
                      FieldCase{"出生日期", QStringLiteral("明天"), false}));

TEST_F(TableBindingTest, TextTooLongIsNotWrittenByTheFileEither) {
    // The file's own checks refuse what a binding would refuse.
    EXPECT_FALSE(db->exec(QStringLiteral("INSERT INTO \"儿童建卡数据库\" (\"父名\") VALUES (?)"),
                          {QStringLiteral("一二三四五六七八九")}));
    EXPECT_FALSE(db->exec(QStringLiteral("INSERT INTO \"儿童建卡数据库\" (\"编号\") VALUES (?)"),
                          {qint64(3000000000LL)}));
    EXPECT_FALSE(
        db->exec(QStringLiteral("INSERT INTO \"儿童建卡数据库\" (\"出生日期\") VALUES (?)"),
                 {QStringLiteral("2005-02-30")}));
    EXPECT_EQ(db->count(schema::CardTable).value(), 0);
}

TEST_F(TableBindingTest, UniqueIndexRefusesARepeatedNumberAndNamesIt) {
    addCard(20050001, QStringLiteral("张"));
    TableBinding binding(*db, schema::CardTable);
    binding.addNew();
    binding.setValue(schema::CardNumber, 20050001);
    EXPECT_FALSE(binding.update());
    EXPECT_TRUE(binding.errorText().contains(QStringLiteral("20050001")))
        << binding.errorText().toStdString();
    EXPECT_TRUE(binding.errorText().contains(QStringLiteral("编号")));
    EXPECT_EQ(db->count(schema::CardTable).value(), 1);
}

TEST_F(TableBindingTest, PendingChangeIsWrittenWhenTheBindingMoves) {
    addCard(1, QStringLiteral("甲"));
    addCard(2, QStringLiteral("乙"));
    TableBinding binding(*db, schema::CardTable);
    ASSERT_TRUE(binding.setValue(schema::CardFather, QStringLiteral("丙")));
    EXPECT_TRUE(binding.isEditing());
    EXPECT_EQ(binding.text(schema::CardFather),
              QStringLiteral("丙")); // the box shows what was typed
    binding.moveNext();
    TableBinding reader(*db, schema::CardTable);
    EXPECT_EQ(reader.text(schema::CardFather), QStringLiteral("丙"));
}

TEST_F(TableBindingTest, PendingChangeIsWrittenOnRefreshAndWhenClosed) {
    addCard(1, QStringLiteral("甲"));
    {
        TableBinding binding(*db, schema::CardTable);
        binding.setValue(schema::CardFather, QStringLiteral("丁"));
        binding.refresh();
        EXPECT_EQ(binding.text(schema::CardFather), QStringLiteral("丁"));
        binding.setValue(schema::CardFather, QStringLiteral("戊"));
    }
    TableBinding reader(*db, schema::CardTable);
    EXPECT_EQ(reader.text(schema::CardFather), QStringLiteral("戊"));
}

TEST_F(TableBindingTest, NewRecordGoesToTheEndAndIsCurrent) {
    addCard(5, QStringLiteral("甲"));
    TableBinding binding(*db, schema::CardTable);
    binding.addNew();
    binding.setValue(schema::CardNumber, 3);
    binding.setValue(schema::CardBirth, QDate(2005, 3, 21));
    ASSERT_TRUE(binding.update());
    EXPECT_EQ(binding.recordCount(), 2);
    EXPECT_EQ(binding.position(), 1);
    EXPECT_EQ(binding.value(schema::CardBirth).toDate(), QDate(2005, 3, 21));
    EXPECT_EQ(binding.text(schema::CardBirth), QStringLiteral("2005-3-21"));
}

TEST_F(TableBindingTest, DeleteAndSourceReplacement) {
    for (int n : {1, 2, 3, 4})
        addCard(n, QStringLiteral("父"));
    TableBinding binding(*db, schema::CardTable);
    binding.move(1);
    ASSERT_TRUE(binding.remove());
    EXPECT_EQ(binding.recordCount(), 3);
    EXPECT_EQ(binding.value(0).toInt(), 3); // stands on the record that followed

    ASSERT_TRUE(binding.setSource({schema::CardTable, QStringLiteral("\"编号\" >= ?"), {3}}));
    EXPECT_EQ(binding.recordCount(), 2);
    EXPECT_EQ(binding.value(0).toInt(), 3);

    // A source the store refuses leaves the previous result in place.
    EXPECT_FALSE(binding.setSource({schema::CardTable, QStringLiteral("[没有] = ?"), {1}}));
    EXPECT_FALSE(binding.errorText().isEmpty());
    EXPECT_EQ(binding.recordCount(), 2);
}

// SQLite drops a byte-order mark at the start of a text bound as UTF-16; the
// store must keep it, on the way in, on an edit and in a bound condition.
TEST_F(TableBindingTest, TextStartingWithAByteOrderMarkIsKeptWhole) {
    const QString father = QChar(0xFEFF) + QStringLiteral("王");
    const QString address = QChar(0xFEFF) + QStringLiteral("东街");
    addCard(1, father);
    addCard(2, QStringLiteral("王"));
    {
        TableBinding binding(*db, schema::CardTable);
        ASSERT_TRUE(binding.setValue(schema::CardAddress, address));
        ASSERT_TRUE(binding.update()) << binding.errorText().toStdString();
    }
    TableBinding binding(*db, schema::CardTable);
    ASSERT_TRUE(binding.setSource({schema::CardTable, QStringLiteral("\"父名\" = ?"), {father}}));
    EXPECT_EQ(binding.recordCount(), 1);
    EXPECT_EQ(binding.value(0).toInt(), 1);
    EXPECT_EQ(db->count(schema::CardTable, QStringLiteral("\"住址\" = ?"), {address}), 1);
    if (Engine::onServer())
        GTEST_SKIP() << "stored whole on the server, but its Qt driver reads the text back "
                        "through QString::fromUtf8, which drops a leading byte-order mark";
    EXPECT_EQ(binding.text(schema::CardFather), father);
    EXPECT_EQ(binding.text(schema::CardAddress), address);
}

// Results stand in the order the records were added, whatever their numbers,
// with gaps left by deleted records and ids of several digits.
TEST_F(TableBindingTest, ResultsKeepTableOrder) {
    constexpr int Cards = 1200;
    QList<int> added;
    {
        ASSERT_TRUE(db->transaction());
        TableBinding binding(*db, schema::CardTable);
        for (int i = 0; i < Cards; ++i) {
            const int number = (i * 7919) % Cards + 1;
            binding.addNew();
            binding.setValue(schema::CardNumber, number);
            binding.setValue(schema::CardFather, number % 2 ? QStringLiteral("单") : QString());
            ASSERT_TRUE(binding.update()) << binding.errorText().toStdString();
            added << number;
        }
        ASSERT_TRUE(db->commit());
    }
    ASSERT_TRUE(db->exec(QStringLiteral("DELETE FROM \"儿童建卡数据库\" WHERE \"编号\" % 3 = 0")));

    const struct {
        const char *where;
        QVariantList values;
        std::function<bool(int)> keeps;
    } cases[] = {
        {"", {}, [](int n) { return n % 3 != 0; }},
        {"\"编号\" > ?", {600}, [](int n) { return n % 3 != 0 && n > 600; }},
        {"(\"编号\" <= ?) OR (\"父名\" = ?)",
         {40, QStringLiteral("单")},
         [](int n) { return n % 3 != 0 && (n <= 40 || n % 2); }},
        {"\"编号\" > ?", {Cards}, [](int) { return false; }},
    };
    TableBinding binding(*db, schema::CardTable);
    for (const auto &c : cases) {
        ASSERT_TRUE(binding.setSource({schema::CardTable, QString::fromUtf8(c.where), c.values}))
            << c.where << binding.errorText().toStdString();
        QList<int> expected;
        for (int number : added) {
            if (c.keeps(number))
                expected << number;
        }
        QList<int> found;
        for (int row = 0; row < binding.recordCount(); ++row)
            found << binding.recordAt(row).at(0).toInt();
        EXPECT_EQ(found, expected) << c.where;
        EXPECT_EQ(binding.eof(), expected.isEmpty()) << c.where;
    }
}

TEST_F(TableBindingTest, TwoConnectionsSeeEachOthersWrites) {
    auto second = Database::open(db->path(), nullptr);
    ASSERT_TRUE(second);
    TableBinding a(*db, schema::CardTable);
    TableBinding b(*second, schema::CardTable);
    a.addNew();
    a.setValue(schema::CardNumber, 7);
    ASSERT_TRUE(a.update());
    b.addNew();
    b.setValue(schema::CardNumber, 8);
    ASSERT_TRUE(b.update());
    a.refresh();
    EXPECT_EQ(a.recordCount(), 2);
}

TEST_F(TableBindingTest, TableDefinitionIsReadBackWithTypesAndSizes) {
    const auto def = db->tableDef(schema::CardTable);
    ASSERT_TRUE(def);
    EXPECT_EQ(*def, schema::cardTable({QStringLiteral("乙肝1"), QStringLiteral("卡介苗")}));
}

} // namespace
