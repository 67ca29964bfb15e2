#pragma once

#include <QLoggingCategory>

// Where a helper finds what went wrong: warnings and errors of both programs,
// under these categories, go to the system journal when the program was
// started from the desktop and to standard error when it runs in a terminal.
Q_DECLARE_LOGGING_CATEGORY(lcStore)   // "mirelto.store": data files, server, locks
Q_DECLARE_LOGGING_CATEGORY(lcProgram) // "mirelto.program": start-up, signals, second starts
Q_DECLARE_LOGGING_CATEGORY(lcSetup)   // "mirelto.setup": the card-file rebuild

namespace mirelto::store {

class SystemLog {
public:
    enum class Destination { StandardError, Journal };

    // A terminal reads standard error; a program started from the desktop has
    // no one reading it, so its messages go to the journal (through the
    // system log socket). QT_FORCE_STDERR_LOGGING keeps them on standard error,
    // as it does for Qt's own journal logging.
    static Destination choose(bool standardErrorIsTerminal, bool forcedToStandardError,
                              bool journalReachable);
    static Destination chooseForThisProcess();

    // Installs the message handler for the whole program; identifier names
    // it in the journal ("mirelto", "mirelto-start").
    static void install(const char *identifier);
};

} // namespace mirelto::store
