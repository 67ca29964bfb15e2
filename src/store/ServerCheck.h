#pragma once

#include "Engine.h"

#include <QString>

namespace mirelto::store {

// What both programs ask of a configured server before their first window:
// that it answers, lets the user in, lets the user create our schemas, and
// holds a database that is ours or still empty. Nothing is created in a
// database that holds another program's objects (tables, views, sequences,
// types, functions), so a wrong address never spreads our tables over
// another program's data.
class ServerCheck {
public:
    // True when the programs may use the server; otherwise *error says why,
    // in the operator's words.
    static bool usable(const ServerAddress &address, QString *error);
};

} // namespace mirelto::store
