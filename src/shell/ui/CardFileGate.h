#pragma once

#include "store/CardFileLock.h"

#include <QString>

#include <memory>

namespace mirelto::shell {

// Mirelto's shared hold on the card file New.mdb, taken before the card file
// is opened and kept for the program's lifetime, so that the setup program
// never replaces the file under a running Mirelto. While a rebuild holds the
// file, a small box says so and Mirelto waits for it to finish.
class CardFileGate {
public:
    struct Result {
        std::unique_ptr<store::CardFileLock> lock;
        QString problem; // why the lock could not be had ("" when held)

        bool held() const { return lock && lock->isLocked(); }
    };

    // Takes the lock, waiting up to waitMs while a rebuild holds it. Closing
    // the waiting box stops the wait.
    static Result take(const QString &dataFolder, int waitMs = 120000);

    // The waiting box's text.
    static QString waitText();
    // What the operator is told when Mirelto goes on without the card file;
    // the card save and the card database panel repeat it.
    static QString withoutCardsText(const QString &problem);
};

} // namespace mirelto::shell
