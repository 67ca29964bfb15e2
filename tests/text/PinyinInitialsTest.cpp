// Pinyin initials of names, as the desk types them to find a child.
#include "text/PinyinInitials.h"

#include <gtest/gtest.h>

using mirelto::text::PinyinInitials;

namespace {

struct ReadingCase {
    const char *name;
    QStringList readings;
};

class Readings : public ::testing::TestWithParam<ReadingCase> {};

TEST_P(Readings, OfName) {
    PinyinInitials pinyin;
    EXPECT_EQ(pinyin.readingsOf(QString::fromUtf8(GetParam().name)), GetParam().readings);
}

INSTANTIATE_TEST_SUITE_P(
    Names, Readings,
    ::testing::Values(ReadingCase{"王小明", {"wxm"}}, ReadingCase{"吴晓敏", {"wxm"}},
                      // Surnames read otherwise as surnames: the transliteration's reading first.
                      ReadingCase{"单雄信", {"dxx", "sxx"}}, ReadingCase{"解缙", {"jj", "xj"}},
                      ReadingCase{"曾国藩", {"cgf", "zgf"}}, ReadingCase{"区家麟", {"qjl", "ojl"}},
                      ReadingCase{"仇英", {"cy", "qy"}}, ReadingCase{"查良镛", {"cly", "zly"}},
                      // 朴 Piáo and 盖 Gě start with the same letter as their usual readings.
                      ReadingCase{"朴槿惠", {"pjh"}}, ReadingCase{"盖叫天", {"gjt"}},
                      // Only a first character is a surname.
                      ReadingCase{"王单", {"wd"}}, ReadingCase{"欧阳修", {"oyx"}},
                      // Letters and digits stand for themselves; other signs are left out.
                      ReadingCase{"Tom李", {"toml"}}, ReadingCase{"阿依·木", {"aym"}},
                      ReadingCase{"李2", {"l2"}}, ReadingCase{"", {}}, ReadingCase{"·", {}}));

TEST(PinyinInitials, TypedSearchIsNormalised) {
    EXPECT_EQ(PinyinInitials::normalisedSearch(QStringLiteral(" W x M ")), QStringLiteral("wxm"));
    EXPECT_EQ(PinyinInitials::normalisedSearch(QStringLiteral("l2")), QStringLiteral("l2"));
    // Anything a reading cannot hold is no search at all.
    for (const QString &typed : {QStringLiteral(""), QStringLiteral("w%"), QStringLiteral("w_m"),
                                 QStringLiteral("王"), QStringLiteral("ｗｘｍ")})
        EXPECT_TRUE(PinyinInitials::normalisedSearch(typed).isEmpty()) << typed.toStdString();
}

} // namespace
