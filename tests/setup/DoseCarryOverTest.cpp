// A rebuild that keeps the cards carries the dose records with them, 例外原因
// included; a card file of an earlier version, whose records have no such
// field yet, is carried too, its records without a reason.
#include "ServerTests.h"
#include "TempFolder.h"
#include "doses/DoseRecords.h"
#include "setup/CardCarryOver.h"
#include "store/CardFile.h"
#include "store/Database.h"
#include "store/Schema.h"

#include <gtest/gtest.h>

using namespace mirelto;
namespace schema = store::schema;

namespace {

struct CarryCase {
    const char *what;
    bool olderTable; // 接种记录 without 例外原因
    const char *exception;
};

class DoseCarryOver : public ::testing::TestWithParam<CarryCase> {};

} // namespace

TEST_P(DoseCarryOver, TheRecordsGoWithTheirCards) {
    SKIP_ON_SERVER("the copy between two files; the server's copy runs in the rebuild tests");
    const CarryCase &c = GetParam();
    TempFolder folder;
    QString error;
    const QString oldPath = folder.file(QStringLiteral("Old.mdb"));
    const QString newPath = folder.file(QStringLiteral("New.mdb"));
    ASSERT_TRUE(store::createCardFile(oldPath, {QStringLiteral("乙肝1")}, &error))
        << error.toStdString();
    ASSERT_TRUE(store::createCardFile(newPath, {QStringLiteral("乙肝1")}, &error))
        << error.toStdString();
    auto old = store::Database::open(oldPath, &error);
    ASSERT_TRUE(old) << error.toStdString();
    QStringList fields = {schema::DoseCard, schema::DoseVaccine, schema::DoseGivenOn};
    QVariantList values = {1, QStringLiteral("乙肝1"), QStringLiteral("2005-03-01")};
    if (c.olderTable) {
        store::TableDef older = schema::doseTable();
        older.fields.removeLast();
        ASSERT_TRUE(
            old->exec(QStringLiteral("DROP TABLE %1").arg(store::quoted(schema::DoseTable))));
        ASSERT_TRUE(old->createTable(older)) << old->errorText().toStdString();
    } else {
        fields << schema::DoseException;
        values << QString::fromUtf8(c.exception);
    }
    QStringList quoted;
    for (const QString &field : fields)
        quoted << store::quoted(field);
    ASSERT_TRUE(
        old->exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (1)")
                      .arg(store::quoted(schema::CardTable), store::quoted(schema::CardNumber))));
    ASSERT_TRUE(old->exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (?%3)")
                              .arg(store::quoted(schema::DoseTable), quoted.join(u','),
                                   QStringLiteral(", ?").repeated(fields.size() - 1)),
                          values))
        << old->errorText().toStdString();

    const setup::CarryPlan plan =
        setup::planCarryOver(*old->tableDef(schema::CardTable), {QStringLiteral("乙肝1")});
    qint64 carried = 0;
    ASSERT_TRUE(setup::carryCards(*old, newPath, plan, &carried, &error))
        << c.what << ": " << error.toStdString();
    EXPECT_EQ(carried, 1);
    old.reset();
    auto fresh = store::Database::open(newPath, &error);
    ASSERT_TRUE(fresh) << error.toStdString();
    const QList<doses::DoseRecord> records = doses::doseRecordsOf(*fresh, 1);
    ASSERT_EQ(records.size(), 1) << c.what;
    EXPECT_EQ(records.first().givenOn, QDate(2005, 3, 1)) << c.what;
    EXPECT_EQ(records.first().exception, QString::fromUtf8(c.exception)) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, DoseCarryOver,
                         ::testing::Values(CarryCase{"this version", false, "家长要求"},
                                           CarryCase{"an earlier version", true, ""}));
