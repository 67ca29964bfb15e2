/*
 * Tests how the programme judges a child's doses. standingOf turns a Child's given rows into dose
 * lines (counted or not, which dose, why not) and vaccine lines (state, next dose, earliest day).
 * checkNewDose judges a single dose before it is given. The helpers build a boy born on 31 January
 * 2024 with chosen rows, and lineOf finds a vaccine line by name. The last test checks that
 * PreparedLinks, built once over the national schedule, judges each child the same way as links
 * read on every call.
 */
#include "programme/Standing.h"

#include "forecast/ScheduleData.h"
#include "programme/NationalProgramme.h"

#include <gtest/gtest.h>

using namespace mirelto::programme;

namespace {

// The last day of a month in a leap year, so that a month on from it lands on 29 February and
// month arithmetic is tested at its edge.
const QDate Born(2024, 1, 31);

// Every child made here has number 1 and the birth date Born. The default sex 男 is what makes the
// HPV line not applicable in the first test.
Child childWith(const QList<GivenRow> &given, const QString &sex = QStringLiteral("男")) {
    Child c;
    c.number = 1;
    c.sex = sex;
    c.birth = Born;
    c.given = given;
    return c;
}

// The pointer points into s.vaccines, so it is only good while s lives. It is nullptr when no line
// has that vaccine name.
const VaccineLine *lineOf(const Standing &s, const QString &vaccine) {
    for (const VaccineLine &v : s.vaccines)
        if (v.vaccine == vaccine)
            return &v;
    return nullptr;
}

// 乙肝2 at 20 days and 麻腮风1 at seven months are too young. 麻腮风1 at eight months counts, and 乙脑1 ten
// days after it breaks the 28-day rule between live vaccines.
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
    // Judged on the first birthday with default links. 流感 is outside the programme and gets no
    // line, so seven rows give six dose lines.
    const Standing s = standingOf(childWith(given), ProgrammeLinks{}, Born.addYears(1));
    ASSERT_TRUE(s.ok) << s.error.toStdString();
    ASSERT_EQ(s.doses.size(), 6);
    for (const auto &d : doses) {
        // 流感 has no dose line to look for.
        if (QString::fromUtf8(d.row) == QStringLiteral("流感"))
            continue;
        // The match uses the date as well as the row, because 麻腮风1 appears twice with different
        // verdicts.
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
    // Only 乙肝1 counted, so the vaccine is due and its next dose is the second.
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

    // At five months 乙肝3 is refused, and countsFrom gives six months, the first day it would
    // count.
    const DoseVerdict young =
        checkNewDose(child, links, QStringLiteral("乙肝3"), Born.addMonths(5));
    EXPECT_TRUE(young.inProgramme);
    EXPECT_FALSE(young.valid);
    EXPECT_EQ(young.reason, QStringLiteral("未到最小月龄"));
    EXPECT_EQ(young.countsFrom, Born.addMonths(6));

    // Ten days after the counted 麻腮风1. The live dose would count from 28 days after that dose:
    // eight months plus 28 days.
    const QDate afterMmr = Born.addMonths(8).addDays(10);
    const DoseVerdict live = checkNewDose(child, links, QStringLiteral("乙脑1"), afterMmr);
    EXPECT_FALSE(live.valid);
    EXPECT_EQ(live.reason, QStringLiteral("活疫苗间隔不足28天"));
    EXPECT_EQ(live.countsFrom, Born.addMonths(8).addDays(28));

    // At six months the third dose counts, and the verdict says it completes the series.
    const DoseVerdict last = checkNewDose(child, links, QStringLiteral("乙肝3"), Born.addMonths(6));
    EXPECT_TRUE(last.valid);
    EXPECT_EQ(last.completes, QStringLiteral("乙肝疫苗全程接种完成"));

    // A row outside the programme is not judged at all: it is not in the programme and is left
    // valid.
    const DoseVerdict other = checkNewDose(child, links, QStringLiteral("流感"), Born.addMonths(6));
    EXPECT_FALSE(other.inProgramme);
    EXPECT_TRUE(other.valid);
}

// Judged three days after birth. The second 乙肝 dose is a month after the first, given on 31
// January, and 2024 has 29 days in February.
TEST(StandingTest, AMonthFromTheThirtyFirstIsTheMonthsLastDay) {
    const Standing s =
        standingOf(childWith({{QStringLiteral("乙肝1"), Born}}), ProgrammeLinks{}, Born.addDays(3));
    ASSERT_TRUE(s.ok) << s.error.toStdString();
    const VaccineLine *hepB = lineOf(s, QStringLiteral("乙肝疫苗"));
    ASSERT_TRUE(hepB);
    EXPECT_EQ(hepB->earliest, QDate(2024, 2, 29)); // no 31 February, no 1 March
}

// A null birth date gives ok false with an error text and no judgement.
TEST(StandingTest, AChildWithoutABirthDateIsNotJudged) {
    Child child = childWith({});
    child.birth = QDate();
    const Standing s = standingOf(child, ProgrammeLinks{}, QDate(2025, 1, 1));
    EXPECT_FALSE(s.ok);
    EXPECT_FALSE(s.error.isEmpty());
}

// Links prepared once answer as the links do, for many children in turn: a
// stored link wins over the row's name, a stored unlinked row stays out, and
// names met for the first time are read for what they propose.
TEST(StandingTest, PreparedLinksJudgeChildAfterChildAsTheLinksDo) {
    // The test stops here if no national schedule is available.
    const mirelto::forecast::ScheduleData *data = nationalSchedule();
    ASSERT_TRUE(data);
    ProgrammeLinks links;
    links.national = true;
    // 本院乙肝 is stored as dose 2 of the code proposed for 乙肝2. 乙肝3 is stored with no code and dose
    // 0, which keeps it out even though its name would propose a link.
    links.links << Link{QStringLiteral("本院乙肝"), proposeLink(QStringLiteral("乙肝2")).code, 2}
                << Link{QStringLiteral("乙肝3"), QString(), 0};
    // Five children, the last a repeat of the first, so the prepared links are used again for
    // names already met.
    const QList<QList<GivenRow>> children = {
        {{QStringLiteral("乙肝1"), Born}, {QStringLiteral("本院乙肝"), Born.addMonths(1)}},
        {{QStringLiteral("乙肝1"), Born},
         {QStringLiteral("乙肝2"), Born.addMonths(1)},
         {QStringLiteral("乙肝3"), Born.addMonths(6)}},
        {{QStringLiteral("卡介苗"), Born}, {QStringLiteral("流感"), Born.addMonths(7)}},
        {{QStringLiteral("麻腮风1"), Born.addMonths(8)},
         {QStringLiteral("乙脑1"), Born.addMonths(8)}},
        {{QStringLiteral("乙肝1"), Born}, {QStringLiteral("本院乙肝"), Born.addMonths(1)}},
    };
    // Built once and used for every child below.
    const PreparedLinks prepared(*data, links);
    const QDate asOf = Born.addYears(2);
    for (const QList<GivenRow> &given : children) {
        const Child child = childWith(given);
        // The reference standing reads links on each call. The fields are compared index by index,
        // so order must match too.
        const Standing want = standingOf(*data, child, links, asOf);
        const Standing got = standingOf(child, prepared, asOf);
        ASSERT_TRUE(got.ok) << got.error.toStdString();
        ASSERT_EQ(got.doses.size(), want.doses.size());
        for (qsizetype i = 0; i < got.doses.size(); ++i) {
            EXPECT_EQ(got.doses[i].row, want.doses[i].row);
            EXPECT_EQ(got.doses[i].group, want.doses[i].group);
            EXPECT_EQ(got.doses[i].valid, want.doses[i].valid);
            EXPECT_EQ(got.doses[i].countsAs, want.doses[i].countsAs);
        }
        ASSERT_EQ(got.vaccines.size(), want.vaccines.size());
        for (qsizetype i = 0; i < got.vaccines.size(); ++i) {
            EXPECT_EQ(got.vaccines[i].state, want.vaccines[i].state);
            EXPECT_EQ(got.vaccines[i].nextDose, want.vaccines[i].nextDose);
            EXPECT_EQ(got.vaccines[i].earliest, want.vaccines[i].earliest);
        }
    }
    // The stored row counts as the dose it is linked to; the unlinked one is left out.
    const Standing first = standingOf(childWith(children[0]), prepared, asOf);
    // The first child: 乙肝1 and the stored row 本院乙肝 both appear, and the stored row counts.
    ASSERT_EQ(first.doses.size(), 2);
    EXPECT_TRUE(first.doses[1].valid);
    EXPECT_EQ(first.doses[1].row, QStringLiteral("本院乙肝"));
    const Standing second = standingOf(childWith(children[1]), prepared, asOf);
    // The second child's 乙肝3 is unlinked, so only two of its three rows are listed.
    EXPECT_EQ(second.doses.size(), 2);
    // Both the stored unlinked row and the row outside the programme have interned -1.
    EXPECT_EQ(prepared.rowOf(QStringLiteral("乙肝3")).interned, -1);
    EXPECT_EQ(prepared.rowOf(QStringLiteral("流感")).interned, -1);
    // The stored row resolves to the schedule's code for the code 乙肝2 proposes, not to anything
    // its own name would propose.
    EXPECT_EQ(prepared.rowOf(QStringLiteral("本院乙肝")).interned,
              data->codeOf(proposeLink(QStringLiteral("乙肝2")).code));
}

} // namespace
