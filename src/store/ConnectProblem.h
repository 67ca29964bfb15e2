#pragma once

#include "Engine.h"

#include <QByteArray>
#include <QString>

namespace mirelto::store {

// Why a connection to the clinic's server failed. Found out by a connection
// attempt of libpq's own, from the SQLSTATE the server sends and what libpq
// knows of the connection (did anything answer, was a password wanted),
// never from the words of a message, which follow the server's language.
struct ConnectProblem {
    enum class Kind {
        None,            // the connection went through after all
        NoServer,        // nothing answered at the address
        NoPassword,      // a password was wanted and none was found
        PassFileIgnored, // the password file was ignored for its mode
        WrongPassword,   // 28P01: wrong password, or no such user: the server says the same
        NotAllowed,      // 28000: no such user, or no pg_hba.conf line lets it in
        NoDatabase,      // 3D000
        NoConnectRight,  // 42501
        NotNow,          // 57P03: starting up, shutting down or recovering
        TooMany,         // 53300
        Other,           // anything else: the server's (or libpq's) own text is shown
    };
    Kind kind = Kind::None;
    QString sqlState;
    QString text;     // the server's own words, or libpq's where the server said none
    QString passFile; // the password file libpq looked for

    // Connects once more with libpq, waiting at most timeoutSeconds.
    static ConnectProblem find(const ServerAddress &address, int timeoutSeconds);
    static Kind kindOf(const QString &sqlState);
    // The operator's words.
    QString describe(const ServerAddress &address) const;
};

} // namespace mirelto::store
