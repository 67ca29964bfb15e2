#include "doses/ProgrammeCheck.h"

#include <gtest/gtest.h>

using namespace mirelto;
using doses::ProgrammeCheck;
using doses::ProgrammeWord;

namespace {

const QDate Born(2024, 1, 31);

programme::Child child() {
    programme::Child c;
    c.number = 1;
    c.sex = QStringLiteral("男");
    c.birth = Born;
    c.given = {{QStringLiteral("乙肝1"), Born},
               {QStringLiteral("乙肝2"), Born.addMonths(1)},
               {QStringLiteral("麻腮风1"), Born.addMonths(8)}};
    return c;
}

ProgrammeCheck national() {
    programme::ProgrammeLinks links;
    links.national = true;
    return ProgrammeCheck(links);
}

} // namespace

// What the desk says of a dose about to be given, in its words: the reason
// and the day from which it would count, or that it completes the vaccine.
TEST(ProgrammeCheckTest, TheDoseIsJudgedInTheDesksWords) {
    const struct {
        const char *row;
        QDate givenOn;
        bool stop;
        const char *problem;
        const char *completes;
    } cases[] = {
        {"乙肝3", Born.addMonths(5), true, "乙肝3：未到最小月龄，2024-7-31起可计为有效剂次。", ""},
        {"乙脑1", Born.addMonths(8).addDays(10), true,
         "乙脑1：活疫苗间隔不足28天，2024-10-28起可计为有效剂次。", ""},
        {"乙肝3", Born.addMonths(6), false, "", "乙肝疫苗全程接种完成。"},
        {"卡介苗", Born.addMonths(6), false, "", "卡介苗全程接种完成。"},
        {"流感", Born.addMonths(6), false, "", ""}, // outside the programme
    };
    const ProgrammeCheck check = national();
    for (const auto &c : cases) {
        const ProgrammeWord word = check.judge(child(), QString::fromUtf8(c.row), c.givenOn);
        EXPECT_EQ(word.stop, c.stop) << c.row;
        EXPECT_EQ(word.problem, QString::fromUtf8(c.problem)) << c.row;
        EXPECT_EQ(word.completes, QString::fromUtf8(c.completes)) << c.row;
    }
}

// A dose that waiting would not mend is said to count never.
TEST(ProgrammeCheckTest, ADoseOfACompleteSeriesCountsNever) {
    programme::Child done = child();
    done.given << programme::GivenRow{QStringLiteral("乙肝3"), Born.addMonths(6)};
    const ProgrammeWord word = national().judge(done, QStringLiteral("乙肝3"), Born.addMonths(7));
    EXPECT_TRUE(word.stop);
    EXPECT_TRUE(word.problem.startsWith(QStringLiteral("乙肝3："))) << word.problem.toStdString();
    EXPECT_TRUE(word.problem.endsWith(QStringLiteral("以后也不能计为有效剂次。")))
        << word.problem.toStdString();
}

// A clinic that follows no programme is never stopped nor told anything.
TEST(ProgrammeCheckTest, NoProgrammeNoWord) {
    const ProgrammeWord word =
        ProgrammeCheck().judge(child(), QStringLiteral("乙肝3"), Born.addMonths(5));
    EXPECT_FALSE(word.stop);
    EXPECT_TRUE(word.problem.isEmpty());
    EXPECT_TRUE(word.completes.isEmpty());
}
