// Two desks saving cards into one card table at the same moment: every card
// a desk was told is saved is there, and no number is taken twice.
#include "ServerTests.h"
#include "TempFolder.h"
#include "doses/BatchBook.h"
#include "doses/DoseRecorder.h"
#include "schedule/CardSave.h"
#include "store/CardFile.h"
#include "store/DataFolder.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "store/TableBinding.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace mirelto;

namespace {

TEST(TwoDesks, SavingAtOnceLosesNoCardAndTakesNoNumberTwice) {
    TempFolder folder;
    const QString cardPath = store::DataFolder::fileIn(folder.path(), store::CardFile);
    QString error;
    ASSERT_TRUE(store::createCardFile(cardPath, {QStringLiteral("卡介苗")}, &error))
        << error.toStdString();

    constexpr int CardsPerDesk = 60;
    const QString worker =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("desk_worker"));
    QProcess desks[2];
    for (int i = 0; i < 2; ++i) {
        QStringList args = {folder.path(), QStringLiteral("desk%1").arg(i),
                            QString::number(CardsPerDesk)};
        if (store::Engine::onServer())
            args << store::Engine::server().schemaPrefix;
        desks[i].start(worker, args);
    }
    std::map<qint64, QString> reported; // number -> desk
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(desks[i].waitForFinished(300000));
        const QByteArray said = desks[i].readAllStandardError();
        EXPECT_EQ(desks[i].exitCode(), 0) << said.toStdString();
        std::fputs(said.constData(), stderr);
        for (const QByteArray &line : desks[i].readAllStandardOutput().split('\n')) {
            if (!line.startsWith("saved "))
                continue;
            const qint64 number = line.mid(6).toLongLong();
            EXPECT_EQ(reported.count(number), 0u) << "number " << number << " reported twice";
            reported[number] = QStringLiteral("desk%1").arg(i);
        }
    }
    EXPECT_EQ(reported.size(), 2u * CardsPerDesk);

    auto db = store::Database::open(cardPath, &error);
    ASSERT_TRUE(db) << error.toStdString();
    QSqlQuery stored(db->connection());
    ASSERT_TRUE(stored.exec(QStringLiteral("SELECT %1, %2 FROM %3")
                                .arg(store::quoted(store::schema::CardNumber),
                                     store::quoted(store::schema::CardFather),
                                     store::quoted(store::schema::CardTable))));
    std::map<qint64, QString> inTable;
    while (stored.next()) {
        const qint64 number = stored.value(0).toLongLong();
        EXPECT_EQ(inTable.count(number), 0u) << "number " << number << " stored twice";
        inTable[number] = stored.value(1).toString();
    }
    EXPECT_EQ(inTable, reported); // each card where its desk was told, and nothing else
}

// Another desk's write that lasts a moment: a write of this desk meanwhile
// waits for it instead of being refused, whether it writes first or reads
// first inside its transaction.
struct WriteCase {
    const char *what;
    std::function<bool(const QString &cardPath, QString *error)> write;
    QString table; // where the write adds a row
    qint64 rows;   // and how many it holds afterwards
};

bool saveCard(const QString &cardPath, QString *error) {
    schedule::CardInput card;
    card.numberText = QStringLiteral("7");
    card.father = QStringLiteral("王大");
    card.child = QStringLiteral("王小明");
    card.sex = QStringLiteral("男");
    card.born = QDate(2026, 11, 14);
    card.schedule = {{QStringLiteral("卡介苗"), card.born}};
    const schedule::CardSaveResult result = schedule::CardSave::save(cardPath, card);
    *error = result.error;
    return result.ok;
}

bool recordDose(const QString &cardPath, QString *error) {
    auto db = store::Database::open(cardPath, error);
    if (!db)
        return false;
    doses::VaccineBatch batch;
    batch.vaccine = QStringLiteral("卡介苗");
    batch.maker = QStringLiteral("某生物");
    batch.batch = QStringLiteral("K01");
    batch.expiry = QDate(2027, 6, 30);
    batch.dosesPerPackage = 10;
    batch.productCode = QStringLiteral("8123456");
    const QList<schedule::VaccineRow> vaccines = {{QStringLiteral("卡介苗"),
                                                   QStringLiteral("出生时"),
                                                   QStringLiteral("零个月"), QStringLiteral("无")}};
    doses::DoseRecorder recorder(*db, vaccines, {batch});
    doses::DoseEntry entry;
    entry.vaccine = QStringLiteral("卡介苗");
    entry.givenOn = QDate(2026, 12, 14);
    entry.scanned = QStringLiteral("81234561234567890123");
    const auto prepared = recorder.prepare(1, entry, entry.givenOn);
    if (!prepared.ok) {
        *error = prepared.problem;
        return false;
    }
    return recorder.record(prepared, QStringLiteral("李护士"),
                           QDateTime(entry.givenOn, QTime(9, 30)), error);
}

// A card's name changed in the card grid, which writes it with its initials.
bool editCard(const QString &cardPath, QString *error) {
    auto db = store::Database::open(cardPath, error);
    if (!db)
        return false;
    store::TableBinding cards(*db, store::schema::CardTable);
    cards.moveFirst();
    const bool written =
        cards.setValue(store::schema::CardChild, QStringLiteral("王小红")) && cards.update();
    if (!written)
        *error = cards.errorText();
    return written &&
           db->count(store::schema::CardTable,
                     QStringLiteral("%1 = ?").arg(store::quoted(store::schema::CardChild)),
                     {QStringLiteral("王小红")}) == 1;
}

class WriteWhileAnotherDeskWrites : public ::testing::TestWithParam<WriteCase> {};

TEST_P(WriteWhileAnotherDeskWrites, WaitsForItAndIsKept) {
    if (store::Engine::onServer())
        GTEST_SKIP() << "the server keeps its own locks";
    TempFolder folder;
    const QString cardPath = store::DataFolder::fileIn(folder.path(), store::CardFile);
    QString error;
    ASSERT_TRUE(store::createCardFile(cardPath, {QStringLiteral("卡介苗")}, &error))
        << error.toStdString();
    ASSERT_TRUE(saveCard(cardPath, &error)) << error.toStdString();
    {
        auto db = store::Database::open(cardPath, &error);
        ASSERT_TRUE(db->exec(QStringLiteral("UPDATE %1 SET %2 = 1")
                                 .arg(store::quoted(store::schema::CardTable),
                                      store::quoted(store::schema::CardNumber))));
    }

    QProcess other;
    other.start(
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("desk_writer")),
        {folder.path(), QStringLiteral("1500")});
    ASSERT_TRUE(other.waitForReadyRead(30000)) << other.readAllStandardError().toStdString();
    ASSERT_EQ(other.readLine().trimmed(), QByteArray("writing"))
        << other.readAllStandardError().toStdString();

    const bool written = GetParam().write(cardPath, &error);
    EXPECT_TRUE(written) << GetParam().what << ": " << error.toStdString();

    ASSERT_TRUE(other.waitForFinished(30000));
    EXPECT_EQ(other.exitCode(), 0) << other.readAllStandardError().toStdString();
    auto db = store::Database::open(cardPath, &error);
    ASSERT_TRUE(db);
    EXPECT_EQ(db->count(GetParam().table), GetParam().rows);
}

INSTANTIATE_TEST_SUITE_P(
    Writes, WriteWhileAnotherDeskWrites,
    ::testing::Values(WriteCase{"card", saveCard, store::schema::CardTable, 2},
                      WriteCase{"dose", recordDose, store::schema::DoseTable, 1},
                      WriteCase{"edit", editCard, store::schema::CardTable, 1}),
    [](const ::testing::TestParamInfo<WriteCase> &writeCase) {
        return std::string(writeCase.param.what);
    });

} // namespace
