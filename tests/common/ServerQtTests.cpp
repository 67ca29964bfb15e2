// Started by with-test-server.sh, a window test runs on the PostgreSQL test
// server: every data folder its cases make gets schemas of its own, and all
// of them are dropped when the program ends.
#include "ServerTests.h"

#include <QCoreApplication>

namespace {

QString &processPrefix() {
    static QString prefix;
    return prefix;
}

void dropProcessSchemas() {
    testserver::dropSchemas(processPrefix());
}

void useTestServer() {
    if (!testserver::requested())
        return;
    processPrefix() = QStringLiteral("q%1_").arg(QCoreApplication::applicationPid());
    mirelto::store::ServerAddress address = testserver::address(processPrefix());
    address.schemasPerFolder = true;
    mirelto::store::Engine::useServer(address);
    qAddPostRoutine(dropProcessSchemas);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(useTestServer)
