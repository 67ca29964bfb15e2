// The setup program's reads ended by the server midway: a rebuild is never
// made from part of the vaccine names.
#include "EndedBackend.h"
#include "SetupFixture.h"
#include "setup/VaccineEditor.h"

#include <gtest/gtest.h>

using namespace setuptest;

namespace {

const QString Lost = QStringLiteral("与数据库服务器的连接断开了");

TEST(EndedSetupReadTest, StoredVaccineNamesCutShortAreAnError) {
    if (!mirelto::store::Engine::onServer())
        GTEST_SKIP() << "a connection ended by the server needs a server";
    SetupData data;
    ASSERT_TRUE(data.ok()) << data.errors().toStdString();
    // Names enough that the server is still sending them when it is ended.
    constexpr int Names = 200000;
    ASSERT_TRUE(data.start().exec(
        QStringLiteral("INSERT INTO %1 (%2) SELECT '疫苗' || g FROM generate_series(1, %3) g")
            .arg(store::quoted(store::schema::VaccineTable),
                 store::quoted(store::schema::VaccineName))
            .arg(Names)))
        << data.start().errorText().toStdString();
    const mirelto::setup::VaccineEditor editor(data.start());
    std::optional<QStringList> names;
    QString error;
    ASSERT_TRUE(endedbackend::endedWhileReading(data.start(), [&] {
        names = editor.storedNames(&error);
    })) << "the names were never seen sent";
    EXPECT_FALSE(names) << names->size() << " of " << Names << " names";
    EXPECT_TRUE(error.contains(Lost)) << error.toStdString();
}

} // namespace
