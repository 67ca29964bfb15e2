// A text that starts with a byte-order mark (U+FEFF) keeps it in every list
// and export read from the card file, on either engine: the server's driver
// would drop it on reading, SQLite on binding.
#include "TempFolder.h"
#include "doses/DoseExport.h"
#include "doses/DoseRecords.h"
#include "doses/DueList.h"
#include "store/CardFile.h"
#include "store/Database.h"
#include "store/Schema.h"

#include <gtest/gtest.h>

using namespace mirelto;

namespace {

namespace schema = store::schema;

const QChar Mark(0xFEFF);

TEST(LeadingMark, IsKeptByTheDueListAndTheDoseExport) {
    TempFolder folder;
    const QString path = folder.file(QStringLiteral("New.mdb"));
    QString error;
    ASSERT_TRUE(store::createCardFile(path, {QStringLiteral("乙肝2")}, &error))
        << error.toStdString();
    auto db = store::Database::open(path, &error);
    ASSERT_TRUE(db) << error.toStdString();
    // name, father, address; then 接种人 and the no-code reason of its dose
    const QList<QStringList> cases = {
        {Mark + QStringLiteral("张三"), Mark + QStringLiteral("张父"), QString(Mark) + Mark,
         Mark + QStringLiteral("李"), Mark + QStringLiteral("外院")},
        {QString(Mark), QStringLiteral("王父"), Mark + QStringLiteral("=1+1"), QString(Mark),
         QStringLiteral("外院") + Mark},
    };
    for (int i = 0; i < cases.size(); ++i) {
        const QStringList &c = cases.at(i);
        ASSERT_TRUE(
            db->exec(QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5, %6, %7, \"乙肝2\") "
                                    "VALUES (?, ?, ?, ?, '男', '2026-11-14', "
                                    "'2026-12-14')")
                         .arg(store::quoted(schema::CardTable), store::quoted(schema::CardNumber),
                              store::quoted(schema::CardChild), store::quoted(schema::CardFather),
                              store::quoted(schema::CardAddress), store::quoted(schema::CardSex),
                              store::quoted(schema::CardBirth)),
                     {i + 1, c.at(0), c.at(1), c.at(2)}))
            << db->errorText().toStdString();
        doses::DoseRecord record;
        record.number = i + 1;
        record.vaccine = QStringLiteral("乙肝2");
        record.givenOn = QDate(2026, 12, 14);
        record.noCodeReason = c.at(4);
        record.givenBy = c.at(3);
        record.writtenAt = QDateTime(record.givenOn, QTime(9, 0));
        ASSERT_TRUE(doses::writeDoseRecord(*db, record, &error)) << error.toStdString();
    }

    const doses::DueResult due = doses::findDueDoses(
        *db, {QDate(2026, 12, 1), QDate(2026, 12, 31), QStringLiteral("乙肝2"), false});
    ASSERT_TRUE(due.ok) << due.error.toStdString();
    ASSERT_EQ(due.doses.size(), cases.size());
    const doses::DoseExportRows rows = doses::doseExportRows(
        *db, {QStringLiteral("乙肝2")}, QDate(2026, 12, 1), QDate(2026, 12, 31));
    ASSERT_TRUE(rows.ok) << rows.error.toStdString();
    ASSERT_EQ(rows.rows.size(), cases.size());
    for (int i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        const QStringList &c = cases.at(i);
        const doses::DueDose &dose = due.doses.at(i);
        EXPECT_EQ(QStringList({dose.child, dose.father, dose.address}), c.mid(0, 3));
        EXPECT_EQ(rows.rows.at(i).at(1), c.at(0));
        EXPECT_EQ(rows.rows.at(i).at(11), c.at(3));
        EXPECT_EQ(rows.rows.at(i).at(10), QStringLiteral("无追溯码：") + c.at(4));
        const QList<doses::DoseRecord> kept = doses::doseRecordsOf(*db, i + 1);
        ASSERT_EQ(kept.size(), 1);
        EXPECT_EQ(kept.first().givenBy, c.at(3));
        EXPECT_EQ(kept.first().noCodeReason, c.at(4));
        EXPECT_EQ(doses::cardDoses(*db, i + 1).child, c.at(0));
    }
}

} // namespace
