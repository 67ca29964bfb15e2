// GoogleTest entry point with a Qt application object, which the SQL drivers
// and the timers of the code under test expect. Started by
// with-test-server.sh, the store's tests run on a PostgreSQL server instead
// of SQLite files.
#include "ServerTests.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    if (testserver::requested())
        ::testing::UnitTest::GetInstance()->listeners().Append(new testserver::PerTestSchemas);
    return RUN_ALL_TESTS();
}
