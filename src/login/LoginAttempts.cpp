#include "LoginAttempts.h"

#include "Password.h"

namespace mirelto::login {

bool LoginAttempts::attempt(store::Database &startFile, const QString &typed) {
    const Password::Check check = Password::check(startFile, typed);
    m_damaged = check == Password::Check::Damaged;
    if (m_damaged)
        return false;
    ++m_count;
    m_lastWrong = check == Password::Check::Wrong;
    return check == Password::Check::Right;
}

QString LoginAttempts::messageFor(int count) {
    switch (count) {
    case 1:
        return QStringLiteral("无效的密码，请重新输入：");
    case 2:
        return QStringLiteral("又错了，再试一次：");
    case 3:
        return QStringLiteral("还错了，你这个笨蛋。");
    case 4:
        return QStringLiteral("求求你别试了，我受不了！");
    default:
        return count >= Limit ? QStringLiteral("不能再试，您必须退出！") : QString();
    }
}

} // namespace mirelto::login
