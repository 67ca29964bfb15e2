// The monthly doses counted by hand on a small card file with its dose
// records, the county export's fields and codes, and the printed pages.
#include "reports/MonthlyDoses.h"
#include "TempFolder.h"
#include "doses/DoseRecords.h"
#include "programme/ProgrammeLinks.h"
#include "reports/ClinicName.h"
#include "reports/CountyExport.h"
#include "reports/ReportPages.h"
#include "store/CardFile.h"
#include "store/Database.h"
#include "store/DoseTables.h"
#include "store/Schema.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace mirelto;
using namespace mirelto::reports;

namespace {

namespace schema = store::schema;

// Builds a card file whose columns follow Vaccines, fills it with cards that carry dose marks and
// with dose records written by writeDoseRecord, and checks the monthly counts, the county export,
// the clinic name and the paged report layout. The card and record helpers write the two places
// where a dose can live. The counts expect a dose found in both places to count once, and a card
// date without its 已种 mark not to count. SetUp creates the dose table before any record is
// written, and one test drops that table again to count from marks alone.
const QStringList Vaccines = {QStringLiteral("乙肝1"), QStringLiteral("卡介苗"),
                              QStringLiteral("乙肝2"), QStringLiteral("脊灰1"),
                              QStringLiteral("脊灰2"), QStringLiteral("脊灰3")};

class ReportsTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString error;
        const QString path = folder.file(QStringLiteral("New.mdb"));
        ASSERT_TRUE(store::createCardFile(path, Vaccines, &error)) << error.toStdString();
        db = store::Database::open(path, &error);
        ASSERT_TRUE(db);
        ASSERT_TRUE(store::ensureDoseTable(*db, &error)) << error.toStdString();
    }

    // A card with dates per vaccine; a vaccine in `marked` carries 已种.
    void card(int number, const QString &born, const QList<std::pair<QString, QString>> &dates,
              const QStringList &marked) {
        QStringList fields{store::quoted(schema::CardNumber), store::quoted(schema::CardChild),
                           store::quoted(schema::CardSex), store::quoted(schema::CardBirth)};
        QVariantList values{number, QStringLiteral("孩子%1").arg(number), QStringLiteral("女"),
                            born};
        // A date is written without its mark unless the vaccine is listed in marked; this is how
        // card 2's 卡介苗 gets a date and no 已种.
        for (const auto &[vaccine, date] : dates) {
            fields << store::quoted(vaccine);
            values << date;
            if (marked.contains(vaccine)) {
                // Mark fields are numbered from 1 in the order of Vaccines, so 卡介苗's mark is field
                // 2.
                fields << store::quoted(
                    store::schema::markFieldName(static_cast<int>(Vaccines.indexOf(vaccine)) + 1));
                values << QStringLiteral("已种");
            }
        }
        QStringList marks(fields.size(), QStringLiteral("?"));
        ASSERT_TRUE(db->exec(
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(store::quoted(schema::CardTable), fields.join(u','), marks.join(u',')),
            values))
            << db->errorText().toStdString();
    }

    // Every record shares one maker, batch and expiry. A record given no code carries a no-code
    // reason instead, which the county export must not pass on in the code column.
    void record(int number, const QString &vaccine, QDate givenOn, const QString &code = {}) {
        doses::DoseRecord dose;
        dose.number = number;
        dose.vaccine = vaccine;
        dose.givenOn = givenOn;
        dose.maker = QStringLiteral("某生物");
        dose.batch = QStringLiteral("B01");
        dose.expiry = QDate(2027, 1, 31);
        dose.code = code;
        if (code.isEmpty())
            dose.noCodeReason = QStringLiteral("包装无码");
        dose.givenBy = QStringLiteral("王护士");
        // The write time is set to 9:00 on the day the dose was given.
        dose.writtenAt = QDateTime(givenOn, QTime(9, 0));
        QString error;
        ASSERT_TRUE(doses::writeDoseRecord(*db, dose, &error)) << error.toStdString();
    }

    // The year's fixture: what each month holds is counted by hand below.
    void fixture() {
        // Recorded at the desk: the record and the card's mark, one dose.
        card(1, QStringLiteral("2026-01-10"),
             {{QStringLiteral("乙肝1"), QStringLiteral("2026-01-10")},
              {QStringLiteral("乙肝2"), QStringLiteral("2026-02-10")}},
             {QStringLiteral("乙肝1"), QStringLiteral("乙肝2")});
        record(1, QStringLiteral("乙肝1"), QDate(2026, 1, 10),
               QStringLiteral("81234561234567890123"));
        record(1, QStringLiteral("乙肝2"), QDate(2026, 2, 10));
        // Marked on the card only (before the dose records); 卡介苗 has a due
        // date but no mark: not given.
        card(2, QStringLiteral("2025-12-20"),
             {{QStringLiteral("乙肝1"), QStringLiteral("2025-12-20")},
              {QStringLiteral("乙肝2"), QStringLiteral("2026-01-20")},
              {QStringLiteral("卡介苗"), QStringLiteral("2026-01-05")},
              {QStringLiteral("脊灰1"), QStringLiteral("2026-02-20")}},
             {QStringLiteral("乙肝1"), QStringLiteral("乙肝2"), QStringLiteral("脊灰1")});
        // A record whose card mark was cleared afterwards still counts once.
        card(3, QStringLiteral("2026-03-01"), {}, {});
        record(3, QStringLiteral("脊灰3"), QDate(2026, 12, 31));
        // A record of another year, and one of a vaccine the card table no
        // longer has.
        record(3, QStringLiteral("乙肝1"), QDate(2025, 12, 31));
        record(3, QStringLiteral("甲肝"), QDate(2026, 7, 1));
    }

    // Months run from 1 to 12 and index months from 0. A missing line fails the test and returns
    // −1, which no real count can equal.
    qint64 count(const MonthlyDoses &doses, const QString &vaccine, int month) {
        for (const MonthlyLine &line : doses.lines)
            if (line.vaccine == vaccine)
                return line.months.at(static_cast<size_t>(month - 1));
        ADD_FAILURE() << "no line " << vaccine.toStdString();
        return -1;
    }

    TempFolder folder;
    std::unique_ptr<store::Database> db;
};

TEST_F(ReportsTest, MonthlyDosesCountEachDoseOnce) {
    fixture();
    // In 2026, card 1's 乙肝1 (Jan) and 乙肝2 (Feb) each come from a record plus a mark. Card 2's 乙肝2
    // (Jan) and 脊灰1 (Feb) come from marks, and card 3's 甲肝 (Jul) and 脊灰3 (Dec) from records: 6
    // doses.
    const MonthlyDoses doses = countMonthlyDoses(*db, 2026);
    ASSERT_TRUE(doses.ok) << doses.error.toStdString();
    // Table order, then the vaccine only a record names.
    QStringList names;
    for (const MonthlyLine &line : doses.lines)
        names << line.vaccine;
    // The lines follow the card table's column order, and 甲肝 is appended because only a dose
    // record names it.
    EXPECT_EQ(names, Vaccines + QStringList{QStringLiteral("甲肝")});
    EXPECT_EQ(count(doses, QStringLiteral("乙肝1"), 1), 1);  // card 1, record and mark
    EXPECT_EQ(count(doses, QStringLiteral("乙肝2"), 1), 1);  // card 2, mark only
    EXPECT_EQ(count(doses, QStringLiteral("乙肝2"), 2), 1);  // card 1, record and mark
    EXPECT_EQ(count(doses, QStringLiteral("卡介苗"), 1), 0); // a date without a mark
    EXPECT_EQ(count(doses, QStringLiteral("脊灰1"), 2), 1);
    EXPECT_EQ(count(doses, QStringLiteral("脊灰3"), 12), 1); // record only, the year's last day
    EXPECT_EQ(count(doses, QStringLiteral("甲肝"), 7), 1);
    EXPECT_EQ(doses.total(), 6);
    // Month totals add across vaccines: January is 乙肝1 plus 乙肝2 = 2, and February is 乙肝2 plus 脊灰1
    // = 2.
    const auto months = doses.monthTotals();
    EXPECT_EQ(months[0], 2);
    EXPECT_EQ(months[1], 2);
    EXPECT_EQ(months[11], 1);

    const QList<QStringList> rows = monthlyRows(doses);
    // There are seven vaccine rows plus a closing 合计 row. Each row holds the name, twelve months
    // and the year's total, which gives 14 columns.
    ASSERT_EQ(rows.size(), 8);
    EXPECT_EQ(rows.last().first(), QStringLiteral("合计"));
    EXPECT_EQ(rows.last().last(), QStringLiteral("6"));
    EXPECT_EQ(rows.first(), (QStringList{QStringLiteral("乙肝1"), "1", "0", "0", "0", "0", "0", "0",
                                         "0", "0", "0", "0", "0", "1"}));
    EXPECT_EQ(monthlyColumns().size(), 14);

    // The year before holds card 2's 乙肝1 (marked) and card 3's record.
    const MonthlyDoses before = countMonthlyDoses(*db, 2025);
    ASSERT_TRUE(before.ok);
    // Both 2025 doses fall in December: card 2's mark dated 2025-12-20 and card 3's record dated
    // 2025-12-31.
    EXPECT_EQ(count(before, QStringLiteral("乙肝1"), 12), 2);
    EXPECT_EQ(before.total(), 2);
}

TEST_F(ReportsTest, MonthlyDosesOfAFileWithoutDoseRecords) {
    // With the dose table gone, the card marks must still be counted, and no error is expected.
    ASSERT_TRUE(db->exec(QStringLiteral("DROP TABLE %1").arg(store::quoted(schema::DoseTable))));
    card(1, QStringLiteral("2026-01-10"), {{QStringLiteral("乙肝1"), QStringLiteral("2026-01-10")}},
         {QStringLiteral("乙肝1")});
    const MonthlyDoses doses = countMonthlyDoses(*db, 2026);
    ASSERT_TRUE(doses.ok) << doses.error.toStdString();
    EXPECT_EQ(doses.total(), 1);
}

TEST_F(ReportsTest, CountyExportFillsWhatTheCardHoldsAndLeavesTheRestEmpty) {
    fixture();
    // 乙肝2 linked by the clinic to another maker's product; the others as
    // their names suggest.
    programme::ProgrammeLinks links;
    // This link replaces the code the export would otherwise derive for 乙肝2. Unlinked vaccines
    // keep their derived codes, as row 0's 0201 shows.
    links.links << programme::Link{QStringLiteral("乙肝2"), QStringLiteral("0203"), 2};
    const CountyRows rows =
        countyRows(*db, Vaccines, links, QDate(2026, 1, 1), QDate(2026, 12, 31));
    ASSERT_TRUE(rows.ok) << rows.error.toStdString();
    // Only dose records dated within the range become rows, in date order: card 1's two, then card
    // 3's 甲肝 (row 2) and 脊灰3. Card 2's marked-only doses and card 3's 2025 record give none.
    ASSERT_EQ(rows.rows.size(), 4);
    const QStringList header = countyHeader();
    ASSERT_EQ(header.size(), 19);
    // Fields are looked up by header name, so these checks do not depend on the order of the 19
    // columns.
    const auto field = [&](int row, const char *name) {
        return rows.rows.at(row).at(header.indexOf(QString::fromUtf8(name)));
    };
    EXPECT_EQ(field(0, "预防接种档案编号"), QStringLiteral("1"));
    EXPECT_EQ(field(0, "受种者姓名"), QStringLiteral("孩子1"));
    EXPECT_EQ(field(0, "性别"), QStringLiteral("女"));
    EXPECT_EQ(field(0, "出生时间"), QStringLiteral("2026-01-10"));
    EXPECT_EQ(field(0, "疫苗编码"), QStringLiteral("0201"));
    EXPECT_EQ(field(0, "疫苗名称"), QStringLiteral("乙肝"));
    EXPECT_EQ(field(0, "疫苗接种时间"), QStringLiteral("2026-01-10"));
    EXPECT_EQ(field(0, "疫苗剂次"), QStringLiteral("1"));
    EXPECT_EQ(field(0, "疫苗生产企业"), QStringLiteral("某生物"));
    EXPECT_EQ(field(0, "疫苗批号"), QStringLiteral("B01"));
    EXPECT_EQ(field(0, "疫苗追溯码"), QStringLiteral("81234561234567890123"));
    // A dose without a code: the platform gets no code, not our reason.
    EXPECT_EQ(field(1, "疫苗剂次"), QStringLiteral("2"));
    EXPECT_EQ(field(1, "疫苗编码"), QStringLiteral("0203"));
    EXPECT_EQ(field(1, "疫苗追溯码"), QString());
    EXPECT_EQ(field(2, "疫苗编码"), QStringLiteral("1901"));
    // The third polio dose is the oral vaccine.
    EXPECT_EQ(field(3, "疫苗名称"), QStringLiteral("脊灰"));
    EXPECT_EQ(field(3, "疫苗剂次"), QStringLiteral("3"));
    EXPECT_EQ(field(3, "疫苗编码"), QStringLiteral("0311"));
    // Columns the card file holds nothing for must stay empty in every row.
    for (const char *empty :
         {"居委会", "身份证件类别", "身份证件号码", "国籍", "人群分类", "接种单位", "区县", "地市"})
        for (int r = 0; r < rows.rows.size(); ++r)
            EXPECT_EQ(field(r, empty), QString()) << empty;
}

// The name is the first non-blank line of the notice header, trimmed of spaces and line breaks; an
// empty header gives an empty name.
TEST(ClinicNameTest, FirstLineOfTheNoticeHeader) {
    EXPECT_EQ(clinicNameOf(QStringLiteral("\r\n  城关镇卫生院预防接种门诊 \r\n请按时接种")),
              QStringLiteral("城关镇卫生院预防接种门诊"));
    EXPECT_EQ(clinicNameOf(QString()), QString());
}

TEST(ReportPagesTest, LongTableRunsOverPagesWithHeaderNumbersAndSignature) {
    ReportDocument document;
    document.clinic = QStringLiteral("城关镇卫生院");
    document.title = QStringLiteral("接种报表");
    document.period = QStringLiteral("2026年");
    ReportPart part;
    part.heading = QStringLiteral("各月接种剂次");
    part.columns = {{QStringLiteral("疫苗"), doses::sheet::Kind::Text},
                    {QStringLiteral("剂次"), doses::sheet::Kind::Number}};
    // Eighty rows cannot fit on one page, which forces the table to break across pages.
    for (int i = 0; i < 80; ++i)
        part.rows << QStringList{QStringLiteral("疫苗%1").arg(i), QString::number(i)};
    part.chart = true;
    document.parts << part;
    const QList<ReportPage> pages = layoutReport(document);
    ASSERT_GE(pages.size(), 2);
    const auto texts = [](const ReportPage &page) {
        QStringList all;
        for (const cards::PrintOp &op : page.page.ops)
            if (op.kind == cards::PrintOp::Kind::Text)
                all << op.text;
        return all;
    };
    const int count = static_cast<int>(pages.size());
    int charts = 0;
    QStringList everything;
    for (int p = 0; p < count; ++p) {
        const QStringList onPage = texts(pages.at(p));
        everything << onPage;
        // Each page carries its own number out of the total. A page that holds any 疫苗<n> row must
        // also repeat the plain 疫苗 header, which the pattern itself cannot match because it needs
        // digits.
        EXPECT_TRUE(onPage.contains(pageNumberText(p + 1, count))) << p;
        // The header on every page the table runs over.
        if (!onPage.filter(QRegularExpression(QStringLiteral("^疫苗\\d+$"))).isEmpty()) {
            EXPECT_TRUE(onPage.contains(QStringLiteral("疫苗"))) << "header on page " << p;
        }
        charts += static_cast<int>(pages.at(p).charts.size());
        // Everything stays on the sheet, above the page number's line.
        for (const cards::PrintOp &op : pages.at(p).page.ops) {
            // Every drawing op stays on the A4 sheet, and every chart ends at least 850 short of
            // the sheet's height.
            EXPECT_GE(op.x, 0);
            EXPECT_LT(op.y, a4Sheet().height());
            EXPECT_LE(std::max(op.x, op.x2), a4Sheet().width());
        }
        for (const ChartPlace &place : pages.at(p).charts)
            EXPECT_LE(place.y2, a4Sheet().height() - 850);
    }
    // The first page's title joins clinic and title with two spaces, and only the last page must
    // hold the signature line.
    EXPECT_TRUE(texts(pages.first()).contains(QStringLiteral("城关镇卫生院  接种报表")));
    EXPECT_TRUE(texts(pages.last()).contains(signatureLine()));
    // The part's single chart is placed once across all pages.
    EXPECT_EQ(charts, 1);
    // Each of the 80 rows appears exactly once across the pages, so no page break drops or repeats
    // a row.
    for (int i = 0; i < 80; ++i)
        EXPECT_EQ(everything.count(QStringLiteral("疫苗%1").arg(i)), 1) << i;
}

} // namespace
