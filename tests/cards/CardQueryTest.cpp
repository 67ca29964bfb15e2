#include "cards/CardQuery.h"
#include "TempFolder.h"
#include "store/CardFile.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "store/TableBinding.h"

#include <gtest/gtest.h>

using namespace mirelto;
using namespace mirelto::cards;

namespace {

class CardQueryTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString error;
        const QString path = folder.file(QStringLiteral("New.mdb"));
        ASSERT_TRUE(store::createCardFile(path, {QStringLiteral("乙肝1")}, &error))
            << error.toStdString();
        db = store::Database::open(path, &error);
        ASSERT_TRUE(db);
        store::TableBinding cards(*db, store::schema::CardTable);
        const struct {
            int number;
            const char *father;
            const char *child;
            QDate born;
        } rows[] = {{1, "张三", "张小", QDate(2003, 1, 1)},
                    {15, "O'Brien", "李四", QDate(2002, 12, 31)},
                    {20, "王五", "王'; DROP", QDate(2004, 5, 1)}};
        for (const auto &row : rows) {
            cards.addNew();
            cards.setValue(store::schema::CardNumber, row.number);
            cards.setValue(store::schema::CardFather, QString::fromUtf8(row.father));
            cards.setValue(store::schema::CardChild, QString::fromUtf8(row.child));
            cards.setValue(store::schema::CardBirth, row.born);
            ASSERT_TRUE(cards.update()) << cards.errorText().toStdString();
        }
        def = *db->tableDef(store::schema::CardTable);
    }

    // The numbers of the cards a query finds, or -1 with the error.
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

    TempFolder folder;
    std::unique_ptr<store::Database> db;
    store::TableDef def;
};

TEST_F(CardQueryTest, ValuesAreTypedByHowTheyRead) {
    EXPECT_EQ(kindOf(QStringLiteral("12")), ValueKind::Number);
    EXPECT_EQ(kindOf(QStringLiteral(" 1.5 ")), ValueKind::Number);
    EXPECT_EQ(kindOf(QStringLiteral("2003-5-1")), ValueKind::Date);
    EXPECT_EQ(kindOf(QStringLiteral("男")), ValueKind::Text);
    EXPECT_EQ(kindOf(QStringLiteral("O'Brien")), ValueKind::Text);
}

struct QueryCase {
    const char *name;
    CardQuery query;
    QList<int> expected; // {-1}: refused
};

class CardQueries : public CardQueryTest, public ::testing::WithParamInterface<QueryCase> {};

TEST_P(CardQueries, FindTheRightCards) {
    const QueryCase &c = GetParam();
    QString error;
    EXPECT_EQ(run(c.query, &error), c.expected) << c.name << " " << error.toStdString();
    if (c.expected == QList<int>{-1}) {
        EXPECT_FALSE(error.isEmpty()) << c.name;
    }
}

const QString Number = QStringLiteral("编号");
const QString Father = QStringLiteral("父名");
const QString Child = QStringLiteral("姓名");
const QString Born = QStringLiteral("出生日期");

INSTANTIATE_TEST_SUITE_P(
    Cards, CardQueries,
    ::testing::Values(
        QueryCase{"number equal", {{Number, "=", "15"}, "", {}}, {15}},
        QueryCase{"number with blanks", {{Number, ">=", " 15 "}, "", {}}, {15, 20}},
        QueryCase{"date from", {{Born, ">=", "2003-1-1"}, "", {}}, {1, 20}},
        QueryCase{"date in another form", {{Born, "<", "2003/01/01"}, "", {}}, {15}},
        QueryCase{"text", {{Father, "=", "张三"}, "", {}}, {1}},
        QueryCase{"apostrophe is a value", {{Father, "=", "O'Brien"}, "", {}}, {15}},
        QueryCase{"sql fragment is a value", {{Child, "=", "王'; DROP"}, "", {}}, {20}},
        QueryCase{"fragment finds nothing", {{Father, "=", "x' OR '1'='1"}, "", {}}, {}},
        QueryCase{"or", {{Born, ">=", "2003-1-1"}, "OR", {Number, "<", "15"}}, {1, 20}},
        QueryCase{"and", {{Born, ">=", "2003-1-1"}, "AND", {Number, ">", "5"}}, {20}},
        QueryCase{
            "second ignored without joiner", {{Number, "=", "1"}, "", {Child, "=", "12"}}, {1}},
        QueryCase{"not equal", {{Number, "<>", "1"}, "", {}}, {15, 20}},
        QueryCase{"text field with number", {{Child, "=", "12"}, "", {}}, {-1}},
        QueryCase{"text field with date", {{Child, "=", "2003-5-1"}, "", {}}, {-1}},
        QueryCase{"number field with text", {{Number, "=", "abc"}, "", {}}, {-1}},
        QueryCase{"date field with text", {{Born, "=", "明天"}, "", {}}, {-1}},
        QueryCase{"date field with number", {{Born, "=", "5"}, "", {}}, {-1}},
        QueryCase{
            "second condition mismatch", {{Number, "=", "1"}, "OR", {Child, "=", "12"}}, {-1}},
        QueryCase{"field that is not a field", {{"编号] OR 1=1 --", "=", "1"}, "", {}}, {-1}},
        QueryCase{"comparator that is not offered", {{Number, "= 1 OR 1 =", "1"}, "", {}}, {-1}},
        QueryCase{"joiner that is not offered",
                  {{Number, "=", "1"}, "OR 1=1 OR", {Number, "=", "1"}},
                  {-1}}),
    [](const auto &param) { return std::to_string(param.index); });

TEST_F(CardQueryTest, MismatchMessageNamesFieldAndValue) {
    const BuiltQuery built = buildCardQuery(def, {{Child, "=", "12"}, "", {}});
    ASSERT_FALSE(built.ok);
    EXPECT_TRUE(built.error.contains(Child));
    EXPECT_TRUE(built.error.contains(QStringLiteral("12")));
    EXPECT_TRUE(built.error.contains(QStringLiteral("不匹配")));
}

TEST_F(CardQueryTest, TableIsIntactAfterHostileValues) {
    run({{Father, "=", "'; DROP TABLE \"儿童建卡数据库\"; --"}, "", {}});
    EXPECT_EQ(db->count(store::schema::CardTable).value(), 3);
}

} // namespace
