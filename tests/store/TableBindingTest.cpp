/*
 * Exercises TableBinding, a cursor over the card table. It moves between records and checks each
 * value against its field's type and size before writing. A pending edit is written when the
 * binding moves, refreshes or is destroyed. Each test gets a fresh database in a temporary folder,
 * with the card table built from the two names given to cardTable. The tests cover position and
 * order, and field checks made both by the binding and by the store itself. They also cover the
 * unique card number, added and removed records, conditions with bound values, byte-order marks,
 * order over large and indexed reads, and two connections on one file.
 */
#include "store/TableBinding.h"
#include "TempFolder.h"
#include "store/CardFile.h"
#include "store/Database.h"
#include "store/Engine.h"
#include "store/Schema.h"

#include <QCoreApplication>
#include <QSqlQuery>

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

    // Adds one card through a binding of its own, written by update() and released on return so
    // later bindings see it; an ASSERT here ends only this helper.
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
    // The field count is that of the table made in SetUp; with no records, bof and eof hold
    // together.
    EXPECT_EQ(binding.fieldCount(), 10);
}

TEST_F(TableBindingTest, PositionsFollowTableOrder) {
    // Added as 30, 10, 20, so positions follow entry order, not card number.
    for (int n : {30, 10, 20})
        addCard(n, QStringLiteral("父%1").arg(n));
    TableBinding binding(*db, schema::CardTable);
    EXPECT_EQ(binding.recordCount(), 3);
    // A fresh binding stands on the first record; column 0 is the card number, as the next read by
    // name shows.
    EXPECT_EQ(binding.value(0).toInt(), 30); // stands on the first record
    binding.moveNext();
    EXPECT_EQ(binding.value(schema::CardNumber).toInt(), 10);
    binding.moveLast();
    EXPECT_EQ(binding.value(0).toInt(), 20);
    EXPECT_FALSE(binding.eof());
    binding.moveNext();
    EXPECT_TRUE(binding.eof());
    binding.moveFirst();
    // From the first record, move(2) lands on the third, card 20.
    binding.move(2);
    EXPECT_EQ(binding.text(schema::CardFather), QStringLiteral("父20"));
}

// A value offered to one field and whether setValue must take it; a refusal must name the field.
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

// Card numbers must fit the 32-bit signed range: 2147483647 and -2147483648 pass, one past either
// end fails. Text with a leading space passes, while letters and fractions fail. The father name
// takes 8 characters but not 9, and the address 20 but not 21. A date passes as a QDate or
// year/month/day text, 2004-02-29 being a leap day, while 2005-2-30 fails.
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
    // Each insert broke one rule: nine characters in the father name, 3000000000 past the 32-bit
    // range, February 30; none landed.
    EXPECT_EQ(db->count(schema::CardTable).value(), 0);
}

TEST_F(TableBindingTest, UniqueIndexRefusesARepeatedNumberAndNamesIt) {
    addCard(20050001, QStringLiteral("张"));
    TableBinding binding(*db, schema::CardTable);
    binding.addNew();
    // setValue takes the number; the repeat is found only when update writes it, and the message
    // must give both number and field name.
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
    // Without addNew, setValue edits the current record, the first card, and the binding shows the
    // typed value before anything is written.
    ASSERT_TRUE(binding.setValue(schema::CardFather, QStringLiteral("丙")));
    EXPECT_TRUE(binding.isEditing());
    EXPECT_EQ(binding.text(schema::CardFather),
              QStringLiteral("丙")); // the box shows what was typed
    // Moving writes the pending edit, so a new binding standing on the first card reads it.
    binding.moveNext();
    TableBinding reader(*db, schema::CardTable);
    EXPECT_EQ(reader.text(schema::CardFather), QStringLiteral("丙"));
}

TEST_F(TableBindingTest, PendingChangeIsWrittenOnRefreshAndWhenClosed) {
    addCard(1, QStringLiteral("甲"));
    {
        TableBinding binding(*db, schema::CardTable);
        binding.setValue(schema::CardFather, QStringLiteral("丁"));
        // refresh writes the pending edit before reading again; the next edit stays pending until
        // the binding is destroyed at the closing brace.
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
    // The new record goes last and becomes current at position 1, though its number 3 is below the
    // existing 5; text() gives the date with no leading zeros.
    EXPECT_EQ(binding.recordCount(), 2);
    EXPECT_EQ(binding.position(), 1);
    EXPECT_EQ(binding.value(schema::CardBirth).toDate(), QDate(2005, 3, 21));
    EXPECT_EQ(binding.text(schema::CardBirth), QStringLiteral("2005-3-21"));
}

TEST_F(TableBindingTest, DeleteAndSourceReplacement) {
    for (int n : {1, 2, 3, 4})
        addCard(n, QStringLiteral("父"));
    TableBinding binding(*db, schema::CardTable);
    // From the first record, move(1) stands on card 2; once it is removed, the binding stands on
    // card 3 with three left.
    binding.move(1);
    ASSERT_TRUE(binding.remove());
    EXPECT_EQ(binding.recordCount(), 3);
    EXPECT_EQ(binding.value(0).toInt(), 3); // stands on the record that followed

    // A source is the table, a condition with ? placeholders and their values; cards 3 and 4 meet
    // it, card 2 being gone.
    ASSERT_TRUE(binding.setSource({schema::CardTable, QStringLiteral("\"编号\" >= ?"), {3}}));
    EXPECT_EQ(binding.recordCount(), 2);
    EXPECT_EQ(binding.value(0).toInt(), 3);

    // A source the store refuses leaves the previous result in place.
    EXPECT_FALSE(binding.setSource({schema::CardTable, QStringLiteral("[没有] = ?"), {1}}));
    EXPECT_FALSE(binding.errorText().isEmpty());
    // The refused source leaves the two records of the previous one.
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
    // The address was written through an edit, so this count shows the mark survives both update
    // and a bound condition.
    EXPECT_EQ(db->count(schema::CardTable, QStringLiteral("\"住址\" = ?"), {address}), 1);
    EXPECT_EQ(binding.text(schema::CardFather), father);
    EXPECT_EQ(binding.text(schema::CardAddress), address);
    // Read as a whole column, the value must still keep the mark.
    EXPECT_EQ(binding.column(binding.fieldIndex(schema::CardAddress)).value(0).toString(), address);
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
            // 7919 shares no factor with 1200, so i*7919 mod 1200 takes each value once: i=0 gives
            // 1, i=1 gives 720, i=2 gives 239, and the numbers stay distinct for the unique index.
            const int number = (i * 7919) % Cards + 1;
            binding.addNew();
            binding.setValue(schema::CardNumber, number);
            // Odd numbers get a father name and even ones none, for the OR case below.
            binding.setValue(schema::CardFather, number % 2 ? QStringLiteral("单") : QString());
            ASSERT_TRUE(binding.update()) << binding.errorText().toStdString();
            added << number;
        }
        ASSERT_TRUE(db->commit());
    }
    // Leaves the 800 numbers not divisible by 3, so the ids have gaps.
    ASSERT_TRUE(db->exec(QStringLiteral("DELETE FROM \"儿童建卡数据库\" WHERE \"编号\" % 3 = 0")));

    // Each condition with its values and a predicate for the numbers it keeps; the last matches
    // nothing, as no number exceeds 1200, so eof must hold at once.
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
        // Expected results keep the entry order recorded in added, filtered by the predicate.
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

// A condition on a searched field reads its index, which hands the ids over
// in the field's order; the result still stands in table order, exactly as a
// read in rowid order gives it.
TEST_F(TableBindingTest, IndexedQueriesKeepTableOrderAndTheirIndex) {
    ASSERT_TRUE(ensureSearchIndexes(*db));
    ASSERT_TRUE(db->transaction());
    for (int i = 0; i < 300; ++i) {
        // Birth dates run backwards against the order of entry, names repeat.
        ASSERT_TRUE(db->exec(QStringLiteral("INSERT INTO \"儿童建卡数据库\" (\"编号\", "
                                            "\"姓名\", \"出生日期\") VALUES (?, ?, ?)"),
                             {i + 1, QStringLiteral("童%1").arg(i % 7),
                              QDate(2010, 1, 1).addDays(-((i * 37) % 300)).toString(Qt::ISODate)}));
    }
    ASSERT_TRUE(db->commit());
    // Removes every fifth card, leaving 240.
    ASSERT_TRUE(db->exec(QStringLiteral("DELETE FROM \"儿童建卡数据库\" WHERE \"编号\" % 5 = 0")));

    const struct {
        const char *where;
        QVariantList values;
        bool oneIndex; // the plan searches an index, never the whole table
    } cases[] = {
        {"\"出生日期\" >= ?", {QStringLiteral("2009-06-01")}, true},
        {"\"出生日期\" < ?", {QStringLiteral("2009-06-01")}, true},
        {"\"出生日期\" = ?", {QStringLiteral("2010-01-01")}, true},
        {"\"姓名\" = ?", {QStringLiteral("童3")}, true},
        {"(\"出生日期\" >= ?) AND (\"姓名\" = ?)",
         {QStringLiteral("2009-06-01"), QStringLiteral("童3")},
         true},
        {"(\"出生日期\" < ?) OR (\"姓名\" = ?)",
         {QStringLiteral("2009-04-01"), QStringLiteral("童3")},
         false},
    };
    TableBinding binding(*db, schema::CardTable);
    for (const auto &c : cases) {
        const QString where = QString::fromUtf8(c.where);
        ASSERT_TRUE(binding.setSource({schema::CardTable, where, c.values}))
            << c.where << binding.errorText().toStdString();

        QList<int> expected;
        QSqlQuery old(db->connection());
        // The expected list comes from a plain query in rowid order with the same condition and
        // values.
        old.prepare(
            QStringLiteral("SELECT \"编号\" FROM \"儿童建卡数据库\" WHERE %1 ORDER BY rowid")
                .arg(where));
        for (const QVariant &value : c.values)
            old.addBindValue(value);
        ASSERT_TRUE(old.exec());
        while (old.next())
            expected << old.value(0).toInt();
        // Each condition must match something, or the comparison would prove nothing.
        ASSERT_FALSE(expected.isEmpty()) << c.where;

        QList<int> found;
        for (int row = 0; row < binding.recordCount(); ++row)
            found << binding.recordAt(row).at(0).toInt();
        EXPECT_EQ(found, expected) << c.where;

        if (db->onServer())
            continue; // the plans below are SQLite's
        QSqlQuery plan(db->connection());
        // idStatement() is the statement the binding reads its ids with, so its plan shows whether
        // an index is searched.
        plan.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + binding.idStatement());
        for (const QVariant &value : c.values)
            plan.addBindValue(value);
        ASSERT_TRUE(plan.exec());
        QString steps;
        while (plan.next())
            steps += plan.value(3).toString() + QLatin1Char(';');
        EXPECT_TRUE(steps.contains(QStringLiteral("INDEX"))) << c.where << steps.toStdString();
        if (c.oneIndex) {
            // A full-table scan is caught whether the plan quotes the table name or not.
            EXPECT_FALSE(steps.contains(QStringLiteral("SCAN \"儿童建卡数据库\"")) ||
                         steps.contains(QStringLiteral("SCAN 儿童建卡数据库")))
                << c.where << steps.toStdString();
        }
    }
}

// A whole table with gaps opens on its count and first ids; every row stands
// where a full reading puts it, whether asked for at once, after the
// background reading, or after cards were added and deleted meanwhile.
TEST_F(TableBindingTest, WholeTableWithGapsReadsItsIdsAsAsked) {
    constexpr int Cards = 5000;
    ASSERT_TRUE(db->transaction());
    for (int i = 1; i <= Cards; ++i)
        ASSERT_TRUE(
            db->exec(QStringLiteral("INSERT INTO \"儿童建卡数据库\" (\"编号\") VALUES (?)"), {i}));
    ASSERT_TRUE(db->commit());
    ASSERT_TRUE(db->exec(QStringLiteral("DELETE FROM \"儿童建卡数据库\" WHERE \"编号\" % 7 = 3")));
    // The delete drops the 714 numbers from 3 to 4998 in steps of 7, keeping 4286, the last being
    // 5000.
    QList<int> expected;
    for (int i = 1; i <= Cards; ++i) {
        if (i % 7 != 3)
            expected << i;
    }
    const auto numbers = [](const TableBinding &binding) {
        QList<int> found;
        for (int row = 0; row < binding.recordCount(); ++row)
            found << binding.recordAt(row).value(0).toInt();
        return found;
    };

    TableBinding binding(*db, schema::CardTable);
    ASSERT_EQ(binding.recordCount(), expected.size());
    binding.moveLast();
    EXPECT_EQ(binding.value(0).toInt(), expected.last());
    // Row 3000 lies beyond the first ids a binding opens with, so it must be read when asked for.
    EXPECT_EQ(binding.recordAt(3000).value(0).toInt(), expected.at(3000)); // far past the first ids
    EXPECT_EQ(numbers(binding), expected);

    // The last card deleted, a new one added, before the ids are all read.
    TableBinding fresh(*db, schema::CardTable);
    fresh.moveLast();
    // Card 5000 is removed and 9999 added before the ids are all read; the new card must be last
    // and current.
    ASSERT_TRUE(fresh.remove());
    expected.removeLast();
    EXPECT_EQ(fresh.recordCount(), expected.size());
    fresh.addNew();
    fresh.setValue(schema::CardNumber, 9999);
    ASSERT_TRUE(fresh.update());
    expected << 9999;
    EXPECT_EQ(fresh.position(), expected.size() - 1);
    EXPECT_EQ(fresh.value(0).toInt(), 9999);
    // The rest comes in slices while the event loop turns.
    for (int turn = 0; turn < 100; ++turn)
        QCoreApplication::processEvents();
    // Once the loop has turned, the full list must hold both the removal and the new card in
    // place.
    EXPECT_EQ(numbers(fresh), expected);
}

TEST_F(TableBindingTest, TwoConnectionsSeeEachOthersWrites) {
    // A second connection to the same file; a's refresh must pick up b's insert.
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
    // Reading the definition back must give the same fields, types and sizes that cardTable
    // builds.
    EXPECT_EQ(*def, schema::cardTable({QStringLiteral("乙肝1"), QStringLiteral("卡介苗")}));
}

} // namespace
