#include "programme/Standing.h"

#include <gtest/gtest.h>

using namespace mirelto::programme;

namespace {

const QDate Born(2024, 1, 31);

Child childWith(const QList<GivenRow> &given, const QString &sex = QStringLiteral("男")) {
    Child c;
    c.number = 1;
    c.sex = sex;
    c.birth = Born;
    c.given = given;
    return c;
}

const VaccineLine *lineOf(const Standing &s, const QString &vaccine) {
    for (const VaccineLine &v : s.vaccines)
        if (v.vaccine == vaccine)
            return &v;
    return nullptr;
}

TEST(StandingTest, EachDoseIsJudgedWithItsReason) {
    const struct {
        const char *row;
        QDate date;
        bool valid;
        int countsAs;
        const char *reason;
    } doses[] = {
        {"乙肝1", Born, true, 1, ""},
        {"乙肝2", Born.addDays(20), false, 0, "未到最小月龄"},
        {"卡介苗", Born.addDays(1), true, 1, ""},
        {"麻腮风1", Born.addMonths(7), false, 0, "未到最小月龄"},
        {"麻腮风1", Born.addMonths(8), true, 1, ""},
        {"乙脑1", Born.addMonths(8).addDays(10), false, 0, "活疫苗间隔不足28天"},
        {"流感", Born.addMonths(6), false, 0, ""}, // outside the programme: not listed
    };
    QList<GivenRow> given;
    for (const auto &d : doses)
        given << GivenRow{QString::fromUtf8(d.row), d.date};
    const Standing s = standingOf(childWith(given), ProgrammeLinks{}, Born.addYears(1));
    ASSERT_TRUE(s.ok) << s.error.toStdString();
    ASSERT_EQ(s.doses.size(), 6);
    for (const auto &d : doses) {
        if (QString::fromUtf8(d.row) == QStringLiteral("流感"))
            continue;
        const auto it = std::find_if(s.doses.begin(), s.doses.end(), [&](const DoseLine &l) {
            return l.row == QString::fromUtf8(d.row) && l.date == d.date;
        });
        ASSERT_NE(it, s.doses.end()) << d.row;
        EXPECT_EQ(it->valid, d.valid) << d.row;
        EXPECT_EQ(it->countsAs, d.countsAs) << d.row;
        EXPECT_EQ(it->reason, QString::fromUtf8(d.reason)) << d.row;
    }
    const VaccineLine *hepB = lineOf(s, QStringLiteral("乙肝疫苗"));
    ASSERT_TRUE(hepB);
    EXPECT_EQ(hepB->state, VaccineState::Due);
    EXPECT_EQ(hepB->nextDose, 2);
    EXPECT_EQ(hepB->stateText(), QStringLiteral("待种第2剂"));
    EXPECT_EQ(hepB->validDoses, 1);
    // The interval counts from the dose given too young as well (4 weeks).
    EXPECT_EQ(hepB->earliest, Born.addDays(20 + 28));
    const VaccineLine *bcg = lineOf(s, QStringLiteral("卡介苗"));
    ASSERT_TRUE(bcg);
    EXPECT_EQ(bcg->state, VaccineState::Complete);
    const VaccineLine *hpv = lineOf(s, QStringLiteral("HPV疫苗"));
    ASSERT_TRUE(hpv);
    EXPECT_EQ(hpv->state, VaccineState::NotApplicable); // a boy
}

TEST(StandingTest, ADoseToGiveIsStoppedWithTheDayItWouldCount) {
    const Child child = childWith({{QStringLiteral("乙肝1"), Born},
                                   {QStringLiteral("乙肝2"), Born.addMonths(1)},
                                   {QStringLiteral("麻腮风1"), Born.addMonths(8)}});
    const ProgrammeLinks links;

    const DoseVerdict young =
        checkNewDose(child, links, QStringLiteral("乙肝3"), Born.addMonths(5));
    EXPECT_TRUE(young.inProgramme);
    EXPECT_FALSE(young.valid);
    EXPECT_EQ(young.reason, QStringLiteral("未到最小月龄"));
    EXPECT_EQ(young.countsFrom, Born.addMonths(6));

    const QDate afterMmr = Born.addMonths(8).addDays(10);
    const DoseVerdict live = checkNewDose(child, links, QStringLiteral("乙脑1"), afterMmr);
    EXPECT_FALSE(live.valid);
    EXPECT_EQ(live.reason, QStringLiteral("活疫苗间隔不足28天"));
    EXPECT_EQ(live.countsFrom, Born.addMonths(8).addDays(28));

    const DoseVerdict last = checkNewDose(child, links, QStringLiteral("乙肝3"), Born.addMonths(6));
    EXPECT_TRUE(last.valid);
    EXPECT_EQ(last.completes, QStringLiteral("乙肝疫苗全程接种完成"));

    const DoseVerdict other = checkNewDose(child, links, QStringLiteral("流感"), Born.addMonths(6));
    EXPECT_FALSE(other.inProgramme);
    EXPECT_TRUE(other.valid);
}

TEST(StandingTest, AMonthFromTheThirtyFirstIsTheMonthsLastDay) {
    const Standing s =
        standingOf(childWith({{QStringLiteral("乙肝1"), Born}}), ProgrammeLinks{}, Born.addDays(3));
    ASSERT_TRUE(s.ok) << s.error.toStdString();
    const VaccineLine *hepB = lineOf(s, QStringLiteral("乙肝疫苗"));
    ASSERT_TRUE(hepB);
    EXPECT_EQ(hepB->earliest, QDate(2024, 2, 29)); // no 31 February, no 1 March
}

TEST(StandingTest, AChildWithoutABirthDateIsNotJudged) {
    Child child = childWith({});
    child.birth = QDate();
    const Standing s = standingOf(child, ProgrammeLinks{}, QDate(2025, 1, 1));
    EXPECT_FALSE(s.ok);
    EXPECT_FALSE(s.error.isEmpty());
}

} // namespace
