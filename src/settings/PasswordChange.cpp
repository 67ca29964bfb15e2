#include "PasswordChange.h"

#include "login/Password.h"

namespace mirelto::settings {

PasswordChange::Outcome PasswordChange::run(store::Database &startFile, Dialogue &dialogue) {
    // Cancel in any box ends the exchange and changes nothing.
    const auto present =
        dialogue.askSecret(QStringLiteral("请输入旧密码！"), QStringLiteral("旧密码输入"));
    if (!present)
        return Outcome::Cancelled;
    if (!login::Password::matches(startFile, *present)) {
        dialogue.tell(QStringLiteral("密码错误，您无权修改密码！"));
        return Outcome::WrongPassword;
    }
    dialogue.tell(QStringLiteral("密码正确，您可以修改密码了！"));

    const auto first =
        dialogue.askSecret(QStringLiteral("请输入新密码！"), QStringLiteral("新密码输入"));
    if (!first)
        return Outcome::Cancelled;
    const auto second =
        dialogue.askSecret(QStringLiteral("再次输入新密码！"), QStringLiteral("新密码输入"));
    if (!second)
        return Outcome::Cancelled;
    if (*second != *first) {
        dialogue.tell(QStringLiteral("两次密码输入不相同，密码修改失败，再试一次！"));
        return Outcome::Mismatch;
    }
    QString error;
    if (!login::Password::change(startFile, *first, &error)) {
        dialogue.tell(QStringLiteral("密码未能保存，原密码不变。") +
                      (error.isEmpty() ? QString() : QStringLiteral("\n") + error));
        return Outcome::NotWritten;
    }
    dialogue.tell(QStringLiteral("密码修改成功！"));
    return Outcome::Changed;
}

} // namespace mirelto::settings
