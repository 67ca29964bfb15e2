// The password change exchange: each answer sequence, what is shown and what
// is stored afterwards.
#include "settings/PasswordChange.h"
#include "QtPrinters.h"
#include "TempFolder.h"
#include "login/Password.h"
#include "store/DataFiles.h"

#include <QQueue>

#include <gtest/gtest.h>

using namespace mirelto;
using settings::PasswordChange;
using Outcome = PasswordChange::Outcome;

namespace {

// Answers the boxes from a script; nullopt is Cancel.
class ScriptedDialogue : public PasswordChange::Dialogue {
public:
    QQueue<std::optional<QString>> answers;
    QStringList prompts;
    QStringList captions;
    QStringList told;
    std::optional<QString> askSecret(const QString &prompt, const QString &caption) override {
        prompts << prompt;
        captions << caption;
        return answers.isEmpty() ? std::nullopt : answers.dequeue();
    }
    void tell(const QString &text) override { told << text; }
};

struct ExchangeCase {
    const char *name;
    QList<std::optional<QString>> answers;
    Outcome outcome;
    QStringList told;
    int boxes;
    QString passwordAfter;
};

const QString Present = QStringLiteral("Clinic1");

class PasswordExchange : public ::testing::TestWithParam<ExchangeCase> {
protected:
    void SetUp() override {
        QStringList errors;
        ASSERT_TRUE(store::DataFileSetup::prepare(folder.path(), &files, &errors));
        ASSERT_TRUE(login::Password::change(*files.start, Present, nullptr));
    }
    TempFolder folder;
    store::DataFiles files;
};

TEST_P(PasswordExchange, AnswersGiveOutcome) {
    const ExchangeCase &c = GetParam();
    ScriptedDialogue dialogue;
    for (const auto &a : c.answers)
        dialogue.answers.enqueue(a);
    EXPECT_EQ(PasswordChange::run(*files.start, dialogue), c.outcome);
    EXPECT_EQ(dialogue.told, c.told);
    EXPECT_EQ(dialogue.prompts.size(), c.boxes);
    EXPECT_TRUE(login::Password::matches(*files.start, c.passwordAfter));
    if (c.passwordAfter != Present) {
        EXPECT_FALSE(login::Password::matches(*files.start, Present));
    }
}

const QString Right = QStringLiteral("密码正确，您可以修改密码了！");
const QString Wrong = QStringLiteral("密码错误，您无权修改密码！");
const QString Differ = QStringLiteral("两次密码输入不相同，密码修改失败，再试一次！");
const QString Done = QStringLiteral("密码修改成功！");

INSTANTIATE_TEST_SUITE_P(
    Exchanges, PasswordExchange,
    ::testing::Values(
        ExchangeCase{
            "wrong", {QStringLiteral("clinic1")}, Outcome::WrongPassword, {Wrong}, 1, Present},
        ExchangeCase{"cancelFirst", {std::nullopt}, Outcome::Cancelled, {}, 1, Present},
        ExchangeCase{"emptyIsWrong", {QString()}, Outcome::WrongPassword, {Wrong}, 1, Present},
        ExchangeCase{"differ",
                     {Present, QStringLiteral("new1"), QStringLiteral("new2")},
                     Outcome::Mismatch,
                     {Right, Differ},
                     3,
                     Present},
        ExchangeCase{
            "cancelSecond", {Present, std::nullopt}, Outcome::Cancelled, {Right}, 2, Present},
        ExchangeCase{"cancelThird",
                     {Present, QStringLiteral("new1"), std::nullopt},
                     Outcome::Cancelled,
                     {Right},
                     3,
                     Present},
        ExchangeCase{"changed",
                     {Present, QStringLiteral("新密码 A"), QStringLiteral("新密码 A")},
                     Outcome::Changed,
                     {Right, Done},
                     3,
                     QStringLiteral("新密码 A")},
        ExchangeCase{"emptyByOk",
                     {Present, QString(), QString()},
                     Outcome::Changed,
                     {Right, Done},
                     3,
                     QString()}),
    [](const ::testing::TestParamInfo<ExchangeCase> &param) { return param.param.name; });

TEST(PasswordExchangeBoxes, PromptsAndCaptions) {
    TempFolder folder;
    store::DataFiles files;
    QStringList errors;
    ASSERT_TRUE(store::DataFileSetup::prepare(folder.path(), &files, &errors));
    ScriptedDialogue dialogue;
    for (const QString &answer : {QString(), QStringLiteral("x"), QStringLiteral("x")})
        dialogue.answers.enqueue(answer);
    EXPECT_EQ(PasswordChange::run(*files.start, dialogue), Outcome::Changed);
    EXPECT_EQ(dialogue.prompts,
              (QStringList{QStringLiteral("请输入旧密码！"), QStringLiteral("请输入新密码！"),
                           QStringLiteral("再次输入新密码！")}));
    EXPECT_EQ(dialogue.captions,
              (QStringList{QStringLiteral("旧密码输入"), QStringLiteral("新密码输入"),
                           QStringLiteral("新密码输入")}));
}

} // namespace
