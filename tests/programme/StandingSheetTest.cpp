// A child's standing read from a card file (also on the server: the card's
// marks and its dose records) and written out as the desk shows and prints it.
#include "programme/StandingSheet.h"
#include "QtPrinters.h"
#include "TempFolder.h"
#include "programme/ChildDoses.h"
#include "store/DataFiles.h"
#include "store/Database.h"
#include "store/DoseTables.h"

#include <gtest/gtest.h>

using namespace mirelto;
using namespace mirelto::programme;

namespace {

const QDate Born(2024, 3, 5);

const VaccineLine *lineOf(const Standing &s, const QString &vaccine) {
    for (const VaccineLine &v : s.vaccines)
        if (v.vaccine == vaccine)
            return &v;
    return nullptr;
}

QStringList cells(std::initializer_list<const char *> texts) {
    QStringList out;
    for (const char *t : texts)
        out << QString::fromUtf8(t);
    return out;
}

class StandingCardTest : public ::testing::Test {
protected:
    void SetUp() override {
        QStringList errors;
        ASSERT_TRUE(store::DataFileSetup::prepare(folder.path(), &files, &errors))
            << errors.join(u'\n').toStdString();
    }
    TempFolder folder;
    store::DataFiles files;
};

// 乙肝2 given at 20 days, marked on the card; 卡介苗 only in the dose records.
TEST_F(StandingCardTest, ACardsDoseGivenTooYoungIsNotCountedAndTheNextDoseWaits) {
    store::Database &cards = *files.cards;
    ASSERT_TRUE(store::ensureDoseTable(cards));
    ASSERT_TRUE(cards.exec(QStringLiteral(
        "INSERT INTO \"儿童建卡数据库\" (\"编号\", \"姓名\", \"性别\", \"出生日期\", \"乙肝1\", "
        "\"接种(1)\", \"乙肝2\", \"接种(3)\") VALUES "
        "(7, '王小明', '男', '2024-03-05', '2024-03-05', '已种', '2024-03-25', '已种')")));
    ASSERT_TRUE(cards.exec(
        QStringLiteral(
            "INSERT INTO \"接种记录\" (\"编号\", \"疫苗\", \"接种日期\") VALUES (?, ?, ?)"),
        {7, QStringLiteral("卡介苗"), QStringLiteral("2024-03-06")}));
    Child child;
    QString error;
    ASSERT_TRUE(readChild(cards, 7, &child, &error)) << error.toStdString();
    const Standing s = standingOf(child, ProgrammeLinks{}, QDate(2024, 5, 1));
    ASSERT_TRUE(s.ok) << s.error.toStdString();

    const SheetTable doses = doseTable(s);
    EXPECT_EQ(doses.captions, cells({"接种日期", "疫苗", "规划疫苗", "计为", "原因"}));
    ASSERT_EQ(doses.rows.size(), 3);
    EXPECT_EQ(doses.rows.at(0), cells({"2024-3-5", "乙肝1", "乙肝疫苗", "第1剂", ""}));
    EXPECT_EQ(doses.rows.at(1), cells({"2024-3-6", "卡介苗", "卡介苗", "第1剂", ""}));
    EXPECT_EQ(doses.rows.at(2), cells({"2024-3-25", "乙肝2", "乙肝疫苗", "不计", "未到最小月龄"}));
    EXPECT_EQ(doses.marked, (QList<bool>{false, false, true}));

    // The interval runs from the dose that did not count: 28 days after 3-25.
    const VaccineLine *hepB = lineOf(s, QStringLiteral("乙肝疫苗"));
    ASSERT_TRUE(hepB);
    const QStringList hepBCells = vaccineCells(*hepB, s.asOf);
    EXPECT_EQ(hepBCells.mid(0, 3), cells({"乙肝疫苗", "待种第2剂", "2024-4-22"}));
}

TEST(StandingSheetTest, AVaccinePastItsAgeIsMarkedOverdueInWords) {
    Child child;
    child.number = 3;
    child.name = QStringLiteral("李四");
    child.sex = QStringLiteral("女");
    child.birth = Born;
    child.given = {{QStringLiteral("乙肝1"), Born}};
    // 卡介苗 should be given before 3 months (2024-6-5).
    const Standing before = standingOf(child, ProgrammeLinks{}, QDate(2024, 6, 4));
    const Standing on = standingOf(child, ProgrammeLinks{}, QDate(2024, 6, 5));
    ASSERT_TRUE(before.ok && on.ok);
    const VaccineLine *bcgBefore = lineOf(before, QStringLiteral("卡介苗"));
    const VaccineLine *bcgOn = lineOf(on, QStringLiteral("卡介苗"));
    ASSERT_TRUE(bcgBefore && bcgOn);
    EXPECT_EQ(bcgOn->overdue, QDate(2024, 6, 5));
    EXPECT_FALSE(isOverdue(*bcgBefore, before.asOf));
    EXPECT_TRUE(isOverdue(*bcgOn, on.asOf));
    EXPECT_EQ(vaccineCells(*bcgBefore, before.asOf).at(1), QStringLiteral("待种第1剂"));
    EXPECT_EQ(vaccineCells(*bcgOn, on.asOf),
              cells({"卡介苗", "待种第1剂（已逾期）", "2024-3-5", "2024-3-5", "2024-6-5"}));
    const SheetTable vaccines = vaccineTable(on);
    const qsizetype row = vaccines.rows.indexOf(vaccineCells(*bcgOn, on.asOf));
    ASSERT_GE(row, 0);
    EXPECT_TRUE(vaccines.marked.at(row));

    const StandingSheet sheet = standingSheet(child, on);
    EXPECT_EQ(sheet.title, QStringLiteral("预防接种评估"));
    EXPECT_EQ(sheet.child, QStringLiteral("编号：3　姓名：李四　性别：女　出生日期：2024-3-5"));
    EXPECT_EQ(sheet.asOf, QStringLiteral("评估日期：2024-6-5"));
    EXPECT_TRUE(sheet.signature.startsWith(QStringLiteral("评估人（签名）：")));
}

TEST(StandingSheetTest, OnlyADueVaccineWithAnOverdueDayIsOverdue) {
    const QDate day(2025, 1, 10);
    const struct {
        VaccineState state;
        QDate overdue;
        bool expected;
    } cases[] = {
        {VaccineState::Due, day, true},
        {VaccineState::Due, day.addDays(-1), true},
        {VaccineState::Due, day.addDays(1), false},
        {VaccineState::Due, QDate(), false}, // a dose with no age to be late by
        {VaccineState::Complete, day.addDays(-30), false},
        {VaccineState::AgedOut, day.addDays(-30), false},
    };
    for (const auto &c : cases) {
        VaccineLine line;
        line.state = c.state;
        line.overdue = c.overdue;
        EXPECT_EQ(isOverdue(line, day), c.expected)
            << int(c.state) << ' ' << c.overdue.toString(Qt::ISODate).toStdString();
    }
}

TEST(StandingSheetTest, AChildNotOnACardHasNoNumberInItsLine) {
    Child child;
    child.name = QStringLiteral("张小");
    child.sex = QStringLiteral("男 ");
    child.birth = Born;
    EXPECT_EQ(childLine(child), QStringLiteral("姓名：张小　性别：男　出生日期：2024-3-5"));
}

} // namespace
