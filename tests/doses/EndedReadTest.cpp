// The server ends the connection while a list or an export is being read:
// the reader says so, in the program's words, and never hands back a
// shorter or blanker list as if it were whole.
#include "EndedBackend.h"
#include "ServerTests.h"
#include "TempFolder.h"
#include "doses/DoseExport.h"
#include "doses/DoseRecords.h"
#include "doses/DueList.h"
#include "store/CardFile.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "store/TableBinding.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace mirelto;
using endedbackend::backendOf;
using endedbackend::endBackend;
using endedbackend::endedWhileReading;

namespace {

namespace schema = store::schema;

const QString Lost = QStringLiteral("与数据库服务器的连接断开了");

class EndedReadTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!store::Engine::onServer())
            GTEST_SKIP() << "a connection ended by the server needs a server";
        QString error;
        path = folder.file(QStringLiteral("New.mdb"));
        ASSERT_TRUE(store::createCardFile(path, {QStringLiteral("乙肝2")}, &error))
            << error.toStdString();
        db = store::Database::open(path, &error);
        ASSERT_TRUE(db) << error.toStdString();
        ASSERT_TRUE(
            db->exec(QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5, %6, %7, \"乙肝2\") "
                                    "SELECT g, '孩子' || g, '父' || g, '住址' || g, '男', "
                                    "'2026-11-14', '2026-12-14' FROM "
                                    "generate_series(1, 3) g")
                         .arg(store::quoted(schema::CardTable), store::quoted(schema::CardNumber),
                              store::quoted(schema::CardChild), store::quoted(schema::CardFather),
                              store::quoted(schema::CardAddress), store::quoted(schema::CardSex),
                              store::quoted(schema::CardBirth))))
            << db->errorText().toStdString();
    }

    // Records enough that the server is still sending them when it is ended.
    void addDoses(int count, const QString &cards) {
        ASSERT_TRUE(
            db->exec(QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5) SELECT %7, '乙肝2', "
                                    "'2026-12-14', '8123456' || lpad(g::text, 13, '0') FROM "
                                    "generate_series(1, %6) g")
                         .arg(store::quoted(schema::DoseTable), store::quoted(schema::DoseCard),
                              store::quoted(schema::DoseVaccine),
                              store::quoted(schema::DoseGivenOn), store::quoted(schema::DoseCode))
                         .arg(count)
                         .arg(cards)))
            << db->errorText().toStdString();
    }

    TempFolder folder;
    QString path;
    std::unique_ptr<store::Database> db;
};

// The names of a due list's rows, read one card at a time: after the end a
// row is an error, not a child without a name.
TEST_F(EndedReadTest, ADueListRowReadAfterTheEndIsAnError) {
    doses::DueRequest request{QDate(2026, 12, 1), QDate(2026, 12, 31), {}, false};
    const doses::DueEntries list = doses::findDueEntries(*db, request);
    ASSERT_TRUE(list.ok) << list.error.toStdString();
    ASSERT_EQ(list.entries.size(), 3u);
    doses::DueCardReader reader(*db);
    const auto first = reader.read(list.entries[0].rowid);
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, (QStringList{QStringLiteral("孩子1"), QStringLiteral("父1"),
                                   QStringLiteral("住址1")}));
    ASSERT_TRUE(endBackend(backendOf(*db), false));
    const auto second = reader.read(list.entries[1].rowid);
    EXPECT_FALSE(second) << second->join(u',').toStdString();
    EXPECT_TRUE(reader.error().contains(Lost)) << reader.error().toStdString();
}

// 导出接种记录 ended midway: no rows and the reason, never "done" with a part.
TEST_F(EndedReadTest, ADoseExportCutShortIsAnError) {
    constexpr int Records = 200000;
    ASSERT_TRUE(
        db->exec(QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5) SELECT 1 + g % 3, "
                                "'乙肝2', '2026-12-14', '8123456' || lpad(g::text, 13, "
                                "'0') FROM generate_series(1, %6) g")
                     .arg(store::quoted(schema::DoseTable), store::quoted(schema::DoseCard),
                          store::quoted(schema::DoseVaccine), store::quoted(schema::DoseGivenOn),
                          store::quoted(schema::DoseCode))
                     .arg(Records)))
        << db->errorText().toStdString();
    const qint64 pid = backendOf(*db);
    std::atomic<bool> ended = false;
    std::thread killer([&] { ended = endBackend(pid, true); });
    const doses::DoseExportRows rows = doses::doseExportRows(
        *db, {QStringLiteral("乙肝2")}, QDate(2026, 12, 1), QDate(2026, 12, 31));
    killer.join();
    ASSERT_TRUE(ended) << "the export's rows were never seen sent";
    EXPECT_FALSE(rows.ok) << rows.rows.size() << " of " << Records << " rows";
    EXPECT_TRUE(rows.rows.isEmpty());
    EXPECT_TRUE(rows.error.contains(Lost)) << rows.error.toStdString();
}

// A card's dose records ended midway: none and the reason, never a card
// that seems to have had fewer doses.
TEST_F(EndedReadTest, ACardsDoseRecordsCutShortAreAnError) {
    constexpr int Records = 200000;
    addDoses(Records, QStringLiteral("1"));
    QList<doses::DoseRecord> records;
    QString error;
    ASSERT_TRUE(endedWhileReading(*db, [&] { records = doses::doseRecordsOf(*db, 1, &error); }))
        << "the records were never seen sent";
    EXPECT_TRUE(records.isEmpty()) << records.size() << " of " << Records << " records";
    EXPECT_TRUE(error.contains(Lost)) << error.toStdString();
}

// One field of every record through a binding (as the vaccine list is read):
// cut short, no part of the column.
TEST_F(EndedReadTest, ABindingsColumnCutShortIsAnError) {
    constexpr int Cards = 200000;
    ASSERT_TRUE(
        db->exec(QStringLiteral("INSERT INTO %1 (%2, %3, %4) SELECT g, '孩子' || g, "
                                "'住址' || g FROM generate_series(4, %5) g")
                     .arg(store::quoted(schema::CardTable), store::quoted(schema::CardNumber),
                          store::quoted(schema::CardChild), store::quoted(schema::CardAddress))
                     .arg(Cards)))
        << db->errorText().toStdString();
    const store::TableBinding binding(*db, schema::CardTable);
    ASSERT_TRUE(binding.isOpen()) << binding.errorText().toStdString();
    QVariantList column;
    QString error;
    ASSERT_TRUE(endedWhileReading(*db, [&] {
        column = binding.column(binding.fieldIndex(schema::CardAddress), &error);
    })) << "the column was never seen sent";
    EXPECT_TRUE(column.isEmpty()) << column.size() << " of " << Cards << " values";
    EXPECT_TRUE(error.contains(Lost)) << error.toStdString();
}

} // namespace
