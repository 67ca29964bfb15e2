// Where the lines of the notice fall on the printed pages.
#include "schedule/NoticePrintLayout.h"

#include <gtest/gtest.h>

using namespace mirelto::schedule;

namespace {

// Every character 10 units wide, whatever it is.
double tenPerCharacter(const QString &text) {
    return 10.0 * static_cast<double>(text.toUcs4().size());
}

QStringList texts(const NoticePage &page) {
    QStringList lines;
    for (const PrintedLine &line : page.lines)
        lines << line.text;
    return lines;
}

struct LinesCase {
    const char *name;
    QString notice;
    QStringList lines;
};

class NoticeLines : public ::testing::TestWithParam<LinesCase> {};

TEST_P(NoticeLines, EndAtLineBreaks) {
    EXPECT_EQ(NoticePrintLayout::lines(GetParam().notice), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NoticeLines,
    ::testing::Values(LinesCase{"CrLf",
                                QStringLiteral("头\r\n出生日期：\r\n\r\n尾"),
                                {QStringLiteral("头"), QStringLiteral("出生日期："), QString(),
                                 QStringLiteral("尾")}},
                      LinesCase{"EmptyHeaderGivesEmptyFirstLine",
                                QStringLiteral("\r\n出生日期："),
                                {QString(), QStringLiteral("出生日期：")}},
                      LinesCase{"BreakAtTheEndStartsNoLine",
                                QStringLiteral("a\r\nb\r\n"),
                                {QStringLiteral("a"), QStringLiteral("b")}},
                      LinesCase{"EmptyLineBeforeTheEndIsKept",
                                QStringLiteral("a\r\n\r\n"),
                                {QStringLiteral("a"), QString()}},
                      LinesCase{"EditedBoxWithBareBreaks",
                                QStringLiteral("a\nb\rc"),
                                {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}}),
    [](const ::testing::TestParamInfo<LinesCase> &param) { return std::string(param.param.name); });

TEST(NoticeWrap, LongLinesBreakIntoPiecesThatFit) {
    EXPECT_EQ(
        NoticePrintLayout::wrap(QStringLiteral("一二三四五六七"), 35, tenPerCharacter),
        (QStringList{QStringLiteral("一二三"), QStringLiteral("四五六"), QStringLiteral("七")}));
    EXPECT_EQ(NoticePrintLayout::wrap(QStringLiteral("一二三"), 30, tenPerCharacter),
              QStringList{QStringLiteral("一二三")});
    // A page narrower than one character still prints every character.
    EXPECT_EQ(NoticePrintLayout::wrap(QStringLiteral("ab"), 5, tenPerCharacter),
              (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
}

TEST(NoticeWrap, NeverSplitsACharacterOutsideTheBasicPlane) {
    const QString wide = QString::fromUcs4(U"\U00020000\U00020001\U00020002");
    const QStringList pieces = NoticePrintLayout::wrap(wide, 25, tenPerCharacter);
    ASSERT_EQ(pieces.size(), 2);
    EXPECT_EQ(pieces.at(0), QString::fromUcs4(U"\U00020000\U00020001"));
    EXPECT_EQ(pieces.at(1), QString::fromUcs4(U"\U00020002"));
}

TEST(NoticeLayout, FullPagesContinueOnTheNextAndLinesStackFromTheTop) {
    // Three lines of 10 units fit in 35; seven lines make pages of 3, 3 and 1.
    const PageMetrics page{1000, 35, 10};
    const QString notice = QStringLiteral("1\r\n2\r\n\r\n4\r\n5\r\n6\r\n7");
    const QList<NoticePage> pages = NoticePrintLayout::layout(notice, page, tenPerCharacter);
    ASSERT_EQ(pages.size(), 3);
    EXPECT_EQ(texts(pages.at(0)),
              (QStringList{QStringLiteral("1"), QStringLiteral("2"), QString()}));
    EXPECT_EQ(texts(pages.at(1)),
              (QStringList{QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6")}));
    EXPECT_EQ(texts(pages.at(2)), QStringList{QStringLiteral("7")});
    for (const NoticePage &each : pages) {
        for (int i = 0; i < each.lines.size(); ++i)
            EXPECT_DOUBLE_EQ(each.lines.at(i).y, 10.0 * i);
    }
}

TEST(NoticeLayout, WrappedPiecesTakeTheirOwnLinesAcrossPages) {
    const PageMetrics page{20, 20, 10};
    const QList<NoticePage> pages =
        NoticePrintLayout::layout(QStringLiteral("甲乙丙丁戊\r\n己"), page, tenPerCharacter);
    ASSERT_EQ(pages.size(), 2);
    EXPECT_EQ(texts(pages.at(0)), (QStringList{QStringLiteral("甲乙"), QStringLiteral("丙丁")}));
    EXPECT_EQ(texts(pages.at(1)), (QStringList{QStringLiteral("戊"), QStringLiteral("己")}));
}

} // namespace
