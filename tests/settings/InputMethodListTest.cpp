// The input-method order's list rules: shown texts, at most 25 entries, the
// arrows, and the hidden names that move with the shown ones.
#include "settings/InputMethodList.h"
#include "QtPrinters.h"
#include "settings/IBusInputMethods.h"
#include "settings/InputMethodFramework.h"

#include <gtest/gtest.h>

using namespace mirelto::settings;

namespace {

InputMethod layout(const char *name) {
    return {QString::fromUtf8(name), QStringLiteral("Keyboard - ") + QString::fromUtf8(name),
            false};
}
InputMethod method(const char *name, const char *description) {
    return {QString::fromUtf8(name), QString::fromUtf8(description), true};
}

TEST(InputMethodList, LayoutsShowAsEnglishInputMethodsByDescription) {
    InputMethodList list;
    list.fill({layout("keyboard-de"), method("pinyin", "拼音"), layout("keyboard-us")});
    EXPECT_EQ(list.shown(),
              (QStringList{QStringLiteral("English (American)"), QStringLiteral("拼音"),
                           QStringLiteral("English (American)")}));
    EXPECT_EQ(list.names(), (QStringList{QStringLiteral("keyboard-de"), QStringLiteral("pinyin"),
                                         QStringLiteral("keyboard-us")}));
}

TEST(InputMethodList, OneLayoutHasNoArrows) {
    InputMethodList list;
    list.fill(NoInputMethods().installed());
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list.shown().first(), QStringLiteral("English (American)"));
    EXPECT_FALSE(list.canMoveUp(0));
    EXPECT_FALSE(list.canMoveDown(0));
    EXPECT_EQ(list.moveUp(0), 0);
    EXPECT_EQ(list.moveDown(0), 0);
    EXPECT_EQ(list.names(), QStringList{QStringLiteral("keyboard-us")});
}

TEST(InputMethodList, TwoLayoutsSwapBothWays) {
    InputMethodList list;
    list.fill({method("pinyin", "拼音"), layout("keyboard-us")});
    EXPECT_FALSE(list.canMoveUp(0));
    EXPECT_TRUE(list.canMoveDown(0));
    EXPECT_EQ(list.moveDown(0), 1);
    EXPECT_EQ(list.names(), (QStringList{QStringLiteral("keyboard-us"), QStringLiteral("pinyin")}));
    EXPECT_EQ(list.shown().at(1), QStringLiteral("拼音"));
    EXPECT_EQ(list.moveDown(1), 1); // the last entry does not go further
    EXPECT_EQ(list.moveUp(0), 0);   // nor the first one up
    EXPECT_EQ(list.moveUp(1), 0);
    EXPECT_EQ(list.names(), (QStringList{QStringLiteral("pinyin"), QStringLiteral("keyboard-us")}));
}

TEST(InputMethodList, TakesTheFirst25) {
    QList<InputMethod> many;
    for (int i = 0; i < 30; ++i)
        many << InputMethod{QStringLiteral("im%1").arg(i), QStringLiteral("输入法%1").arg(i), true};
    InputMethodList list;
    list.fill(many);
    ASSERT_EQ(list.size(), 25);
    EXPECT_EQ(list.names().last(), QStringLiteral("im24"));
    EXPECT_TRUE(list.canMoveUp(24));
    EXPECT_FALSE(list.canMoveDown(24));
}

TEST(InputMethodList, ReorderingKeepsHiddenNamesPaired) {
    QList<InputMethod> methods = {layout("keyboard-us"), method("pinyin", "拼音"),
                                  method("wbx", "五笔字型"), method("shuangpin", "双拼"),
                                  layout("keyboard-fr")};
    InputMethodList list;
    list.fill(methods);
    // A walk of moves; after each one every shown text still belongs to its name.
    const int moves[][2] = {{4, -1}, {3, -1}, {2, -1}, {1, -1}, {0, +1}, {2, +1}, {3, +1}, {1, -1}};
    for (const auto &[at, direction] : moves) {
        direction < 0 ? list.moveUp(at) : list.moveDown(at);
        for (int k = 0; k < list.size(); ++k) {
            const auto it = std::find_if(methods.begin(), methods.end(), [&](const InputMethod &m) {
                return m.name == list.names().at(k);
            });
            ASSERT_NE(it, methods.end());
            EXPECT_EQ(list.shown().at(k), InputMethodList::shownText(*it));
        }
    }
    EXPECT_EQ(list.names(), (QStringList{QStringLiteral("keyboard-fr"),
                                         QStringLiteral("keyboard-us"), QStringLiteral("wbx"),
                                         QStringLiteral("shuangpin"), QStringLiteral("pinyin")}));
    EXPECT_EQ(
        list.shown(),
        (QStringList{QStringLiteral("English (American)"), QStringLiteral("English (American)"),
                     QStringLiteral("五笔字型"), QStringLiteral("双拼"), QStringLiteral("拼音")}));
}

struct NeighbourCase {
    const char *current;
    int step;
    const char *expected;
};

class Neighbour : public ::testing::TestWithParam<NeighbourCase> {};

TEST_P(Neighbour, GoesRound) {
    const QStringList order = {QStringLiteral("keyboard-us"), QStringLiteral("pinyin"),
                               QStringLiteral("wbx")};
    EXPECT_EQ(InputMethodFramework::neighbour(order, QString::fromUtf8(GetParam().current),
                                              GetParam().step),
              QString::fromUtf8(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Steps, Neighbour,
                         ::testing::Values(NeighbourCase{"keyboard-us", 1, "pinyin"},
                                           NeighbourCase{"wbx", 1, "keyboard-us"},
                                           NeighbourCase{"keyboard-us", -1, "wbx"},
                                           NeighbourCase{"pinyin", -1, "keyboard-us"},
                                           NeighbourCase{"pinyin", 0, "pinyin"},
                                           // unknown or not yet known: the first counts
                                           NeighbourCase{"", 1, "pinyin"},
                                           NeighbourCase{"mozc", -1, "wbx"}));

TEST(Neighbour, EmptyOrderGivesNothing) {
    EXPECT_TRUE(InputMethodFramework::neighbour({}, QStringLiteral("x"), 1).isEmpty());
}

} // namespace

namespace {

TEST(IBusPreloadList, ReadsAndWritesTheSettingsForm) {
    EXPECT_EQ(IBusInputMethods::parseList(QStringLiteral("['xkb:us::eng', 'libpinyin']")),
              (QStringList{QStringLiteral("xkb:us::eng"), QStringLiteral("libpinyin")}));
    EXPECT_TRUE(IBusInputMethods::parseList(QStringLiteral("@as []")).isEmpty());
    const QStringList odd = {QStringLiteral("it's"), QStringLiteral("back\\slash"),
                             QStringLiteral("拼音")};
    EXPECT_EQ(IBusInputMethods::parseList(IBusInputMethods::formatList(odd)), odd);
    EXPECT_EQ(IBusInputMethods::formatList({QStringLiteral("a'b")}), QStringLiteral("['a\\'b']"));
}

} // namespace
