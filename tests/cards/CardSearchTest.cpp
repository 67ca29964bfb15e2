// Finding a child fast: a card's 姓名 or 父名 holding a text, and the pinyin
// initials kept beside the cards, made for the cards a file already holds and
// kept in step with every save, edit and delete.
#include "TempFolder.h"

#include "cards/CardQuery.h"
#include "schedule/CardSave.h"
#include "store/CardFile.h"
#include "store/CardInitials.h"
#include "store/Database.h"
#include "store/Engine.h"
#include "store/Schema.h"
#include "store/TableBinding.h"

#include <QSqlQuery>

#include <functional>

#include <gtest/gtest.h>

using namespace mirelto;
using namespace mirelto::cards;
using store::CardInitials;

namespace {

QString u(const char *text) {
    return QString::fromUtf8(text);
}

class CardSearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString error;
        path = folder.file(QStringLiteral("New.mdb"));
        ASSERT_TRUE(store::createCardFile(path, {QStringLiteral("乙肝1")}, &error))
            << error.toStdString();
        db = store::Database::open(path, &error);
        ASSERT_TRUE(db);
        // Cards the file held before it kept initials.
        const struct {
            int number;
            const char *father;
            const char *child;
        } rows[] = {{1, "王大力", "王小明"}, {2, "吴刚", "吴晓敏"}, {3, "单田芳", "单雄信"},
                    {4, "李五", "李_明"},    {5, "50%张", "张a明"}, {6, "曾大", ""}};
        store::TableBinding cards(*db, store::schema::CardTable);
        for (const auto &row : rows) {
            cards.addNew();
            cards.setValue(store::schema::CardNumber, row.number);
            cards.setValue(store::schema::CardFather, u(row.father));
            cards.setValue(store::schema::CardChild, u(row.child));
            ASSERT_TRUE(cards.update()) << cards.errorText().toStdString();
        }
        EXPECT_FALSE(CardInitials::kept(*db));
        qint64 lastDone = -1;
        ASSERT_TRUE(CardInitials::build(
            *db, [&lastDone](qint64 done, qint64 total) { lastDone = done == total ? done : -2; },
            &error))
            << error.toStdString();
        EXPECT_EQ(lastDone, 6);
        def = *db->tableDef(store::schema::CardTable);
    }

    // The numbers of the cards a query finds, or {-1} with the error.
    QList<int> run(const CardQuery &query, QString *error = nullptr) {
        const BuiltQuery built = buildCardQuery(def, query);
        if (!built.ok) {
            if (error)
                *error = built.error;
            return {-1};
        }
        store::TableBinding binding(*db, store::schema::CardTable);
        EXPECT_TRUE(binding.setSource(built.source)) << binding.errorText().toStdString();
        QList<int> numbers;
        for (binding.moveFirst(); !binding.eof(); binding.moveNext())
            numbers << binding.value(0).toInt();
        return numbers;
    }
    QList<int> byInitials(const QString &letters, const QString &comparator = QStringLiteral("=")) {
        return run({{initialsField(), comparator, letters}, {}, {}});
    }
    QList<int> containing(const QString &field, const QString &text) {
        return run({{field, containsComparator(), text}, {}, {}});
    }
    qint64 readingsKept() { return db->count(CardInitials::table()).value_or(-1); }
    // Every reading kept, as "card:letters", sorted.
    QStringList readings() {
        QSqlQuery read(db->connection());
        EXPECT_TRUE(read.exec(QStringLiteral("SELECT %1, %2 FROM %3")
                                  .arg(store::quoted(CardInitials::cardField()),
                                       store::quoted(CardInitials::lettersField()),
                                       store::quoted(CardInitials::table()))));
        QStringList rows;
        while (read.next())
            rows << read.value(0).toString() + QLatin1Char(':') + read.value(1).toString();
        rows.sort();
        return rows;
    }

    TempFolder folder;
    QString path;
    std::unique_ptr<store::Database> db;
    store::TableDef def;
};

TEST_F(CardSearchTest, ExistingCardsAreFoundByInitials) {
    struct {
        const char *typed;
        QList<int> found;
    } cases[] = {{"wxm", {1, 2}}, {"WXM", {1, 2}}, {"w x m", {1, 2}}, {"wdl", {1}}, {"wg", {2}},
                 {"sxx", {3}},    {"dxx", {3}},    {"stf", {3}},      {"dtf", {3}}, {"zd", {6}},
                 {"cd", {6}},     {"lm", {4}},     {"50z", {5}},      {"xm", {}},   {"w", {}}};
    for (const auto &c : cases)
        EXPECT_EQ(byInitials(u(c.typed)), c.found) << c.typed;
    // "包含": initials holding the letters anywhere.
    EXPECT_EQ(byInitials(QStringLiteral("xm"), containsComparator()), (QList<int>{1, 2}));
    EXPECT_EQ(byInitials(QStringLiteral("w"), containsComparator()), (QList<int>{1, 2, 4}));
}

TEST_F(CardSearchTest, InitialsFollowEverySaveEditAndDelete) {
    store::TableBinding cards(*db, store::schema::CardTable);
    cards.addNew();
    cards.setValue(store::schema::CardNumber, 7);
    cards.setValue(store::schema::CardChild, u("解放"));
    ASSERT_TRUE(cards.update()) << cards.errorText().toStdString();
    EXPECT_EQ(byInitials(QStringLiteral("xf")), QList<int>{7});
    EXPECT_EQ(byInitials(QStringLiteral("jf")), QList<int>{7});

    ASSERT_TRUE(cards.setPosition(cards.rowOf(cards.currentRowId())));
    cards.setValue(store::schema::CardChild, u("赵云"));
    ASSERT_TRUE(cards.update());
    EXPECT_EQ(byInitials(QStringLiteral("jf")), QList<int>{});
    EXPECT_EQ(byInitials(QStringLiteral("zy")), QList<int>{7});
    // A change of another field leaves the readings as they were.
    cards.setValue(store::schema::CardAddress, u("城关镇"));
    ASSERT_TRUE(cards.update());
    EXPECT_EQ(byInitials(QStringLiteral("zy")), QList<int>{7});

    const qint64 before = readingsKept();
    ASSERT_TRUE(cards.remove());
    EXPECT_EQ(byInitials(QStringLiteral("zy")), QList<int>{});
    EXPECT_EQ(readingsKept(), before - 1);
}

TEST_F(CardSearchTest, RefusedCardLeavesNoReadings) {
    const qint64 before = readingsKept();
    store::TableBinding cards(*db, store::schema::CardTable);
    cards.addNew();
    cards.setValue(store::schema::CardNumber, 1); // taken
    cards.setValue(store::schema::CardChild, u("钱多多"));
    EXPECT_FALSE(cards.update());
    cards.cancelUpdate();
    EXPECT_EQ(readingsKept(), before);
    EXPECT_EQ(byInitials(QStringLiteral("qdd")), QList<int>{});
    EXPECT_FALSE(db->inTransaction());
}

TEST_F(CardSearchTest, CardSavedFromTheMainPanelGetsItsReadings) {
    db.reset(); // the save opens the file itself
    schedule::CardInput input;
    input.numberText = QStringLiteral(" 8");
    input.father = u("仇大");
    input.child = u("仇小红");
    input.born = QDate(2026, 1, 5);
    const schedule::CardSaveResult saved = schedule::CardSave::save(path, input);
    ASSERT_TRUE(saved.ok) << saved.error.toStdString();
    QString error;
    db = store::Database::open(path, &error);
    EXPECT_EQ(byInitials(QStringLiteral("qxh")), QList<int>{8});
    EXPECT_EQ(byInitials(QStringLiteral("cxh")), QList<int>{8});
    EXPECT_EQ(byInitials(QStringLiteral("qd")), QList<int>{8});
}

TEST_F(CardSearchTest, ContainsTakesPercentAndUnderscoreLiterally) {
    struct {
        const char *field;
        const char *text;
        QList<int> found;
    } cases[] = {{"姓名", "明", {1, 4, 5}}, {"姓名", "_", {4}},      {"姓名", "李_", {4}},
                 {"父名", "%", {5}},        {"父名", "50%", {5}},    {"父名", "0%张", {5}},
                 {"父名", "大", {1, 6}},    {"姓名", "单雄信", {3}}, {"姓名", "!", {}},
                 {"住址", "镇", {}}};
    for (const auto &c : cases)
        EXPECT_EQ(containing(u(c.field), u(c.text)), c.found) << c.field << " " << c.text;
}

TEST_F(CardSearchTest, BadSearchesAreRefusedWithAReason) {
    struct {
        CardQuery query;
        const char *message;
    } cases[] = {
        {{{u("姓名"), containsComparator(), QString()}, {}, {}}, "请输入要查找的文字。"},
        {{{u("编号"), containsComparator(), QStringLiteral("1")}, {}, {}},
         "“编号”不是文本字段，不能用“包含”查找。"},
        {{{initialsField(), QStringLiteral("<"), QStringLiteral("wxm")}, {}, {}},
         "按拼音查找只能用“=”或“包含”。"},
        {{{initialsField(), QStringLiteral("="), QString()}, {}, {}},
         "请输入姓名的拼音首字母（字母或数字），例如 wxm。"},
        {{{initialsField(), QStringLiteral("="), u("w%")}, {}, {}},
         "请输入姓名的拼音首字母（字母或数字），例如 wxm。"},
    };
    for (const auto &c : cases) {
        QString error;
        EXPECT_EQ(run(c.query, &error), QList<int>{-1});
        EXPECT_EQ(error, u(c.message));
    }
}

TEST_F(CardSearchTest, JoinsWithAnotherCondition) {
    EXPECT_EQ(run({{initialsField(), QStringLiteral("="), QStringLiteral("wxm")},
                   QStringLiteral("AND"),
                   {u("父名"), containsComparator(), u("吴")}}),
              QList<int>{2});
    EXPECT_EQ(run({{u("编号"), QStringLiteral("="), QStringLiteral("4")},
                   QStringLiteral("OR"),
                   {initialsField(), QStringLiteral("="), QStringLiteral("sxx")}}),
              (QList<int>{3, 4}));
}

TEST_F(CardSearchTest, BuildingTwiceChangesNothing) {
    const qint64 before = readingsKept();
    QString error;
    EXPECT_TRUE(CardInitials::build(*db, {}, &error));
    EXPECT_EQ(readingsKept(), before);
}

// Cards that another program wrote keep no readings: a file restored with an
// empty table of readings, cards appended after the last one filled, and
// readings left for cards that are gone. The opening's check sees each, and
// the fill leaves the readings a save of every card would.
TEST_F(CardSearchTest, ReadingsMissingForCardsWrittenElsewhereAreFilled) {
    const QStringList whole = readings();
    const auto insertCard = [this](int number, const char *father, const char *child) {
        return db->exec(QStringLiteral("INSERT INTO %1 (%2, %3, %4) VALUES (?, ?, ?)")
                            .arg(store::quoted(store::schema::CardTable),
                                 store::quoted(store::schema::CardNumber),
                                 store::quoted(store::schema::CardFather),
                                 store::quoted(store::schema::CardChild)),
                        {number, u(father), u(child)});
    };
    const auto clearReadings = [this] {
        return db->exec(QStringLiteral("DELETE FROM %1").arg(store::quoted(CardInitials::table())));
    };
    struct Case {
        const char *name;
        std::function<bool()> elsewhere;
        qint64 cardsFilled; // the progress's total
    };
    const Case cases[] = {
        {"restored with no readings", clearReadings, 6},
        {"cards appended",
         [&] {
             return insertCard(7, "解放", "") && insertCard(8, "", "") &&
                    insertCard(9, "王", "吴小明");
         },
         3},
        {"the last card deleted",
         [this] {
             return db->exec(QStringLiteral("DELETE FROM %1 WHERE %2 = 9")
                                 .arg(store::quoted(store::schema::CardTable),
                                      store::quoted(store::schema::CardNumber)));
         },
         0},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(c.elsewhere()) << c.name;
        EXPECT_FALSE(CardInitials::complete(*db)) << c.name;
        qint64 lastDone = -1;
        qint64 lastTotal = -1;
        QString error;
        ASSERT_TRUE(CardInitials::build(
            *db,
            [&](qint64 done, qint64 total) {
                lastDone = done;
                lastTotal = total;
            },
            &error))
            << c.name << error.toStdString();
        EXPECT_TRUE(CardInitials::complete(*db)) << c.name;
        EXPECT_EQ(lastTotal, c.cardsFilled) << c.name;
        EXPECT_EQ(lastDone, c.cardsFilled) << c.name;
    }
    // What a save of each card keeps, the cards of the other program found.
    EXPECT_EQ(byInitials(QStringLiteral("jf")), QList<int>{7});
    EXPECT_EQ(byInitials(QStringLiteral("wxm")), (QList<int>{1, 2}));
    const QStringList filled = readings();
    QSqlQuery ids(db->connection());
    ASSERT_TRUE(ids.exec(
        QStringLiteral("SELECT rowid FROM %1").arg(store::quoted(store::schema::CardTable))));
    QList<qint64> cards;
    while (ids.next())
        cards << ids.value(0).toLongLong();
    ids.finish();
    ASSERT_TRUE(clearReadings());
    QString error;
    for (qint64 card : cards)
        ASSERT_TRUE(CardInitials::writeFor(*db, card, &error)) << error.toStdString();
    EXPECT_EQ(readings(), filled);
    EXPECT_EQ(filled.size(), whole.size() + 2); // 解放 reads two ways
}

// The first fill of a file's cards (on SQLite straight through its own
// interface, on the server in slices of cards and rows) keeps the same
// readings as a save of each card, for more cards than one slice of rows.
TEST_F(CardSearchTest, FirstFillKeepsWhatASaveKeeps) {
    const QString characters = u("王李张刘单曾解小明晓敏大力刚雄信芳");
    ASSERT_TRUE(db->transaction());
    for (int i = 0; i < 600; ++i) {
        const auto nameOf = [&characters](int seed) {
            QString name;
            for (int at = 0; at < 3; ++at, seed /= 7)
                name += characters.at((seed + at * 5) % characters.size());
            return name;
        };
        ASSERT_TRUE(db->exec(QStringLiteral("INSERT INTO %1 (%2, %3, %4) VALUES (?, ?, ?)")
                                 .arg(store::quoted(store::schema::CardTable),
                                      store::quoted(store::schema::CardNumber),
                                      store::quoted(store::schema::CardFather),
                                      store::quoted(store::schema::CardChild)),
                             {100 + i, nameOf(3 * i), nameOf(3 * i + 1)}));
    }
    ASSERT_TRUE(
        db->exec(QStringLiteral("DROP TABLE %1").arg(store::quoted(CardInitials::table()))));
    ASSERT_TRUE(db->commit());
    QString error;
    ASSERT_TRUE(CardInitials::build(*db, {}, &error)) << error.toStdString();
    const QStringList filled = readings();
    EXPECT_GT(filled.size(), 1200);
    EXPECT_EQ(filled.size(), readingsKept());

    QSqlQuery ids(db->connection());
    ASSERT_TRUE(ids.exec(
        QStringLiteral("SELECT rowid FROM %1").arg(store::quoted(store::schema::CardTable))));
    QList<qint64> cards;
    while (ids.next())
        cards << ids.value(0).toLongLong();
    ids.finish();
    ASSERT_TRUE(db->transaction());
    for (qint64 card : cards)
        ASSERT_TRUE(CardInitials::writeFor(*db, card, &error)) << error.toStdString();
    ASSERT_TRUE(db->commit());
    EXPECT_EQ(readings(), filled);
    // Both readings of a surname read two ways.
    const QString kept = filled.join(QLatin1Char(' ')) + QLatin1Char(' ');
    EXPECT_TRUE(kept.contains(QStringLiteral(":sxx ")) && kept.contains(QStringLiteral(":dxx ")))
        << kept.toStdString();
}

// The initials search reads the index on the readings, not every card.
TEST_F(CardSearchTest, InitialsSearchUsesItsIndex) {
    if (store::Engine::onServer())
        GTEST_SKIP() << "SQLite's plan";
    const BuiltQuery built = buildCardQuery(
        def, {{initialsField(), QStringLiteral("="), QStringLiteral("wxm")}, {}, {}});
    ASSERT_TRUE(built.ok);
    QSqlQuery plan(db->connection());
    plan.prepare(QStringLiteral("EXPLAIN QUERY PLAN SELECT rowid FROM %1 WHERE %2 ORDER BY rowid")
                     .arg(store::quoted(store::schema::CardTable), built.source.where));
    plan.addBindValue(built.source.values.first());
    ASSERT_TRUE(plan.exec());
    QString text;
    while (plan.next())
        text += plan.value(3).toString() + QLatin1Char('\n');
    EXPECT_TRUE(text.contains(QStringLiteral("拼音_首字母"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("SCAN \"儿童建卡数据库\"")) ||
                 text.contains(QStringLiteral("SCAN 儿童建卡数据库\n")))
        << text.toStdString();
}

} // namespace
