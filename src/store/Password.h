#pragma once

#include <QString>

namespace mirelto::store {

class Database;

// The password that guards both programs. The file keeps only a salted
// Argon2id hash of it; a missing table, no record or an empty field stand for
// the empty password.
class Password {
public:
    // Whether typed is exactly the stored password (case and blanks count).
    static bool matches(Database &startFile, const QString &typed);
    // Stores a new password (its hash) in the first record, making one if needed.
    static bool change(Database &startFile, const QString &newPassword, QString *error);

    static QString hash(const QString &password);
    static bool verify(const QString &storedHash, const QString &typed);
};

} // namespace mirelto::store
