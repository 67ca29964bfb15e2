#pragma once

#include <QString>

namespace mirelto::store {

// How a password is kept in a data file: a salted Argon2id hash. An older
// file may still keep it in the clear; an empty value stands for the empty
// password. The first start file is written with the empty password's hash,
// so the store makes hashes itself.
class PasswordHash {
public:
    enum class Check {
        Right,
        Wrong,
        // The stored value is neither a hash this program can verify in
        // reasonable time and memory nor a plain password: nothing typed can
        // match, and the operator is told so rather than counted wrong.
        Damaged,
    };

    static QString hash(const QString &password);
    // Whether typed is exactly the stored password (case and blanks count).
    // binary: the field held a value it can never have been given as text.
    static Check verify(const QString &stored, const QString &typed, bool binary = false);
    // Whether stored is a password kept in the clear, to be hashed at its next match.
    static bool inClear(const QString &stored, bool binary = false);
};

} // namespace mirelto::store
