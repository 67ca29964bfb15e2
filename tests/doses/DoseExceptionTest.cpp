// 例外原因 of 接种记录: why a dose the programme would not count was given
// anyway. Kept with the record, read back, exported last for a clinic that
// follows the programme, and added to card files made before it.
#include "TempFolder.h"
#include "doses/DoseExport.h"
#include "doses/DoseRecorder.h"
#include "store/CardFile.h"
#include "store/Database.h"
#include "store/DoseTables.h"
#include "store/Schema.h"

#include <gtest/gtest.h>

using namespace mirelto;
using namespace mirelto::doses;

namespace {

namespace schema = store::schema;

const QDate Today(2026, 12, 14);
const QDateTime Now(Today, QTime(9, 30, 5));

const QList<schedule::VaccineRow> Vaccines = {{QStringLiteral("乙肝1"), QStringLiteral("出生时"),
                                               QStringLiteral("零个月"), QStringLiteral("无")},
                                              {QStringLiteral("乙肝2"), QStringLiteral("乙肝1"),
                                               QStringLiteral("一个月"), QStringLiteral("无")}};

VaccineBatch hepB() {
    VaccineBatch batch;
    batch.vaccine = QStringLiteral("乙肝2");
    batch.maker = QStringLiteral("某生物");
    batch.batch = QStringLiteral("B2026");
    batch.expiry = QDate(2027, 3, 31);
    batch.dosesPerPackage = 10;
    batch.productCode = QStringLiteral("8123456");
    return batch;
}

const QString HepBVial = QStringLiteral("81234561234567890123");

class DoseExceptionTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString error;
        const QString path = folder.file(QStringLiteral("New.mdb"));
        ASSERT_TRUE(
            store::createCardFile(path, {QStringLiteral("乙肝1"), QStringLiteral("乙肝2")}, &error))
            << error.toStdString();
        db = store::Database::open(path, &error);
        ASSERT_TRUE(db) << error.toStdString();
        for (int number : {1, 2}) {
            ASSERT_TRUE(db->exec(
                QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5) VALUES "
                               "(?, ?, '男', '2026-11-14')")
                    .arg(store::quoted(schema::CardTable), store::quoted(schema::CardNumber),
                         store::quoted(schema::CardChild), store::quoted(schema::CardSex),
                         store::quoted(schema::CardBirth)),
                {number, QStringLiteral("孩子%1").arg(number)}))
                << db->errorText().toStdString();
        }
    }

    // Gives 乙肝2 to the card with the reason stated for it.
    void give(int number, const QString &exception) {
        DoseRecorder recorder(*db, Vaccines, {hepB()});
        DoseEntry entry;
        entry.vaccine = QStringLiteral("乙肝2");
        entry.givenOn = Today;
        entry.scanned = HepBVial;
        entry.exception = exception;
        const auto prepared = recorder.prepare(number, entry, Today);
        ASSERT_TRUE(prepared.ok) << prepared.problem.toStdString();
        QString error;
        ASSERT_TRUE(recorder.record(prepared, QStringLiteral("李护士"), Now, &error))
            << error.toStdString();
    }

    TempFolder folder;
    std::unique_ptr<store::Database> db;
};

} // namespace

// Kept as stated, without the blanks around it, at most 100 characters (a
// character outside the Basic Multilingual Plane counted once, never split).
TEST_F(DoseExceptionTest, TheReasonIsKeptWithTheRecord) {
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    const QString long99 = QString(99, u'因');
    const struct {
        int number;
        QString stated;
        QString kept;
    } cases[] = {{1, QStringLiteral("  家长要求提前接种 "), QStringLiteral("家长要求提前接种")},
                 {2, long99 + emoji + u'多', long99 + emoji}};
    for (const auto &c : cases) {
        give(c.number, c.stated);
        const QList<DoseRecord> records = doseRecordsOf(*db, c.number);
        ASSERT_EQ(records.size(), 1);
        EXPECT_EQ(records.first().exception, c.kept) << c.number;
        EXPECT_EQ(records.first().code, HepBVial);
    }
}

// The export of a clinic that follows the programme ends in 例外原因; any
// other clinic's keeps the columns it had.
TEST_F(DoseExceptionTest, TheExportEndsInTheReasonForAProgrammeClinic) {
    give(1, QStringLiteral("=家长要求")); // looks like a formula: stays text
    give(2, {});
    const QStringList names = {QStringLiteral("乙肝1"), QStringLiteral("乙肝2")};

    const QStringList header = doseExportHeader(true);
    EXPECT_EQ(header.mid(0, 12), doseExportHeader());
    EXPECT_EQ(header.size(), 13);
    EXPECT_EQ(header.last(), QStringLiteral("例外原因"));
    EXPECT_EQ(doseExportColumns(true).size(), 13);
    EXPECT_EQ(doseExportColumns(true).last().caption, QStringLiteral("例外原因"));

    const DoseExportRows with = doseExportRows(*db, names, Today, Today, true);
    ASSERT_TRUE(with.ok) << with.error.toStdString();
    ASSERT_EQ(with.rows.size(), 2);
    EXPECT_EQ(with.rows.at(0).size(), 13);
    EXPECT_EQ(with.rows.at(0).last(), QStringLiteral("=家长要求"));
    EXPECT_EQ(with.rows.at(1).last(), QString());

    const DoseExportRows without = doseExportRows(*db, names, Today, Today);
    ASSERT_TRUE(without.ok) << without.error.toStdString();
    ASSERT_EQ(without.rows.size(), 2);
    EXPECT_EQ(without.rows.at(0), with.rows.at(0).mid(0, 12));
}

// A card file of an earlier version, its 接种记录 without the field, gains
// it when opened; its records keep every value and have no reason.
TEST_F(DoseExceptionTest, AnOlderDoseTableGainsTheField) {
    store::TableDef older = schema::doseTable();
    ASSERT_EQ(older.fields.last().name, schema::DoseException);
    older.fields.removeLast();
    ASSERT_TRUE(db->exec(QStringLiteral("DROP TABLE %1").arg(store::quoted(schema::DoseTable))));
    ASSERT_TRUE(db->createTable(older)) << db->errorText().toStdString();
    ASSERT_TRUE(
        db->exec(QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5, %6) VALUES "
                                "(1, '乙肝2', '2026-12-01', '9876543', '王')")
                     .arg(store::quoted(schema::DoseTable), store::quoted(schema::DoseCard),
                          store::quoted(schema::DoseVaccine), store::quoted(schema::DoseGivenOn),
                          store::quoted(schema::DoseCode), store::quoted(schema::DoseGivenBy))))
        << db->errorText().toStdString();
    EXPECT_FALSE(hasExceptionField(*db));
    // Read before the field is there: the record, without a reason.
    ASSERT_EQ(doseRecordsOf(*db, 1).size(), 1);
    EXPECT_EQ(doseExportRows(*db, {}, Today.addDays(-30), Today, true).rows.value(0).value(12),
              QString());

    QString error;
    ASSERT_TRUE(store::ensureDoseTable(*db, &error)) << error.toStdString();
    EXPECT_EQ(db->tableDef(schema::DoseTable), schema::doseTable());
    EXPECT_TRUE(hasExceptionField(*db));
    ASSERT_TRUE(store::ensureDoseTable(*db, &error)) << error.toStdString(); // once is enough
    const QList<DoseRecord> kept = doseRecordsOf(*db, 1);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept.first().vaccine, QStringLiteral("乙肝2"));
    EXPECT_EQ(kept.first().givenOn, QDate(2026, 12, 1));
    EXPECT_EQ(kept.first().code, QStringLiteral("9876543"));
    EXPECT_EQ(kept.first().givenBy, QStringLiteral("王"));
    EXPECT_TRUE(kept.first().exception.isEmpty());

    give(2, QStringLiteral("补录"));
    EXPECT_EQ(doseRecordsOf(*db, 2).value(0).exception, QStringLiteral("补录"));
    // The field is checked like the others: no more than 100 characters.
    EXPECT_FALSE(
        db->exec(QStringLiteral("UPDATE %1 SET %2 = ?")
                     .arg(store::quoted(schema::DoseTable), store::quoted(schema::DoseException)),
                 {QString(101, u'x')}));
}
