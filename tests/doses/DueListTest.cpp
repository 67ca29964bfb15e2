#include "doses/DueList.h"
#include "TempFolder.h"
#include "doses/CsvText.h"
#include "doses/DoseScan.h"
#include "doses/DoseTally.h"
#include "doses/DueListOrder.h"
#include "store/CardFile.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "store/WorkPacer.h"

#include <QSqlQuery>

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <set>
#include <thread>
#include <tuple>

using namespace mirelto;
using namespace mirelto::doses;

namespace {

// Three vaccines; each card lists (date, mark) per vaccine, "" for none.
struct Card {
    int number;
    const char *child;
    const char *dates[3];
    const char *marks[3];
};

const Card Cards[] = {
    {1, "甲", {"2005-03-01", "2005-03-05", "2005-04-01"}, {"", "", ""}},
    {2, "乙", {"2005-03-05", "2005-02-20", ""}, {"", "", ""}},
    {3, "丙", {"2005-03-08", "2005-02-27", "2005-03-02"}, {"已种", "", ""}},
    {4, "丁", {"2005-03-09", "2005-03-01", "2005-03-31"}, {"", "已种", "已种"}},
    {5, "戊", {"", "", "2005-03-05"}, {"", "", ""}},
};

class CardFixture : public ::testing::Test {
protected:
    void SetUp() override {
        QString error;
        const QString path = folder.file(QStringLiteral("New.mdb"));
        ASSERT_TRUE(store::createCardFile(
            path, {QStringLiteral("乙肝1"), QStringLiteral("卡介苗"), QStringLiteral("脊灰1")},
            &error))
            << error.toStdString();
        db = store::Database::open(path, &error);
        ASSERT_TRUE(db);
        for (const Card &card : Cards) {
            QVariantList values{card.number, QString::fromUtf8(card.child),
                                QStringLiteral("父%1").arg(card.number),
                                QStringLiteral("住址%1").arg(card.number)};
            for (int v = 0; v < 3; ++v) {
                values << (card.dates[v][0] ? QVariant(QString::fromUtf8(card.dates[v]))
                                            : QVariant());
                values << (card.marks[v][0] ? QVariant(QString::fromUtf8(card.marks[v]))
                                            : QVariant());
            }
            ASSERT_TRUE(
                db->exec(QStringLiteral("INSERT INTO \"儿童建卡数据库\" (\"编号\", \"姓名\", "
                                        "\"父名\", \"住址\", \"乙肝1\", \"接种(1)\", \"卡介苗\", "
                                        "\"接种(2)\", \"脊灰1\", \"接种(3)\") VALUES "
                                        "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                         values))
                << db->errorText().toStdString();
        }
    }

    TempFolder folder;
    std::unique_ptr<store::Database> db;
};

// "编号 疫苗 日期 逾期" for each dose, in the list's order.
QStringList listed(const DueResult &result) {
    QStringList lines;
    for (const DueDose &dose : result.doses)
        lines << QStringLiteral("%1 %2 %3 %4")
                     .arg(dose.number)
                     .arg(dose.vaccine, dose.due.toString(Qt::ISODate))
                     .arg(dose.daysOverdue);
    return lines;
}

struct DueCase {
    const char *name;
    QDate from;
    QDate to;
    const char *vaccine;
    bool overdue;
    QStringList expected;
};

class DueListTest : public CardFixture, public ::testing::WithParamInterface<DueCase> {};

TEST_P(DueListTest, ListsTheUnmarkedDosesOfTheRange) {
    const DueCase &c = GetParam();
    const DueResult result =
        findDueDoses(*db, {c.from, c.to, QString::fromUtf8(c.vaccine), c.overdue});
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(listed(result), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DueListTest,
    ::testing::Values(
        // Edges of the range count; a marked dose (3 乙肝1, 4 卡介苗, 4 脊灰1) never;
        // a card without a date (5) has no dose of that vaccine; 4/1 is outside.
        DueCase{"week_all",
                QDate(2005, 3, 1),
                QDate(2005, 3, 8),
                "",
                false,
                {"1 乙肝1 2005-03-01 0", "3 脊灰1 2005-03-02 0", "1 卡介苗 2005-03-05 0",
                 "2 乙肝1 2005-03-05 0", "5 脊灰1 2005-03-05 0"}},
        DueCase{"overdue_on",
                QDate(2005, 3, 1),
                QDate(2005, 3, 8),
                "",
                true,
                {"2 卡介苗 2005-02-20 9", "3 卡介苗 2005-02-27 2", "1 乙肝1 2005-03-01 0",
                 "3 脊灰1 2005-03-02 0", "1 卡介苗 2005-03-05 0", "2 乙肝1 2005-03-05 0",
                 "5 脊灰1 2005-03-05 0"}},
        DueCase{"one_vaccine",
                QDate(2005, 3, 1),
                QDate(2005, 3, 31),
                "乙肝1",
                false,
                {"1 乙肝1 2005-03-01 0", "2 乙肝1 2005-03-05 0", "4 乙肝1 2005-03-09 0"}},
        DueCase{"one_vaccine_overdue",
                QDate(2005, 3, 1),
                QDate(2005, 3, 1),
                "卡介苗",
                true,
                {"2 卡介苗 2005-02-20 9", "3 卡介苗 2005-02-27 2"}},
        DueCase{"single_day",
                QDate(2005, 3, 9),
                QDate(2005, 3, 9),
                "",
                false,
                {"4 乙肝1 2005-03-09 0"}},
        DueCase{"nothing_due", QDate(2006, 1, 1), QDate(2006, 1, 7), "", false, {}}),
    [](const ::testing::TestParamInfo<DueCase> &row) { return std::string(row.param.name); });

// The week of 2005-03-01 with the overdue doses, sorted: "编号 疫苗" per dose.
// Its own order is 2卡介苗 3卡介苗 1乙肝1 3脊灰1 1卡介苗 2乙肝1 5脊灰1; the
// children are 甲1 乙2 丙3 戊5, in pinyin 丙 甲 戊 乙 (by code point 丙 乙 戊 甲).
struct OrderCase {
    const char *name;
    DueOrder order;
    const char *expected;
};

class DueOrderTest : public CardFixture, public ::testing::WithParamInterface<OrderCase> {};

QString numbersAndVaccines(const DueEntries &list, const std::vector<quint32> &rows) {
    QStringList doses;
    for (const quint32 row : rows) {
        const DueEntry &entry = list.entries.at(row);
        doses << QString::number(entry.number) + list.vaccines.at(entry.column).left(1);
    }
    return doses.join(u' ');
}

TEST_P(DueOrderTest, SortsTheListAndKeepsItsOrderAmongEquals) {
    const OrderCase &c = GetParam();
    const DueEntries list = findDueEntries(*db, {QDate(2005, 3, 1), QDate(2005, 3, 8), {}, true});
    ASSERT_TRUE(list.ok);
    QString error;
    std::vector<quint32> rows;
    ASSERT_TRUE(dueListRows(*db, list, c.order, nullptr, &rows, &error)) << error.toStdString();
    EXPECT_EQ(numbersAndVaccines(list, rows).toStdString(), c.expected);
}

constexpr auto Up = Qt::AscendingOrder;
constexpr auto Down = Qt::DescendingOrder;

INSTANTIATE_TEST_SUITE_P(
    Orders, DueOrderTest,
    ::testing::Values(OrderCase{"own", {DueOrder::ListOrder, Up}, "2卡 3卡 1乙 3脊 1卡 2乙 5脊"},
                      OrderCase{"number", {0, Up}, "1乙 1卡 2卡 2乙 3卡 3脊 5脊"},
                      OrderCase{"numberDown", {0, Down}, "5脊 3卡 3脊 2卡 2乙 1乙 1卡"},
                      OrderCase{"childByPinyin", {1, Up}, "3卡 3脊 1乙 1卡 5脊 2卡 2乙"},
                      OrderCase{"childDown", {1, Down}, "2卡 2乙 5脊 1乙 1卡 3卡 3脊"},
                      OrderCase{"father", {2, Down}, "5脊 3卡 3脊 2卡 2乙 1乙 1卡"},
                      OrderCase{"address", {3, Up}, "1乙 1卡 2卡 2乙 3卡 3脊 5脊"},
                      // The vaccines as the vaccine table lists them: 乙肝1, 卡介苗, 脊灰1.
                      OrderCase{"vaccine", {4, Up}, "1乙 2乙 2卡 3卡 1卡 3脊 5脊"},
                      OrderCase{"dueDown", {5, Down}, "1卡 2乙 5脊 3脊 1乙 3卡 2卡"},
                      OrderCase{"overdue", {6, Up}, "1乙 3脊 1卡 2乙 5脊 3卡 2卡"},
                      OrderCase{"overdueDown", {6, Down}, "2卡 3卡 1乙 3脊 1卡 2乙 5脊"},
                      OrderCase{"recentOverdueFirst",
                                {DueOrder::RecentOverdueFirst, Up},
                                "3卡 2卡 1乙 3脊 1卡 2乙 5脊"}),
    [](const ::testing::TestParamInfo<OrderCase> &row) { return std::string(row.param.name); });

// A name sorted by reads the cards as they are now: a card gone since the
// list was made sorts as an empty name, first; a stop leaves the list as it was.
TEST_F(CardFixture, SortByNameOfCardsGoneAndStopped) {
    const DueEntries list = findDueEntries(*db, {QDate(2005, 3, 1), QDate(2005, 3, 8), {}, true});
    ASSERT_TRUE(db->exec(QStringLiteral("DELETE FROM \"儿童建卡数据库\" WHERE \"编号\" = 5")));
    QString error;
    std::vector<quint32> rows{6, 5, 4, 3, 2, 1, 0};
    store::WorkPacer stopAtOnce([] { return false; }, 0);
    EXPECT_FALSE(dueListRows(*db, list, {1, Qt::AscendingOrder}, &stopAtOnce, &rows, &error));
    EXPECT_EQ(error, QStringLiteral("已取消。"));
    EXPECT_EQ(rows, (std::vector<quint32>{6, 5, 4, 3, 2, 1, 0}));
    ASSERT_TRUE(dueListRows(*db, list, {1, Qt::AscendingOrder}, nullptr, &rows, &error));
    EXPECT_EQ(numbersAndVaccines(list, rows), QStringLiteral("5脊 3卡 3脊 1乙 1卡 2卡 2乙"));
    // Without the names' index the cards themselves are read, to the same order.
    ASSERT_TRUE(db->exec(QStringLiteral("DROP INDEX \"查询_姓名\"")));
    ASSERT_TRUE(dueListRows(*db, list, {1, Qt::DescendingOrder}, nullptr, &rows, &error));
    EXPECT_EQ(numbersAndVaccines(list, rows), QStringLiteral("2卡 2乙 1乙 1卡 3卡 3脊 5脊"));
}

// The window's thread only turns its event loop while a big file is read:
// every card is read on the scan's own threads, so a slow turn (a progress
// window shown, a repaint) never holds up a part of the pass.
TEST_F(CardFixture, BigFileIsReadOffTheWindowsThread) {
    if (doseScanParts() < 2)
        GTEST_SKIP() << "one core: the pass is not cut into parts";
    // Row ids far apart make the file big enough to be read in parts.
    ASSERT_TRUE(db->exec(QStringLiteral("INSERT INTO \"儿童建卡数据库\" (rowid, \"编号\", "
                                        "\"姓名\", \"乙肝1\") VALUES (40000, 6, '己', "
                                        "'2005-03-02')")));
    const auto def = db->tableDef(QStringLiteral("儿童建卡数据库"));
    ASSERT_TRUE(def);
    std::mutex lock;
    std::set<std::thread::id> readers;
    int cards = 0;
    store::WorkPacer pacer([] { return true; }, 0);
    QString error;
    ASSERT_TRUE(scanDoses(
        *db, store::vaccineColumns(*def),
        [&](int, const ScannedCard &) {
            const std::lock_guard guard(lock);
            readers.insert(std::this_thread::get_id());
            ++cards;
        },
        &pacer, &error))
        << error.toStdString();
    EXPECT_EQ(cards, 6);
    EXPECT_EQ(readers.count(std::this_thread::get_id()), 0u);
}

TEST_F(CardFixture, EmptyMarkTextCountsAsNotGiven) {
    ASSERT_TRUE(db->exec(QStringLiteral("UPDATE \"儿童建卡数据库\" SET \"接种(1)\" = '' "
                                        "WHERE \"编号\" = 3")));
    const DueResult result = findDueDoses(*db, {QDate(2005, 3, 8), QDate(2005, 3, 8), {}, false});
    EXPECT_EQ(listed(result), QStringList{QStringLiteral("3 乙肝1 2005-03-08 0")});
}

TEST_F(CardFixture, RefusesAReversedRangeAndAnUnknownVaccine) {
    DueResult result = findDueDoses(*db, {QDate(2005, 3, 8), QDate(2005, 3, 1), {}, false});
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, QStringLiteral("日期范围不正确：起始日期不能晚于结束日期。"));
    // A typed name never reaches the statement: it must be one of the table's columns.
    result = findDueDoses(
        *db, {QDate(2005, 3, 1), QDate(2005, 3, 8), QStringLiteral("乙肝1] FROM x; --"), false});
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, QStringLiteral("数据库中没有疫苗“乙肝1] FROM x; --”。"));
}

// Overdue doses as far back as the period chosen: card 2's 卡介苗 is 9 days
// overdue on 2005-03-01, card 3's 2 days.
TEST_F(CardFixture, OverduePeriodBoundsHowFarBackTheListGoes) {
    const struct {
        int days;
        QStringList overdue;
    } cases[] = {
        {AllOverdue, {"2 卡介苗 2005-02-20 9", "3 卡介苗 2005-02-27 2"}},
        {9, {"2 卡介苗 2005-02-20 9", "3 卡介苗 2005-02-27 2"}},
        {8, {"3 卡介苗 2005-02-27 2"}},
        {1, {}},
    };
    for (const auto &c : cases) {
        DueRequest request{QDate(2005, 3, 1), QDate(2005, 3, 1), {}, true};
        request.overdueDays = c.days;
        const DueResult result = findDueDoses(*db, request);
        ASSERT_TRUE(result.ok) << result.error.toStdString();
        QStringList overdue;
        for (const QString &line : listed(result)) {
            if (!line.endsWith(QStringLiteral(" 0")))
                overdue << line;
        }
        EXPECT_EQ(overdue, c.overdue) << c.days;
        const DueEntries entries = findDueEntries(*db, request);
        EXPECT_EQ(entries.overdue, c.overdue.size()) << c.days;
        EXPECT_EQ(entries.entries.size(), result.doses.size()) << c.days;
    }
}

// The list reads the cards in one pass and needs no index of its own; a
// pass the operator stops lists nothing.
TEST_F(CardFixture, ListNeedsNoIndexAndStopsWhenAsked) {
    QSqlQuery indexes(db->connection());
    ASSERT_TRUE(indexes.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' "
                                            "AND name LIKE '应种%'")));
    EXPECT_FALSE(indexes.next());

    int turns = 0;
    store::WorkPacer stopAtOnce(
        [&] {
            ++turns;
            return false;
        },
        0);
    const DueEntries stopped =
        findDueEntries(*db, {QDate(2005, 3, 1), QDate(2005, 3, 8), {}, true}, &stopAtOnce);
    EXPECT_FALSE(stopped.ok);
    EXPECT_EQ(stopped.error, QStringLiteral("已取消。"));
    EXPECT_TRUE(stopped.entries.empty());
    EXPECT_EQ(turns, 1);

    turns = 0;
    store::WorkPacer everyCard(
        [&] {
            ++turns;
            return true;
        },
        0);
    const DueEntries whole =
        findDueEntries(*db, {QDate(2005, 3, 1), QDate(2005, 3, 8), {}, true}, &everyCard);
    EXPECT_TRUE(whole.ok);
    EXPECT_GE(turns, 1);
    EXPECT_FALSE(tallyDoses(*db, 2005, 3, &stopAtOnce).ok);
}

// A list longer than one sorting run is merged in slices; it comes out in
// the list's order (date, 编号, vaccine) all the same, with turns between.
TEST_F(CardFixture, ALongListIsMergedInTheListsOrder) {
    ASSERT_TRUE(db->exec(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 100 UNION ALL SELECT i + 1 FROM n WHERE i < 70099) "
        "INSERT INTO \"儿童建卡数据库\" (\"编号\", \"乙肝1\", \"卡介苗\", \"脊灰1\") "
        "SELECT i, date('2005-03-01', '-' || (i * 7919 % 3001) || ' days'), "
        "date('2005-03-01', '-' || (i * 104729 % 997) || ' days'), "
        "date('2005-03-01', '-' || ((70099 - i) % 1201) || ' days') FROM n")))
        << db->errorText().toStdString();
    ASSERT_TRUE(db->exec(QStringLiteral(
        "UPDATE \"儿童建卡数据库\" SET \"接种(1)\" = '已种' WHERE \"编号\" % 3 = 0")));
    int turns = 0;
    store::WorkPacer everyStep(
        [&] {
            ++turns;
            return true;
        },
        0);
    const DueEntries list =
        findDueEntries(*db, {QDate(2005, 3, 1), QDate(2005, 3, 1), {}, true}, &everyStep);
    ASSERT_TRUE(list.ok);
    ASSERT_GT(list.entries.size(), 2u * 65536u);
    std::vector<DueEntry> expected = list.entries;
    std::sort(expected.begin(), expected.end(), [](const DueEntry &a, const DueEntry &b) {
        return std::tuple(a.dueDay, a.number, qint64(a.column)) <
               std::tuple(b.dueDay, b.number, qint64(b.column));
    });
    const auto same = [](const DueEntry &a, const DueEntry &b) {
        return a.rowid == b.rowid && a.column == b.column && a.number == b.number &&
               a.dueDay == b.dueDay;
    };
    EXPECT_TRUE(std::equal(list.entries.begin(), list.entries.end(), expected.begin(), same));
    EXPECT_GT(turns, int(list.entries.size() / 65536) * 2);

    // The pass may run in parts at once: the tally adds them up, and a stop
    // ends every part.
    QSqlQuery count(db->connection());
    ASSERT_TRUE(count.exec(
        QStringLiteral("SELECT count(*) FROM \"儿童建卡数据库\" WHERE \"接种(1)\" = '已种' AND "
                       "\"乙肝1\" BETWEEN '2004-02-01' AND '2004-02-29'")));
    ASSERT_TRUE(count.next());
    const DoseTallyResult tally = tallyDoses(*db, 2004, 2);
    ASSERT_TRUE(tally.ok);
    EXPECT_GT(count.value(0).toLongLong(), 0);
    EXPECT_EQ(tally.lines.at(0).doses, count.value(0).toLongLong());
    EXPECT_EQ(tally.total, tally.lines.at(0).doses);

    int left = 3;
    store::WorkPacer stopSoon([&] { return --left > 0; }, 0);
    const DueEntries stopped =
        findDueEntries(*db, {QDate(2005, 3, 1), QDate(2005, 3, 1), {}, true}, &stopSoon);
    EXPECT_FALSE(stopped.ok);
    EXPECT_EQ(stopped.error, QStringLiteral("已取消。"));
    EXPECT_TRUE(stopped.entries.empty());
}

TEST_F(CardFixture, RowsAndTitleAsTheOperatorReadsThem) {
    const DueResult result = findDueDoses(*db, {QDate(2005, 3, 1), QDate(2005, 3, 1), {}, true});
    ASSERT_GE(result.doses.size(), 1);
    EXPECT_EQ(dueListRow(result.doses.first()),
              (QStringList{"2", "乙", "父2", "住址2", "卡介苗", "2005-2-20", "9"}));
    EXPECT_EQ(dueListTitle({QDate(2005, 3, 1), QDate(2005, 3, 8), {}, false}),
              QStringLiteral("2005年3月1日至2005年3月8日应种名单"));
}

// The tally counts marked doses on the month's first and last day, not the
// unmarked ones nor those of the days around it.
TEST_F(CardFixture, TallyOfAMonthCountsMarkedDosesOnItsFirstAndLastDay) {
    ASSERT_TRUE(db->exec(QStringLiteral("UPDATE \"儿童建卡数据库\" SET \"接种(1)\" = '已种' "
                                        "WHERE \"编号\" = 1")));
    ASSERT_TRUE(db->exec(QStringLiteral("UPDATE \"儿童建卡数据库\" SET \"接种(2)\" = '已种', "
                                        "\"卡介苗\" = '2005-02-28' WHERE \"编号\" = 2")));
    const DoseTallyResult tally = tallyDoses(*db, 2005, 3);
    ASSERT_TRUE(tally.ok) << tally.error.toStdString();
    EXPECT_EQ(tallyRows(tally),
              (QList<QStringList>{{"乙肝1", "2"}, {"卡介苗", "1"}, {"脊灰1", "1"}, {"合计", "4"}}));
    EXPECT_EQ(tallyDoses(*db, 2005, 2).total, 1);
    EXPECT_EQ(tallyDoses(*db, 2005, 4).total, 0);
}

struct CsvCase {
    const char *name;
    QStringList fields;
    QByteArray line;
};

class CsvTest : public ::testing::TestWithParam<CsvCase> {};

TEST_P(CsvTest, QuotesOnlyWhatNeedsIt) {
    const QByteArray bytes = csv::document({QStringLiteral("编号")}, {GetParam().fields});
    EXPECT_EQ(bytes, QByteArray("\xEF\xBB\xBF") + QByteArray("\xE7\xBC\x96\xE5\x8F\xB7\r\n") +
                         GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CsvTest,
    ::testing::Values(
        CsvCase{"plain", {"1", "张三"}, "1,\xE5\xBC\xA0\xE4\xB8\x89\r\n"},
        CsvCase{"comma", {"a,b", "c"}, "\"a,b\",c\r\n"},
        CsvCase{"quote", {"say \"hi\""}, "\"say \"\"hi\"\"\"\r\n"},
        CsvCase{"line_break", {"x\r\ny", "z\n"}, "\"x\r\ny\",\"z\n\"\r\n"},
        CsvCase{"empty", {"", ""}, ",\r\n"},
        // Cells a spreadsheet would run as formulas stay text.
        CsvCase{"formula",
                {"=HYPERLINK(\"http://x\",\"y\")"},
                "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\"\r\n"},
        CsvCase{"plus_minus_at", {"+1", "-1", "@SUM(A1)"}, "'+1,'-1,'@SUM(A1)\r\n"},
        CsvCase{"tab", {"\tx"}, "'\tx\r\n"}, CsvCase{"carriage_return", {"\rx"}, "\"'\rx\"\r\n"},
        CsvCase{"sign_inside", {"a=b", "1-2"}, "a=b,1-2\r\n"},
        // What a spreadsheet drops before reading a cell does not hide a formula.
        CsvCase{"blank_first", {" =1+1", "  -2"}, "' =1+1,'  -2\r\n"},
        CsvCase{"full_width_blank_first", {"\xE3\x80\x80=1+1"}, "'\xE3\x80\x80=1+1\r\n"},
        CsvCase{"line_feed_first", {"\n=1+1"}, "\"'\n=1+1\"\r\n"},
        CsvCase{"byte_order_mark_after_blank", {" \xEF\xBB\xBF=1+1"}, "' \xEF\xBB\xBF=1+1\r\n"},
        CsvCase{"full_width_signs",
                {"\xEF\xBC\x9D"
                 "1+1",
                 "\xEF\xBC\x8B"
                 "1",
                 "\xEF\xBC\x8D"
                 "1",
                 "\xEF\xBC\xA0"
                 "A1"},
                "'\xEF\xBC\x9D"
                "1+1,'\xEF\xBC\x8B"
                "1,'\xEF\xBC\x8D"
                "1,'\xEF\xBC\xA0"
                "A1\r\n"},
        // Blanks before plain text, or nothing but blanks, stay as they are.
        CsvCase{"blank_before_text",
                {" 1+1", "\xE3\x80\x80\xE5\xBC\xA0", " "},
                " 1+1,\xE3\x80\x80\xE5\xBC\xA0, \r\n"}),
    [](const ::testing::TestParamInfo<CsvCase> &row) { return std::string(row.param.name); });

// A byte-order mark first, which text read from UTF-8 would drop.
TEST(Csv, ByteOrderMarkBeforeAFormula) {
    EXPECT_EQ(csv::field(QChar(0xFEFF) + QStringLiteral("=1+1")), QByteArray("'\xEF\xBB\xBF=1+1"));
    EXPECT_EQ(csv::field(QChar(0xFEFF) + QStringLiteral("1+1")), QByteArray("\xEF\xBB\xBF"
                                                                            "1+1"));
}

} // namespace
