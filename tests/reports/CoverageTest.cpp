// A birth cohort's coverage counted by hand on a small card file: valid as
// the schedule engine judges the doses (a dose given too young or too soon
// does not count), in time before the programme's "complete before" age, a
// dose both recorded and marked counted once, the previous cohort at the
// same age, the coverage by month of age and the dropouts.
#include "reports/Coverage.h"
#include "TempFolder.h"
#include "programme/NationalProgramme.h"
#include "programme/ProgrammeLinks.h"
#include "store/CardFile.h"
#include "store/Database.h"
#include "store/DoseTables.h"
#include "store/Schema.h"

#include <gtest/gtest.h>

using namespace mirelto;
using namespace mirelto::reports;

namespace {

namespace schema = store::schema;

// Builds a small card file, reads the 2024 birth cohort as of AsOf through readCohort, and checks
// the counts that each report function derives from it. SetUp loads the national schedule, creates
// the card file from the six columns of Vaccines and its dose table, then writes five cards and
// one desk record. The card and record helpers need ensureDoseTable to have run first, so that
// both tables exist. Each test reads the cohort afresh and finds its lines by dose label, so the
// order in which lines come back is never tested.
const QStringList Vaccines = {QStringLiteral("乙肝1"),   QStringLiteral("乙肝2"),
                              QStringLiteral("乙肝3"),   QStringLiteral("卡介苗"),
                              QStringLiteral("麻腮风1"), QStringLiteral("麻腮风2")};
// On this report date card 1 is 17 months old, card 2 is 15 and card 3 is 12, which the age curves
// below rely on.
const QDate AsOf(2025, 6, 30);

class CoverageTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString error;
        data = programme::nationalSchedule(&error);
        ASSERT_TRUE(data) << error.toStdString();
        const QString path = folder.file(QStringLiteral("New.mdb"));
        ASSERT_TRUE(store::createCardFile(path, Vaccines, &error)) << error.toStdString();
        db = store::Database::open(path, &error);
        ASSERT_TRUE(db);
        ASSERT_TRUE(store::ensureDoseTable(*db, &error)) << error.toStdString();
        links.national = true;
        // 1: every dose on time. 2: 乙肝1 late (and recorded at the desk as
        // well as marked), 乙肝2 too soon and 麻腮风1 too young, neither
        // counts. 3: nothing yet. 4 and 5 are born outside the cohort.
        card(1, "2024-01-10",
             {{"乙肝1", "2024-01-10"},
              {"乙肝2", "2024-02-10"},
              {"乙肝3", "2024-07-10"},
              {"卡介苗", "2024-01-11"},
              {"麻腮风1", "2024-09-10"}});
        card(2, "2024-03-01",
             {{"乙肝1", "2024-03-05"}, {"乙肝2", "2024-03-20"}, {"麻腮风1", "2024-10-01"}});
        // This is the same 乙肝1 dose as card 2's mark, so the cohort must count it once: valid
        // stays 2, not 3.
        record(2, "乙肝1", "2024-03-05");
        card(3, "2024-06-01", {});
        // Cards 4 and 5 sit one day outside each end of the 2024 range, so children() is 3, and
        // card 4 alone makes up the year before.
        card(4, "2023-12-31", {{"乙肝1", "2023-12-31"}});
        card(5, "2025-01-01", {{"乙肝1", "2025-01-01"}});
    }

    void card(int number, const char *born,
              const QList<std::pair<const char *, const char *>> &given) {
        QStringList fields{store::quoted(schema::CardNumber), store::quoted(schema::CardBirth),
                           store::quoted(schema::CardSex)};
        QVariantList values{number, QString::fromUtf8(born), QStringLiteral("男")};
        for (const auto &[vaccine, date] : given) {
            const QString name = QString::fromUtf8(vaccine);
            // Mark columns are numbered from 1 in the order of Vaccines, so 乙肝1 gets mark 1 and
            // 麻腮风1 gets mark 5; each given dose sets its date column and its mark to 已种.
            fields << store::quoted(name)
                   << store::quoted(schema::markFieldName(int(Vaccines.indexOf(name)) + 1));
            values << QString::fromUtf8(date) << QStringLiteral("已种");
        }
        // One ? per field keeps the bound values in step with the column list.
        ASSERT_TRUE(db->exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                 .arg(store::quoted(schema::CardTable), fields.join(u','),
                                      QStringList(fields.size(), QStringLiteral("?")).join(u',')),
                             values))
            << db->errorText().toStdString();
    }

    void record(int number, const char *vaccine, const char *date) {
        ASSERT_TRUE(db->exec(
            QStringLiteral("INSERT INTO %1 (%2, %3, %4) VALUES (?, ?, ?)")
                .arg(store::quoted(schema::DoseTable), store::quoted(schema::DoseCard),
                     store::quoted(schema::DoseVaccine), store::quoted(schema::DoseGivenOn)),
            {number, QString::fromUtf8(vaccine), QString::fromUtf8(date)}))
            << db->errorText().toStdString();
    }

    Cohort cohort2024() {
        return readCohort(*db, *data, links, QDate(2024, 1, 1), QDate(2024, 12, 31), AsOf);
    }

    template <typename Line> static const Line &find(const QList<Line> &lines, const char *label) {
        for (const Line &line : lines)
            if (line.dose.label() == QString::fromUtf8(label))
                return line;
        // After the failure is reported, find returns a default line held in a static, so the
        // caller's reference stays valid and the test goes on.
        static const Line none{};
        ADD_FAILURE() << "no line " << label;
        return none;
    }

    TempFolder folder;
    std::unique_ptr<store::Database> db;
    const forecast::ScheduleData *data = nullptr;
    programme::ProgrammeLinks links;
};

TEST_F(CoverageTest, CohortCoverageCountsValidDosesAndThoseInTime) {
    const Cohort cohort = cohort2024();
    ASSERT_TRUE(cohort.ok) << cohort.error.toStdString();
    EXPECT_EQ(cohort.children(), 3);
    const QList<CoverageLine> lines = coverageOf(cohort);
    // For 乙肝1, cards 1 and 2 are valid and only card 1 is in time; for 乙肝2 and 麻腮风1, card 2's dose
    // fails the schedule and only card 1 remains.
    const struct {
        const char *label;
        int valid;
        int inTime; // -1: the dose has no "complete before" age
    } expected[] = {{"乙肝疫苗第1剂", 2, 1}, {"乙肝疫苗第2剂", 1, -1},  {"乙肝疫苗第3剂", 1, 1},
                    {"卡介苗第1剂", 1, 1},   {"麻腮风疫苗第1剂", 1, 1}, {"麻腮风疫苗第2剂", 0, 0}};
    for (const auto &e : expected) {
        const CoverageLine &line = find(lines, e.label);
        EXPECT_EQ(line.children, 3) << e.label;
        EXPECT_EQ(line.valid, e.valid) << e.label;
        EXPECT_EQ(line.hasLimit, e.inTime >= 0) << e.label;
        if (e.inTime >= 0) {
            EXPECT_EQ(line.inTime, e.inTime) << e.label;
        }
    }
    const CoverageLine &first = find(lines, "乙肝疫苗第1剂");
    // Coverage is valid over children, 2 of 3 giving 66.7; timeliness is in time over children, 1
    // of 3 giving 33.3.
    EXPECT_EQ(percentText(first.coverage()), QStringLiteral("66.7"));
    EXPECT_EQ(percentText(first.timeliness()), QStringLiteral("33.3"));

    // The year before, at the same age: card 4 alone.
    const CohortRange before = previousCohort(cohort.from, cohort.to, cohort.asOf);
    EXPECT_EQ(before.from, QDate(2023, 1, 1));
    EXPECT_EQ(before.to, QDate(2023, 12, 31));
    EXPECT_EQ(before.asOf, QDate(2024, 6, 30));
    const Cohort previous = readCohort(*db, *data, links, before.from, before.to, before.asOf);
    ASSERT_TRUE(previous.ok);
    const QList<QStringList> rows = coverageRows(lines, coverageOf(previous));
    // After dose 1, 3 children, 2 valid, 66.7 and 33.3 come the previous cohort's figures: card 4
    // alone, with 乙肝1 given on its birthday, gives 1, 100.0 and 100.0.
    EXPECT_EQ(rows.first(), (QStringList{QStringLiteral("乙肝疫苗"), "1", "3", "2", "66.7", "33.3",
                                         "1", "100.0", "100.0"}));
    EXPECT_EQ(rows.at(1).at(5), QStringLiteral("—"));
}

TEST_F(CoverageTest, CoverageByAgeCountsOnlyChildrenOldEnough) {
    const Cohort cohort = cohort2024();
    ASSERT_TRUE(cohort.ok);
    // percent is indexed by month of age up to 24; a negative value marks a month that no child in
    // the cohort has reached by AsOf.
    const QList<AgeCurve> curves = coverageByAge(cohort, 24);
    const AgeCurve &hepB1 = find(curves, "乙肝疫苗第1剂");
    EXPECT_EQ(percentText(hepB1.percent[0]), QStringLiteral("33.3")); // card 1 on its birthday
    EXPECT_EQ(percentText(hepB1.percent[1]), QStringLiteral("66.7"));
    const AgeCurve &hepB3 = find(curves, "乙肝疫苗第3剂");
    // At 12 months all three cards are old enough, and only card 1 holds 乙肝3, given at six months:
    // 1 of 3.
    EXPECT_EQ(percentText(hepB3.percent[12]), QStringLiteral("33.3"));
    // At 17 months only card 1 is old enough on the report date.
    EXPECT_EQ(percentText(hepB3.percent[17]), QStringLiteral("100.0"));
    EXPECT_LT(hepB3.percent[18], 0); // no child that old
}

TEST_F(CoverageTest, DropoutFromFirstToLastDose) {
    const Cohort cohort = cohort2024();
    ASSERT_TRUE(cohort.ok);
    const QList<DropoutLine> lines = dropoutOf(cohort);
    const auto line = [&](const char *vaccine) {
        for (const DropoutLine &l : lines)
            if (l.vaccine == QString::fromUtf8(vaccine))
                return l;
        ADD_FAILURE() << vaccine;
        return DropoutLine{};
    };
    const DropoutLine hepB = line("乙肝疫苗");
    EXPECT_EQ(hepB.last, 3);
    EXPECT_EQ(hepB.withFirst, 2);
    EXPECT_EQ(hepB.withLast, 1);
    // The rate is the share of children with the first dose who lack the last: (2 − 1) / 2 gives
    // 50.0. Card 3, with no dose, is in neither count.
    EXPECT_EQ(percentText(hepB.rate()), QStringLiteral("50.0"));
    const DropoutLine mmr = line("麻腮风疫苗");
    EXPECT_EQ(mmr.last, 2);
    EXPECT_EQ(mmr.withFirst, 1);
    EXPECT_EQ(mmr.withLast, 0);
    // These last dose numbers come from the national schedule; the card file has no 脊灰 or 百白破
    // columns.
    EXPECT_EQ(line("脊灰疫苗").last, 4);
    EXPECT_EQ(line("百白破疫苗").last, 3);
    for (const DropoutLine &l : lines)
        EXPECT_NE(l.vaccine, QStringLiteral("卡介苗")); // one dose: no dropout
    // After the dose span come withFirst, withLast and the 2 − 1 = 1 child who dropped out.
    EXPECT_EQ(
        dropoutRows({hepB}).first(),
        (QStringList{QStringLiteral("乙肝疫苗"), QStringLiteral("1→3"), "2", "1", "1", "50.0"}));
}

// A from date after the to date gives ok false with a message, not an empty cohort.
TEST_F(CoverageTest, AReversedRangeIsRefused) {
    const Cohort cohort =
        readCohort(*db, *data, links, QDate(2024, 12, 1), QDate(2024, 1, 1), AsOf);
    EXPECT_FALSE(cohort.ok);
    EXPECT_EQ(cohort.error, QStringLiteral("出生日期的范围不正确。"));
}

} // namespace
