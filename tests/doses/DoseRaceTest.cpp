// Desks in processes of their own record doses of one package at the same
// instant, round after round: a package never gets more records than it
// holds doses, each desk told "recorded" has its record, and a desk refused
// is told the package is used up.
#include "ProcessBarrier.h"
#include "ServerTests.h"
#include "TempFolder.h"
#include "store/CardFile.h"
#include "store/Database.h"
#include "store/Schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <map>
#include <vector>

using namespace mirelto;

namespace {

namespace schema = store::schema;

struct Race {
    int doses; // a package's
    int desks;
    int rounds;
};

class DoseRaceTest : public ::testing::TestWithParam<Race> {};

TEST_P(DoseRaceTest, APackageIsNeverRecordedBeyondItsDoses) {
    const Race race = GetParam();
    TempFolder folder;
    const QString path = folder.file(QStringLiteral("New.mdb"));
    QString error;
    ASSERT_TRUE(
        store::createCardFile(path, {QStringLiteral("卡介苗"), QStringLiteral("乙肝2")}, &error))
        << error.toStdString();
    {
        auto db = store::Database::open(path, &error);
        ASSERT_TRUE(db) << error.toStdString();
        ASSERT_TRUE(db->transaction());
        for (int number = 1; number <= race.desks * race.rounds; ++number)
            ASSERT_TRUE(db->exec(
                QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5, \"卡介苗\", "
                               "\"乙肝2\") VALUES (?, ?, '男', '2026-11-14', "
                               "'2026-11-14', '2026-12-14')")
                    .arg(store::quoted(schema::CardTable), store::quoted(schema::CardNumber),
                         store::quoted(schema::CardChild), store::quoted(schema::CardSex),
                         store::quoted(schema::CardBirth)),
                {number, QStringLiteral("孩子%1").arg(number)}))
                << db->errorText().toStdString();
        ASSERT_TRUE(db->commit());
    }
    const QString barrier = folder.file(QStringLiteral("barrier"));
    ASSERT_TRUE(ProcessBarrier::create(barrier, static_cast<unsigned>(race.desks)));

    const QString worker =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("dose_worker"));
    std::vector<std::unique_ptr<QProcess>> desks;
    for (int desk = 0; desk < race.desks; ++desk) {
        QStringList args = {path,
                            QString::number(desk),
                            QString::number(race.desks),
                            QString::number(race.rounds),
                            QString::number(race.doses),
                            barrier};
        if (store::Engine::onServer())
            args << store::Engine::server().schemaPrefix;
        desks.push_back(std::make_unique<QProcess>());
        desks.back()->start(worker, args);
    }
    std::map<int, int> recorded; // round -> desks told "recorded"
    int refusedOtherwise = 0;
    for (auto &desk : desks) {
        if (!desk->waitForFinished(600000))
            desk->kill();
        EXPECT_EQ(desk->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(desk->exitCode(), 0) << desk->readAllStandardError().toStdString();
        for (const QByteArray &line : desk->readAllStandardOutput().split('\n')) {
            const QString said = QString::fromUtf8(line);
            if (said.startsWith(QLatin1String("recorded ")))
                ++recorded[said.section(u' ', 1, 1).toInt()];
            else if (said.startsWith(QLatin1String("refused ")) &&
                     !said.contains(QStringLiteral("已经用过"))) {
                ++refusedOtherwise;
                ADD_FAILURE() << said.toStdString();
            }
        }
    }
    EXPECT_EQ(refusedOtherwise, 0);
    // Every package gives all its doses, to as many desks as it can, and no more.
    const int expected = std::min(race.desks, race.doses);
    int reported = 0;
    for (int round = 0; round < race.rounds; ++round) {
        EXPECT_EQ(recorded[round], expected) << "round " << round;
        reported += recorded[round];
    }

    auto db = store::Database::open(path, &error);
    ASSERT_TRUE(db) << error.toStdString();
    QSqlQuery stored(db->connection());
    ASSERT_TRUE(
        stored.exec(QStringLiteral("SELECT %1, count(*) FROM %2 GROUP BY %1")
                        .arg(store::quoted(schema::DoseCode), store::quoted(schema::DoseTable))));
    int inTable = 0;
    int over = 0;
    while (stored.next()) {
        inTable += stored.value(1).toInt();
        if (stored.value(1).toInt() > race.doses)
            ++over;
    }
    ASSERT_FALSE(stored.lastError().isValid());
    EXPECT_EQ(over, 0) << "packages recorded beyond their doses";
    EXPECT_EQ(inTable, reported); // each record one a desk was told of, and none more
}

INSTANTIATE_TEST_SUITE_P(Desks, DoseRaceTest, ::testing::Values(Race{1, 4, 60}, Race{10, 12, 10}),
                         [](const ::testing::TestParamInfo<Race> &race) {
                             return "Doses" + std::to_string(race.param.doses) + "Desks" +
                                    std::to_string(race.param.desks);
                         });

} // namespace
