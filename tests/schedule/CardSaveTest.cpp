// The card save: what a stored card holds, and every refusal leaving the card
// file exactly as it was.
#include "schedule/CardSave.h"
#include "store/CardFile.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "store/TableBinding.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <functional>

using namespace mirelto;
using namespace mirelto::schedule;
namespace schema = mirelto::store::schema;

namespace {

// The vaccine columns every test's card file is created with; field() reads positions from
// schema::cardTable of this same list, so they match the stored records.
const QStringList Vaccines = {QStringLiteral("卡介苗"), QStringLiteral("乙肝1"),
                              QStringLiteral("脊灰1")};

// A card that saves: number text with a leading blank, texts within their limits, and only
// scheduled vaccines that have a column.
CardInput goodCard() {
    CardInput card;
    card.numberText = QStringLiteral(" 20050001");
    card.father = QStringLiteral("王大明");
    card.child = QStringLiteral("王小明");
    card.address = QStringLiteral("城关镇东街12号");
    card.sex = QStringLiteral("男");
    card.born = QDate(2005, 3, 1);
    card.schedule = {{QStringLiteral("卡介苗"), QDate(2005, 3, 21)},
                     {QStringLiteral("乙肝1"), QDate(2005, 3, 21)},
                     {QStringLiteral("脊灰1"), QDate(2005, 5, 1)}};
    return card;
}

// Each test gets its own TempFolder, as a member, and SetUp creates an empty card file New.mdb in
// it.
class CardSaveFile : public ::testing::Test {
protected:
    void SetUp() override {
        QString error;
        ASSERT_TRUE(store::createCardFile(path(), Vaccines, &error)) << error.toStdString();
    }
    QString path() const { return m_folder.file(QStringLiteral("New.mdb")); }
    // Reopens the file on each call and returns every record through TableBinding; a file that
    // cannot be opened gives an empty list, the same as a file without cards.
    QList<QVariantList> records() const {
        QString error;
        auto db = store::Database::open(path(), &error);
        QList<QVariantList> rows;
        if (!db)
            return rows;
        store::TableBinding binding(*db, schema::CardTable);
        for (int i = 0; i < binding.recordCount(); ++i)
            rows << binding.recordAt(i);
        return rows;
    }
    // Position of a named column in the card table's layout; QStringList::indexOf gives -1 for an
    // unknown name.
    int field(const QString &name) const { return schema::cardTable(Vaccines).indexOf(name); }

    TempFolder m_folder;
};

TEST_F(CardSaveFile, StoresTheCardWithItsScheduleInTheVaccineColumns) {
    const CardSaveResult result = CardSave::save(path(), goodCard());
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    const QList<QVariantList> rows = records();
    ASSERT_EQ(rows.size(), 1);
    const QVariantList &card = rows.first();
    EXPECT_EQ(card.at(field(schema::CardNumber)).toInt(),
              20050001); // the leading blank does no harm
    EXPECT_EQ(card.at(field(schema::CardFather)).toString(), QStringLiteral("王大明"));
    EXPECT_EQ(card.at(field(schema::CardChild)).toString(), QStringLiteral("王小明"));
    EXPECT_EQ(card.at(field(schema::CardAddress)).toString(), QStringLiteral("城关镇东街12号"));
    EXPECT_EQ(card.at(field(schema::CardSex)).toString(), QStringLiteral("男"));
    EXPECT_EQ(card.at(field(schema::CardBirth)).toDate(), QDate(2005, 3, 1));
    EXPECT_EQ(card.at(field(QStringLiteral("卡介苗"))).toDate(), QDate(2005, 3, 21));
    EXPECT_EQ(card.at(field(QStringLiteral("脊灰1"))).toDate(), QDate(2005, 5, 1));
    // The numbered mark fields, one per vaccine, stay null on a new card.
    for (int i = 1; i <= Vaccines.size(); ++i)
        EXPECT_TRUE(card.at(field(schema::markFieldName(i))).isNull());
}

// 8 and 20 characters are the field limits, stored as given; the refusal cases go one over, with
// 9, 10 and 21.
TEST_F(CardSaveFile, AnEmptyChildNameIsStoredAsNoAndFullLengthTextsFit) {
    CardInput card = goodCard();
    card.child.clear();
    card.father = QStringLiteral("欧阳一二三四五六"); // 8 characters: the field's size
    card.address = QString(20, QChar(0x8857));        // 20 characters
    ASSERT_TRUE(CardSave::save(path(), card).ok);
    const QVariantList stored = records().value(0);
    EXPECT_EQ(stored.at(field(schema::CardChild)).toString(), QStringLiteral("No"));
    EXPECT_EQ(stored.at(field(schema::CardFather)).toString(), card.father);
    EXPECT_EQ(stored.at(field(schema::CardAddress)).toString(), card.address);
}

TEST_F(CardSaveFile, TwoCardsFromOneScheduleGetTheSameDates) {
    ASSERT_TRUE(CardSave::save(path(), goodCard()).ok);
    CardInput second = goodCard();
    second.numberText = QStringLiteral(" 20050002");
    ASSERT_TRUE(CardSave::save(path(), second).ok);
    const QList<QVariantList> rows = records();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(1).at(field(schema::CardNumber)).toInt(), 20050002);
    // mid() compares the birth column and every column after it, the vaccine dates among them.
    EXPECT_EQ(rows.at(0).mid(field(schema::CardBirth)), rows.at(1).mid(field(schema::CardBirth)));
}

TEST_F(CardSaveFile, VaccinesWithoutColumnAreNamedAndSkippedWhenAsked) {
    CardInput card = goodCard();
    // 麻疹 has no column, 姓名 names a fixed field, and 麻疹 comes twice; the refusal names each once,
    // in the order first met.
    card.schedule << ScheduleEntry{QStringLiteral("麻疹"), QDate(2006, 1, 1)}
                  << ScheduleEntry{QStringLiteral("姓名"), QDate(2006, 2, 1)}
                  << ScheduleEntry{QStringLiteral("麻疹"), QDate(2006, 3, 1)};
    // By default the save is refused and the file keeps no card.
    const CardSaveResult refused = CardSave::save(path(), card);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.missingColumns,
              (QStringList{QStringLiteral("麻疹"), QStringLiteral("姓名")}));
    EXPECT_TRUE(records().isEmpty());

    // Skip drops the entries without a column and saves the rest.
    const CardSaveResult skipped = CardSave::save(path(), card, MissingColumns::Skip);
    ASSERT_TRUE(skipped.ok) << skipped.error.toStdString();
    EXPECT_TRUE(skipped.missingColumns.isEmpty());
    const QList<QVariantList> rows = records();
    ASSERT_EQ(rows.size(), 1);
    // The vaccines that have columns keep their dates; a vaccine named like a
    // fixed field never overwrites it.
    EXPECT_EQ(rows.first().at(field(QStringLiteral("脊灰1"))).toDate(), QDate(2005, 5, 1));
    EXPECT_EQ(rows.first().at(field(schema::CardChild)).toString(), QStringLiteral("王小明"));
}

TEST_F(CardSaveFile, TheWidestNumbersFitTheNumberBoxAndAreStoredWhole) {
    // The 32-bit int limits, each 11 characters with its blank or minus sign, must fit
    // CardNumberLength and come back unchanged; they are compared as 64-bit values so no
    // wraparound hides a change.
    for (const QString &text : {QStringLiteral(" 2147483647"), QStringLiteral("-2147483648")}) {
        EXPECT_LE(text.size(), CardNumberLength);
        CardInput card = goodCard();
        card.numberText = text;
        ASSERT_TRUE(CardSave::save(path(), card).ok) << text.toStdString();
        // last() is this pass's card, since each pass adds one.
        EXPECT_EQ(records().last().at(field(schema::CardNumber)).toLongLong(),
                  text.trimmed().toLongLong());
    }
}

// One refusal: how to spoil the card or the file, and what the message must name.
struct Refusal {
    // Suffix of the test name, given by the generator at the end of the instantiation.
    const char *name;
    // Spoils the input or the file on disk before the save.
    std::function<void(CardInput &, const QString &path)> spoil;
    // Words that the refusal message must contain.
    QStringList mustName;
};

// The fixture gives the file and helpers; the parameter gives one Refusal.
class CardSaveRefusal : public CardSaveFile, public ::testing::WithParamInterface<Refusal> {};

TEST_P(CardSaveRefusal, WritesNothingAndSaysWhy) {
    ASSERT_TRUE(CardSave::save(path(), goodCard()).ok); // card 20050001 is already there
    // File bytes before spoiling, compared below to tell spoils of the input from spoils of the
    // file.
    const QByteArray before = m_folder.read(QStringLiteral("New.mdb"));
    CardInput card = goodCard();
    card.numberText = QStringLiteral(" 20050002");
    GetParam().spoil(card, path());
    // The bytes after spoiling: the failed save must leave exactly these.
    const QByteArray spoiled = m_folder.read(QStringLiteral("New.mdb"));

    const CardSaveResult result = CardSave::save(path(), card);
    EXPECT_FALSE(result.ok);
    for (const QString &word : GetParam().mustName) {
        EXPECT_TRUE(result.error.contains(word))
            << result.error.toStdString() << " lacks " << word.toStdString();
    }
    EXPECT_TRUE(result.error.contains(QStringLiteral("数据没有保存")));
    EXPECT_EQ(m_folder.read(QStringLiteral("New.mdb")), spoiled);
    // Only when the spoil left the file alone can it still be read, and then it holds card
    // 20050001 alone.
    if (spoiled == before) {
        EXPECT_EQ(records().size(), 1);
    }
}

// Three cases go one character over a limit; the missing-column case must quote both names and
// point to 设置程序 and 重建; TakenNumber collides with 20050001 even without the blank; 1.5 is not a
// whole number; an invalid born date means no preview yet; the last three remove the file,
// overwrite it or drop its card table.
INSTANTIATE_TEST_SUITE_P(
    Cases, CardSaveRefusal,
    ::testing::Values(
        Refusal{
            "FatherNameOfNine",
            [](CardInput &c, const QString &) { c.father = QStringLiteral("一二三四五六七八九"); },
            {QStringLiteral("父名"), QStringLiteral("8")}},
        Refusal{
            "ChildNameOfTen",
            [](CardInput &c, const QString &) { c.child = QStringLiteral("一二三四五六七八九十"); },
            {QStringLiteral("姓名"), QStringLiteral("8")}},
        Refusal{"AddressOfTwentyOne",
                [](CardInput &c, const QString &) { c.address = QString(21, QChar(0x8857)); },
                {QStringLiteral("住址"), QStringLiteral("20")}},
        Refusal{"VaccinesWithoutColumn",
                [](CardInput &c, const QString &) {
                    c.schedule << ScheduleEntry{QStringLiteral("麻疹"), QDate(2006, 1, 1)}
                               << ScheduleEntry{QStringLiteral("流脑1"), QDate(2006, 2, 1)};
                },
                {QStringLiteral("“麻疹”"), QStringLiteral("“流脑1”"), QStringLiteral("设置程序"),
                 QStringLiteral("重建")}},
        Refusal{"VaccineNamedLikeAFixedField",
                [](CardInput &c, const QString &) {
                    c.schedule << ScheduleEntry{QStringLiteral("姓名"), QDate(2006, 1, 1)};
                },
                {QStringLiteral("“姓名”")}},
        Refusal{"TakenNumber",
                [](CardInput &c, const QString &) { c.numberText = QStringLiteral("20050001"); },
                {QStringLiteral("20050001")}},
        Refusal{"NumberNotWhole",
                [](CardInput &c, const QString &) { c.numberText = QStringLiteral("1.5"); },
                {QStringLiteral("编号")}},
        Refusal{"NoPreviewYet",
                [](CardInput &c, const QString &) { c.born = QDate(); },
                {QStringLiteral("预览")}},
        Refusal{"CardFileMissing",
                [](CardInput &, const QString &path) { QFile::remove(path); },
                {QStringLiteral("New.mdb")}},
        Refusal{"CardFileNotADatabase",
                [](CardInput &, const QString &path) {
                    // Truncate empties the file before a short text is written, so what is left is
                    // not a database.
                    QFile file(path);
                    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
                    file.write("Standard Jet DB");
                },
                {QStringLiteral("New.mdb")}},
        Refusal{"CardTableMissing",
                [](CardInput &, const QString &path) {
                    QString error;
                    // A separate connection drops the card table; the file stays a database but
                    // has no card table.
                    auto db = store::Database::open(path, &error);
                    db->exec(QStringLiteral("DROP TABLE \"儿童建卡数据库\""));
                },
                {QStringLiteral("儿童建卡数据库"), QStringLiteral("设置程序")}}),
    [](const ::testing::TestParamInfo<Refusal> &param) { return std::string(param.param.name); });

} // namespace
