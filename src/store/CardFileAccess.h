#pragma once

#include <QString>

namespace mirelto::store {

// Whether this program may use the card file New.mdb. Mirelto uses it only
// while it holds its shared lock on it (CardFileLock); when the lock could not
// be had, it runs without the card file: no card is saved and the card
// database panel stays closed, each saying why.
class CardFileAccess {
public:
    static bool allowed();
    // Why the card file may not be used ("" while allowed).
    static QString refusal();

    static void allow();
    static void refuse(const QString &why);
};

} // namespace mirelto::store
