#pragma once

#include <QString>

#include <optional>

namespace mirelto::store {
class Database;
}

namespace mirelto::settings {

// The password change as an exchange of boxes: the present password, then
// the new one twice. The boxes are the caller's; the rule decides.
class PasswordChange {
public:
    // What the exchange shows.
    class Dialogue {
    public:
        virtual ~Dialogue() = default;
        // A masked one-line box; nothing when the operator cancels or closes it.
        virtual std::optional<QString> askSecret(const QString &prompt, const QString &caption) = 0;
        virtual void tell(const QString &text) = 0;
    };

    enum class Outcome { Changed, WrongPassword, Mismatch, Cancelled, NotWritten };

    static Outcome run(store::Database &startFile, Dialogue &dialogue);
};

} // namespace mirelto::settings
