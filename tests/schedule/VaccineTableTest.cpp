#include "schedule/VaccineTable.h"
#include "QtPrinters.h"
#include "schedule/Notice.h"
#include "store/DataFiles.h"
#include "store/Schema.h"
#include "store/TableBinding.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace mirelto;
using namespace mirelto::schedule;

namespace {

QString u(const char *text) {
    return QString::fromUtf8(text);
}

class VaccineTableFile : public ::testing::Test {
protected:
    void SetUp() override {
        QStringList errors;
        ASSERT_TRUE(store::DataFileSetup::prepare(m_folder.path(), &m_files, &errors))
            << errors.join(u("\n")).toStdString();
    }
    store::Database &start() { return *m_files.start; }

    TempFolder m_folder;
    store::DataFiles m_files;
};

TEST_F(VaccineTableFile, ReadsTheDefaultRowsInTableOrder) {
    QString error;
    const QList<VaccineRow> rows = readVaccineRows(start(), &error);
    EXPECT_TRUE(error.isEmpty());
    ASSERT_EQ(rows.size(), 22);
    QStringList names;
    for (const VaccineRow &row : rows)
        names << row.name;
    EXPECT_EQ(names, store::DataFileSetup::defaultVaccineNames());
    EXPECT_EQ(rows.at(2).name, u("乙肝2"));
    EXPECT_EQ(rows.at(2).reference, u("乙肝1"));
    EXPECT_EQ(rows.at(2).interval, u("一个月"));
    EXPECT_EQ(rows.at(2).day, u("无"));
    EXPECT_TRUE(findReferenceLoop(rows).isEmpty());
}

TEST_F(VaccineTableFile, ReadingThroughABindingLeavesItWhereItStands) {
    ASSERT_TRUE(start().exec(u("UPDATE \"疫苗名称表\" SET \"特定时间\" = ? WHERE \"疫苗名称\" = ?"),
                             {u("星期五"), u("卡介苗")}));
    store::TableBinding binding(start(), store::schema::VaccineTable);
    ASSERT_TRUE(binding.setPosition(5));
    const QList<VaccineRow> rows = readVaccineRows(binding);
    EXPECT_EQ(binding.position(), 5);
    ASSERT_EQ(rows.size(), 22);
    EXPECT_EQ(rows.at(1).day, u("星期五"));
}

TEST_F(VaccineTableFile, NoticeTextsFromTheFirstRecordOrEmpty) {
    NoticeTexts texts = readNoticeTexts(start());
    EXPECT_EQ(texts.header, store::DataFileSetup::defaultHeader());
    EXPECT_EQ(texts.footer, store::DataFileSetup::defaultFooter());

    ASSERT_TRUE(
        start().exec(u("INSERT INTO \"添加文本表\" VALUES (?, ?)"), {u("第二"), u("第二")}));
    texts = readNoticeTexts(start());
    EXPECT_EQ(texts.header, store::DataFileSetup::defaultHeader());

    ASSERT_TRUE(start().exec(u("DELETE FROM \"添加文本表\"")));
    texts = readNoticeTexts(start());
    EXPECT_TRUE(texts.header.isEmpty());
    EXPECT_TRUE(texts.footer.isEmpty());
}

TEST_F(VaccineTableFile, EmptyTableGivesANoticeWithoutVaccineLines) {
    ASSERT_TRUE(start().exec(u("DELETE FROM \"疫苗名称表\"")));
    ScheduleInputs inputs;
    inputs.rows = readVaccineRows(start());
    inputs.bornDate = QDate(2025, 3, 10);
    inputs.cardDate = QDate(2025, 3, 12);
    const ScheduleResult result = DateOut(inputs);
    ASSERT_TRUE(result.ok);
    EXPECT_TRUE(result.entries.isEmpty());
    EXPECT_EQ(noticeText({u("头"), u("尾")}, inputs.bornDate, inputs.cardDate, result.entries),
              u("头\r\n出生日期：2025年3月10日\r\n建卡日期：2025年3月12日\r\n\r\n\r\n尾"));
}

TEST_F(VaccineTableFile, MissingTableIsReportedNotFatal) {
    ASSERT_TRUE(start().exec(u("DROP TABLE \"添加文本表\"")));
    QString error;
    const NoticeTexts texts = readNoticeTexts(start(), &error);
    EXPECT_TRUE(texts.header.isEmpty());
    EXPECT_TRUE(error.contains(u("添加文本表"))) << error.toStdString();
}

struct Due {
    const char *name;
    QDate date;
};

void expectSchedule(const ScheduleResult &result, const std::vector<Due> &expected) {
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    ASSERT_EQ(result.entries.size(), qsizetype(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(result.entries[qsizetype(i)].name, u(expected[i].name)) << "place " << i;
        EXPECT_EQ(result.entries[qsizetype(i)].date, expected[i].date) << expected[i].name;
    }
}

TEST_F(VaccineTableFile, DefaultTableScheduleForAChild) {
    ScheduleInputs inputs;
    inputs.rows = readVaccineRows(start());
    inputs.bornDate = QDate(2025, 3, 10);
    inputs.cardDate = QDate(2025, 3, 12);
    expectSchedule(DateOut(inputs),
                   {
                       {"乙肝1", QDate(2025, 3, 12)},    {"卡介苗", QDate(2025, 3, 12)},
                       {"乙肝2", QDate(2025, 4, 12)},    {"脊灰1", QDate(2025, 5, 10)},
                       {"百白破1", QDate(2025, 5, 10)},  {"脊灰2", QDate(2025, 6, 10)},
                       {"脊灰3", QDate(2025, 7, 10)},    {"百白破2", QDate(2025, 7, 10)},
                       {"A群流脑1", QDate(2025, 9, 10)}, {"百白破3", QDate(2025, 9, 10)},
                       {"乙肝3", QDate(2025, 9, 12)},    {"麻腮风1", QDate(2025, 11, 10)},
                       {"乙脑1", QDate(2025, 11, 10)},   {"A群流脑2", QDate(2025, 12, 10)},
                       {"百白破4", QDate(2026, 9, 10)},  {"麻腮风2", QDate(2026, 9, 10)},
                       {"甲肝", QDate(2026, 9, 10)},     {"乙脑2", QDate(2027, 3, 10)},
                       {"AC流脑1", QDate(2028, 3, 10)},  {"脊灰4", QDate(2029, 3, 10)},
                       {"AC流脑2", QDate(2031, 3, 10)},  {"百白破5", QDate(2031, 3, 10)},
                   });
}

TEST_F(VaccineTableFile, DefaultTableWithAGivenDoseAndAClinicDay) {
    ScheduleInputs inputs;
    inputs.rows = readVaccineRows(start());
    inputs.bornDate = QDate(2025, 3, 10);
    inputs.cardDate = QDate(2025, 3, 12);
    inputs.given = {QDate(2025, 3, 10)}; // 乙肝1 given on the day of birth
    inputs.dayChoice = u("星期三");
    // Every computed date moves to a Wednesday; 乙肝2 and 乙肝3 count from the given dose.
    expectSchedule(DateOut(inputs),
                   {
                       {"乙肝1", QDate(2025, 3, 10)},   {"卡介苗", QDate(2025, 3, 12)},
                       {"乙肝2", QDate(2025, 4, 16)},   {"脊灰1", QDate(2025, 5, 14)},
                       {"百白破1", QDate(2025, 5, 14)}, {"脊灰2", QDate(2025, 6, 18)},
                       {"百白破2", QDate(2025, 7, 16)}, {"脊灰3", QDate(2025, 7, 23)},
                       {"乙肝3", QDate(2025, 9, 10)},   {"A群流脑1", QDate(2025, 9, 10)},
                       {"百白破3", QDate(2025, 9, 17)}, {"麻腮风1", QDate(2025, 11, 12)},
                       {"乙脑1", QDate(2025, 11, 12)},  {"A群流脑2", QDate(2025, 12, 10)},
                       {"百白破4", QDate(2026, 9, 16)}, {"麻腮风2", QDate(2026, 9, 16)},
                       {"甲肝", QDate(2026, 9, 16)},    {"乙脑2", QDate(2027, 3, 10)},
                       {"AC流脑1", QDate(2028, 3, 15)}, {"脊灰4", QDate(2029, 3, 14)},
                       {"AC流脑2", QDate(2031, 3, 12)}, {"百白破5", QDate(2031, 3, 12)},
                   });
}

struct DamagedTable {
    const char *what;
    const char *damage; // SQL run on Start.sjk
    const char *said;   // what the message must name
};

class DamagedVaccineTable : public VaccineTableFile,
                            public ::testing::WithParamInterface<DamagedTable> {};

// A damaged table gives no rows and a message naming the file and the table,
// never a schedule with vaccines on the card date or without their names.
TEST_P(DamagedVaccineTable, GivesNoRowsAndSaysWhere) {
    for (const QString &statement : u(GetParam().damage).split(u(";")))
        ASSERT_TRUE(start().exec(statement)) << statement.toStdString();
    QString error;
    const QList<VaccineRow> rows = readVaccineRows(start(), &error);
    EXPECT_TRUE(rows.isEmpty());
    EXPECT_TRUE(error.contains(u("数据文件“Start.sjk”中的数据表“疫苗名称表”已损坏")))
        << error.toStdString();
    EXPECT_TRUE(error.contains(u(GetParam().said))) << error.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedVaccineTable,
    ::testing::Values(
        DamagedTable{"reference field missing",
                     "CREATE TABLE t AS SELECT \"疫苗名称\", \"间隔时间\", \"特定时间\" FROM "
                     "\"疫苗名称表\";DROP TABLE \"疫苗名称表\";ALTER TABLE t RENAME TO "
                     "\"疫苗名称表\"",
                     "缺少字段“参照时间”"},
        DamagedTable{"name field missing",
                     "CREATE TABLE t AS SELECT \"参照时间\", \"间隔时间\", \"特定时间\" FROM "
                     "\"疫苗名称表\";DROP TABLE \"疫苗名称表\";ALTER TABLE t RENAME TO "
                     "\"疫苗名称表\"",
                     "缺少字段“疫苗名称”"},
        DamagedTable{"empty name", "UPDATE \"疫苗名称表\" SET \"疫苗名称\" = '' WHERE rowid = 3",
                     "第3行没有疫苗名称"},
        DamagedTable{"no name", "UPDATE \"疫苗名称表\" SET \"疫苗名称\" = NULL WHERE rowid = 22",
                     "第22行没有疫苗名称"}),
    [](const auto &param) { return std::to_string(param.index); });

} // namespace
