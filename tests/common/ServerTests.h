#pragma once

#include "store/Engine.h"

#include <QString>

#include <gtest/gtest.h>

// Runs a test binary's store tests on the throw-away PostgreSQL server that
// tests/common/with-test-server.sh starts (MIRELTO_TEST_SERVER names its
// socket folder). Each test gets schemas of its own, dropped when it ends.
namespace testserver {

inline bool requested() {
    return !qEnvironmentVariableIsEmpty("MIRELTO_TEST_SERVER");
}

inline mirelto::store::ServerAddress address(const QString &prefix) {
    mirelto::store::ServerAddress address;
    address.host = qEnvironmentVariable("MIRELTO_TEST_SERVER");
    address.port = qEnvironmentVariableIntValue("MIRELTO_TEST_PORT");
    if (address.port == 0)
        address.port = 5432;
    address.database =
        qEnvironmentVariable("MIRELTO_TEST_DATABASE", QStringLiteral("mirelto_test"));
    address.user = qEnvironmentVariable("MIRELTO_TEST_USER", QStringLiteral("mirelto"));
    address.schemaPrefix = prefix;
    return address;
}

// Drops every schema whose name starts with prefix.
void dropSchemas(const QString &prefix);

class PerTestSchemas : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo &) override;
    void OnTestEnd(const ::testing::TestInfo &) override;

private:
    QString m_prefix;
    int m_count = 0;
};

} // namespace testserver

// For a test about SQLite files themselves (their bytes, their folder).
#define SKIP_ON_SERVER(why)                                                                        \
    do {                                                                                           \
        if (mirelto::store::Engine::onServer())                                                    \
            GTEST_SKIP() << why;                                                                   \
    } while (false)
