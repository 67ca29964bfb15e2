#pragma once

#include "store/PasswordHash.h"

#include <QString>

namespace mirelto::store {
class Database;
}

namespace mirelto::login {

// The password that guards both programs. The file keeps only a salted
// Argon2id hash of it; a missing table, no record or an empty field stand for
// the empty password. An installation that kept the password in the clear is
// still let in, and its password is replaced by the hash at the first match.
class Password {
public:
    using Check = store::PasswordHash::Check;

    // Whether typed is exactly the stored password (case and blanks count).
    static Check check(store::Database &startFile, const QString &typed);
    static bool matches(store::Database &startFile, const QString &typed) {
        return check(startFile, typed) == Check::Right;
    }
    // Stores a new password (its hash) in the first record, making one if needed.
    static bool change(store::Database &startFile, const QString &newPassword, QString *error);
    // What the logins show for a damaged stored password.
    static QString damagedMessage();
};

} // namespace mirelto::login
