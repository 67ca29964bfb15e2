#pragma once

#include <QString>

namespace mirelto::doses {

// What the desk sets once after logging in and keeps while the program
// runs: who gives the doses (接种人), written into every dose record.
class DeskSession {
public:
    static QString givenBy();
    static void setGivenBy(const QString &name);
};

} // namespace mirelto::doses
