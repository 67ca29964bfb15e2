#pragma once

#include <QString>

namespace mirelto::store {
class Database;
}

namespace mirelto::login {

// The password stage shared by both programs' login windows: every press of
// 确定 counts; a wrong entry gets the message for its count, and from the
// fifth wrong entry on the window refuses further tries.
class LoginAttempts {
public:
    static constexpr int Limit = 5;

    // Counts the try and checks typed against the stored password (exactly:
    // case and blanks count). Returns whether it was right.
    bool attempt(store::Database &startFile, const QString &typed);
    // Whether the last try found the stored password damaged; such a try is
    // not a wrong one (no message, no step towards the lock).
    bool damaged() const { return m_damaged; }

    int count() const { return m_count; }
    // The message for the last wrong try ("" before any).
    QString message() const { return m_lastWrong ? messageFor(m_count) : QString(); }
    // Whether 确定 must be disabled.
    bool locked() const { return m_lastWrong && m_count >= Limit; }

    static QString messageFor(int count);

private:
    int m_count = 0;
    bool m_lastWrong = false;
    bool m_damaged = false;
};

} // namespace mirelto::login
