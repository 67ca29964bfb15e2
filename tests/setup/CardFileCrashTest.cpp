// The card file through crashes: a save killed in the middle of its
// transaction leaves a hot journal, a rebuild is killed at each of its steps,
// and savers run while rebuilds replace the file. No card reported saved may
// be lost, and no card file or backup may be left damaged.
#include "ServerTests.h"
#include "SetupFixture.h"
#include "schedule/CardSave.h"
#include "setup/BackupExport.h"
#include "setup/CardRebuild.h"
#include "setup/FileOperations.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <QThread>

#include <csignal>
#include <iostream>

using namespace setuptest;
using mirelto::setup::CardRebuild;
using mirelto::setup::RebuildResult;
using mirelto::setup::RebuildStep;
using KeepCards = mirelto::setup::CardRebuild::KeepCards;

namespace {

QString worker() {
    return QDir(QCoreApplication::applicationDirPath())
        .filePath(QStringLiteral("card_file_worker"));
}

bool wholeFile(const QString &path) {
    auto db = store::Database::open(path, nullptr);
    if (!db)
        return false;
    QSqlQuery query(db->connection());
    return query.exec(QStringLiteral("PRAGMA integrity_check")) && query.next() &&
           query.value(0).toString() == QLatin1String("ok");
}

QSet<qint64> cardsIn(const QString &path) {
    QSet<qint64> numbers;
    auto db = store::Database::open(path, nullptr);
    if (!db)
        return numbers;
    QSqlQuery query(db->connection());
    query.exec(QStringLiteral("SELECT \"编号\" FROM \"儿童建卡数据库\""));
    while (query.next())
        numbers.insert(query.value(0).toLongLong());
    return numbers;
}

// Cards holding what a save that never committed wrote.
qint64 uncommittedIn(const QString &path) {
    auto db = store::Database::open(path, nullptr);
    if (!db)
        return -1;
    return db->count(store::schema::CardTable, QStringLiteral("[父名] = '未提交'")).value_or(-1);
}

QSet<qint64> range(qint64 first, qint64 count) {
    QSet<qint64> numbers;
    for (qint64 n = first; n < first + count; ++n)
        numbers.insert(n);
    return numbers;
}

class CardFileCrash : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(data.ok()) << data.errors().toStdString(); }

    QString cardFile() const { return data.file(store::CardFile); }
    QString journal() const { return cardFile() + QStringLiteral("-journal"); }

    QStringList backups() const {
        QStringList paths;
        for (const QString &name :
             QDir(data.folder()).entryList({QStringLiteral("*.old")}, QDir::Files))
            paths << data.file(name);
        return paths;
    }

    void saveCards(qint64 first, qint64 count) {
        for (qint64 n = first; n < first + count; ++n) {
            mirelto::schedule::CardInput input;
            input.numberText = QString::number(n);
            input.father = QStringLiteral("父");
            input.address = QStringLiteral("东街");
            input.sex = QStringLiteral("女");
            input.born = QDate(2005, 3, 1);
            input.schedule = {{QStringLiteral("乙肝1"), QDate(2005, 3, 1)}};
            ASSERT_TRUE(mirelto::schedule::CardSave::save(cardFile(), input).ok);
        }
    }

    // A save of many cards killed before it commits.
    void leaveHotJournal() {
        QProcess child;
        child.start(worker(), {QStringLiteral("hot"), cardFile(), QStringLiteral("900000"),
                               QStringLiteral("3000")});
        ASSERT_TRUE(child.waitForReadyRead(30000)) << child.readAllStandardError().toStdString();
        ASSERT_EQ(child.readLine().trimmed(), QByteArray("ready"));
        child.kill();
        child.waitForFinished();
        ASSERT_TRUE(QFileInfo(journal()).size() > 0);
    }

    int rebuildInChild(bool keep, int dieAt) {
        QProcess child;
        child.start(worker(),
                    {QStringLiteral("rebuild"), data.folder(),
                     keep ? QStringLiteral("1") : QStringLiteral("0"), QString::number(dieAt)});
        child.waitForFinished(60000);
        return child.exitCode();
    }

    SetupData data;
};

class HotJournalRebuild : public CardFileCrash, public ::testing::WithParamInterface<KeepCards> {};

TEST_P(HotJournalRebuild, RollsTheJournalBackAndLeavesNoneBesideTheNewFile) {
    SKIP_ON_SERVER("SQLite files, their journals and their locks");
    saveCards(1, 3);
    leaveHotJournal();

    const RebuildResult result =
        CardRebuild(data.folder()).run(store::DataFileSetup::defaultVaccineNames(), GetParam());
    ASSERT_TRUE(result.done()) << result.message.toStdString();

    EXPECT_FALSE(QFileInfo::exists(journal()));
    EXPECT_TRUE(wholeFile(cardFile()));
    EXPECT_EQ(cardsIn(cardFile()), GetParam() == KeepCards::Yes ? range(1, 3) : QSet<qint64>());
    EXPECT_TRUE(wholeFile(result.backupPath));
    EXPECT_EQ(cardsIn(result.backupPath), range(1, 3)); // every committed card, and no other
    EXPECT_EQ(uncommittedIn(result.backupPath), 0);
    EXPECT_EQ(uncommittedIn(cardFile()), 0);
}

INSTANTIATE_TEST_SUITE_P(Keep, HotJournalRebuild, ::testing::Values(KeepCards::No, KeepCards::Yes));

TEST_F(CardFileCrash, ADamagedCardFileIsRefusedAndLeftAsItWas) {
    SKIP_ON_SERVER("SQLite files, their journals and their locks");
    saveCards(1, 3);
    {
        // Scribble over the middle of the file, past its first page.
        QFile file(cardFile());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_GT(file.size(), 8192);
        file.seek(4096);
        file.write(QByteArray(4096, '\x5a'));
    }
    const QByteArray damaged = data.read(store::CardFile);
    const RebuildResult result =
        CardRebuild(data.folder()).run(store::DataFileSetup::defaultVaccineNames());
    EXPECT_EQ(result.status, RebuildResult::Status::Refused);
    EXPECT_TRUE(
        result.message.contains(QStringLiteral("数据文件“New.mdb”已损坏，没有通过完整性检查")))
        << result.message.toStdString();
    EXPECT_EQ(data.read(store::CardFile), damaged);
    EXPECT_TRUE(data.otherFiles().isEmpty()) << data.otherFiles().join(' ').toStdString();
}

struct KillCase {
    int step;
    bool hotJournal;
};

class KilledRebuild : public CardFileCrash, public ::testing::WithParamInterface<KillCase> {};

// Wherever the rebuild dies, New.mdb opens whole with every card (the old file,
// or the new one with the cards carried over), every ".old" file is a whole
// copy, and the next rebuild clears what the dead one left.
TEST_P(KilledRebuild, LeavesWholeFilesAndTheNextRebuildClearsUp) {
    SKIP_ON_SERVER("SQLite files, their journals and their locks");
    saveCards(1, 3);
    if (GetParam().hotJournal)
        leaveHotJournal();

    EXPECT_EQ(rebuildInChild(true, GetParam().step), 9);

    EXPECT_TRUE(wholeFile(cardFile()));
    EXPECT_EQ(cardsIn(cardFile()), range(1, 3));
    for (const QString &backup : backups()) {
        EXPECT_TRUE(wholeFile(backup)) << backup.toStdString();
        EXPECT_EQ(cardsIn(backup), range(1, 3)) << backup.toStdString();
        EXPECT_EQ(uncommittedIn(backup), 0) << backup.toStdString();
    }

    const RebuildResult next =
        CardRebuild(data.folder()).run(store::DataFileSetup::defaultVaccineNames(), KeepCards::Yes);
    ASSERT_TRUE(next.done()) << next.message.toStdString();
    for (const QString &left : data.otherFiles())
        EXPECT_TRUE(left.endsWith(QStringLiteral(".old"))) << left.toStdString();
    EXPECT_EQ(cardsIn(cardFile()), range(1, 3));
}

INSTANTIATE_TEST_SUITE_P(Steps, KilledRebuild, ::testing::ValuesIn([] {
                             std::vector<KillCase> cases;
                             for (int step = static_cast<int>(RebuildStep::Locked);
                                  step <= static_cast<int>(RebuildStep::Replaced); ++step) {
                                 cases.push_back({step, false});
                                 cases.push_back({step, true});
                             }
                             return cases;
                         }()),
                         [](const auto &param) {
                             return "step" + std::to_string(param.param.step) +
                                    (param.param.hotJournal ? "_hot" : "_clean");
                         });

// Cards a saver reports saved while rebuilds replace the card file under it are
// in the new file or in a backup. The saver here does without Mirelto's lock,
// as any other writer would: only the store's own lock keeps it out.
TEST_F(CardFileCrash, ASaverDuringRebuildsLosesNoCardReportedSaved) {
    SKIP_ON_SERVER("SQLite files, their journals and their locks");
    QProcess saver;
    saver.start(worker(), {QStringLiteral("save"), data.folder(), QStringLiteral("1000"),
                           QStringLiteral("150")});
    ASSERT_TRUE(saver.waitForStarted());
    QSet<qint64> reported;
    auto collect = [&] {
        while (saver.canReadLine()) {
            const QByteArray line = saver.readLine().trimmed();
            if (line.startsWith("saved "))
                reported.insert(line.mid(6).toLongLong());
        }
    };
    int rebuilds = 0;
    while (saver.state() != QProcess::NotRunning) {
        saver.waitForReadyRead(20);
        collect();
        const RebuildResult result = CardRebuild(data.folder())
                                         .run(store::DataFileSetup::defaultVaccineNames(),
                                              rebuilds % 2 ? KeepCards::Yes : KeepCards::No);
        rebuilds += result.done() ? 1 : 0;
    }
    saver.waitForFinished();
    collect();
    EXPECT_GT(rebuilds, 1);
    EXPECT_FALSE(reported.isEmpty());

    QSet<qint64> kept = cardsIn(cardFile());
    for (const QString &backup : backups()) {
        EXPECT_TRUE(wholeFile(backup)) << backup.toStdString();
        kept.unite(cardsIn(backup));
    }
    const QSet<qint64> lost = reported - kept;
    EXPECT_TRUE(lost.isEmpty()) << lost.size() << " of " << reported.size() << " cards lost";
}

// The kill campaign: savers killed at random moments (leaving hot journals),
// rebuilds killed at random moments and at each step, over and over. Rounds
// come from MIRELTO_KILL_ROUNDS (a few by default, hundreds for a campaign).
TEST_F(CardFileCrash, KillCampaignLosesNothingAndDamagesNothing) {
    SKIP_ON_SERVER("SQLite files, their journals and their locks");
    const int rounds = qEnvironmentVariableIsSet("MIRELTO_KILL_ROUNDS")
                           ? qEnvironmentVariableIntValue("MIRELTO_KILL_ROUNDS")
                           : 6;
    QRandomGenerator random(20050321);
    QSet<qint64> reported;
    int damagedCardFiles = 0;
    int killedSaves = 0;
    int killedRebuilds = 0;
    int rebuildsDone = 0;
    qint64 next = 1;
    int hotJournals = 0;
    for (int round = 0; round < rounds; ++round) {
        if (QFileInfo(journal()).size() > 0)
            ++hotJournals; // left by the last round's killed saver
        // A saver (as Mirelto, with its lock, or as any other writer) and a
        // rebuild side by side; the saver is killed at a random moment, the
        // rebuild at one of its steps, at a random moment, or not at all.
        QProcess saver;
        QStringList args = {QStringLiteral("save"), data.folder(), QString::number(next),
                            QStringLiteral("60")};
        if (random.bounded(2) == 0)
            args << QStringLiteral("lock");
        next += 60;
        saver.start(worker(), args);
        saver.waitForStarted();
        QThread::msleep(random.bounded(200));

        const int choice = random.bounded(9);
        QProcess rebuild;
        const int dieAt = choice < 7 ? choice : -1;
        rebuild.start(worker(), {QStringLiteral("rebuild"), data.folder(),
                                 random.bounded(2) ? QStringLiteral("1") : QStringLiteral("0"),
                                 QString::number(dieAt)});
        rebuild.waitForStarted();
        QThread::msleep(random.bounded(300));
        if (saver.state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(saver.processId()), SIGKILL);
            ++killedSaves;
        }
        if (choice == 8 && rebuild.state() != QProcess::NotRunning)
            ::kill(static_cast<pid_t>(rebuild.processId()), SIGKILL);
        saver.waitForFinished();
        rebuild.waitForFinished(60000);
        for (const QByteArray &line : saver.readAllStandardOutput().split('\n')) {
            if (line.startsWith("saved "))
                reported.insert(line.mid(6).toLongLong());
        }
        if (rebuild.exitStatus() == QProcess::CrashExit || rebuild.exitCode() == 9)
            ++killedRebuilds;
        else if (rebuild.exitCode() == 0)
            ++rebuildsDone;

        // Checked every few rounds only: opening the file rolls a hot journal
        // back, and the next rebuild should meet some.
        if (round % 5 == 4 && !wholeFile(cardFile()))
            ++damagedCardFiles;
    }

    const RebuildResult last =
        CardRebuild(data.folder()).run(store::DataFileSetup::defaultVaccineNames(), KeepCards::Yes);
    EXPECT_TRUE(last.done()) << last.message.toStdString();
    QSet<qint64> kept = cardsIn(cardFile());
    int damagedBackups = 0;
    for (const QString &backup : backups()) {
        if (!wholeFile(backup))
            ++damagedBackups;
        kept.unite(cardsIn(backup));
    }
    const qsizetype lost = (reported - kept).size();
    std::cout << "kill campaign: " << rounds << " rounds, " << killedSaves << " saves killed, "
              << hotJournals << " hot journals met, " << killedRebuilds << " rebuilds killed, "
              << rebuildsDone << " rebuilds done, " << reported.size() << " cards reported saved, "
              << lost << " lost, " << damagedCardFiles << " damaged card files, " << damagedBackups
              << " damaged or truncated backups of " << backups().size() << std::endl;
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(damagedCardFiles, 0);
    EXPECT_EQ(damagedBackups, 0);
}

// The rebuild on the server, killed at each of its steps and at random
// moments: the database is always entirely as before the rebuild or
// entirely as after it.
class ServerRebuildCrash : public CardFileCrash {
protected:
    void SetUp() override {
        if (!store::Engine::onServer())
            GTEST_SKIP() << "the server's rebuild";
        CardFileCrash::SetUp();
        ASSERT_TRUE(admin.open(nullptr));
    }

    using State = QMap<QString, QStringList>; // schema: what it holds

    static State state() {
        State result;
        for (const QString &schema : serverSchemas())
            result.insert(schema, serverSchemaContent(schema));
        return result;
    }

    QSet<int> backends() {
        QSqlQuery query(admin.connection());
        query.exec(QStringLiteral("SELECT pid FROM pg_stat_activity WHERE datname = "
                                  "current_database() AND backend_type = 'client backend'"));
        QSet<int> pids;
        while (query.next())
            pids.insert(query.value(0).toInt());
        return pids;
    }

    // The server ends a killed client's backends (rolling back what they
    // had begun) a moment after the client is gone.
    bool backendsGoneBut(const QSet<int> &known) {
        QElapsedTimer waited;
        waited.start();
        while (!known.contains(backends())) {
            if (waited.elapsed() > 20000)
                return false;
            QThread::msleep(20);
        }
        return true;
    }

    void putCards(int count) {
        auto cards = store::Database::open(cardFile(), nullptr);
        ASSERT_TRUE(cards);
        ASSERT_TRUE(cards->transaction());
        const QString insert = QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5) VALUES (?, ?, ?, ?)")
                                   .arg(store::quoted(store::schema::CardTable),
                                        store::quoted(store::schema::CardNumber),
                                        store::quoted(store::schema::CardChild),
                                        store::quoted(store::schema::CardBirth),
                                        store::quoted(QStringLiteral("乙肝1")));
        for (int n = 0; n < count; ++n) {
            // Numbers out of order, so the order kept is not theirs.
            ASSERT_TRUE(
                cards->exec(insert, {(n * 7919) % 100000, QStringLiteral("子%1").arg(n),
                                     QStringLiteral("2005-03-01"), QStringLiteral("2005-04-01")}));
        }
        ASSERT_TRUE(cards->commit());
    }

    // Runs a rebuild in a child process, killed on reaching dieAt or after
    // killAfterMs (-1: neither); its exit code, or -1 when it was killed.
    int rebuildInChild(int dieAt, int killAfterMs, const QStringList &names) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("MIRELTO_WORKER_PREFIX"), store::Engine::server().schemaPrefix);
        child.setProcessEnvironment(env);
        child.start(worker(), {QStringLiteral("rebuild"), data.folder(), QStringLiteral("1"),
                               QString::number(dieAt), names.join(',')});
        if (!child.waitForStarted())
            return -2;
        if (killAfterMs >= 0 && !child.waitForFinished(killAfterMs)) {
            child.kill();
            child.waitForFinished();
            return -1;
        }
        child.waitForFinished(60000);
        return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    }

    store::ServerConnection admin{store::Engine::server()};
};

TEST_F(ServerRebuildCrash, IsAlwaysEntirelyBeforeOrEntirelyAfter) {
    putCards(400);
    const QString cardSchema = store::Engine::schemaFor(cardFile());
    const QStringList defaults = store::DataFileSetup::defaultVaccineNames();
    const QStringList layouts[] = {defaults, defaults.mid(0, 10) + QStringList{"新苗"}};

    const quint32 seed = qEnvironmentVariableIsSet("MIRELTO_KILL_SEED")
                             ? qEnvironmentVariableIntValue("MIRELTO_KILL_SEED")
                             : QRandomGenerator::global()->bounded(1u << 30);
    const int randomRounds = qEnvironmentVariableIsSet("MIRELTO_KILL_ROUNDS")
                                 ? qEnvironmentVariableIntValue("MIRELTO_KILL_ROUNDS")
                                 : 10;
    std::cout << "server kill test: seed " << seed << " (MIRELTO_KILL_SEED), " << randomRounds
              << " random rounds (MIRELTO_KILL_ROUNDS)" << std::endl;
    SCOPED_TRACE(testing::Message() << "MIRELTO_KILL_SEED=" << seed);
    QRandomGenerator random(seed);

    // Round 0 runs whole and is timed, so the random kills spread over a
    // rebuild's length; then one round dies at each step; then the kills
    // at random moments.
    struct Round {
        int dieAt;
        bool random;
    };
    std::vector<Round> rounds{{-1, false}};
    for (int step = static_cast<int>(RebuildStep::Locked);
         step <= static_cast<int>(RebuildStep::Replaced); ++step)
        rounds.push_back({step, false});
    for (int i = 0; i < randomRounds; ++i)
        rounds.push_back({-1, true});

    qint64 rebuildMs = 0;
    int befores = 0;
    int afters = 0;
    for (size_t r = 0; r < rounds.size(); ++r) {
        SCOPED_TRACE(testing::Message() << "round " << r);
        const State old = state();
        const QSet<int> known = backends();
        const QStringList names = layouts[r % 2];
        const int delay =
            rounds[r].random ? static_cast<int>(random.bounded(rebuildMs * 13 / 10 + 1)) : -1;
        QElapsedTimer timer;
        timer.start();
        const int exit = rebuildInChild(rounds[r].dieAt, delay, names);
        if (r == 0) {
            ASSERT_EQ(exit, 0) << "the whole rebuild";
            rebuildMs = timer.elapsed();
        }
        ASSERT_TRUE(backendsGoneBut(known));

        const State now = state();
        QStringList added = now.keys();
        for (const QString &schema : old.keys())
            added.removeAll(schema);
        for (auto it = old.begin(); it != old.end(); ++it) {
            ASSERT_TRUE(now.contains(it.key())) << it.key().toStdString() << " is gone";
            if (it.key() != cardSchema) {
                EXPECT_EQ(now.value(it.key()), it.value()) << it.key().toStdString();
            }
        }
        if (added.isEmpty()) {
            ++befores;
            EXPECT_EQ(now.value(cardSchema), old.value(cardSchema)) << "half a rebuild";
        } else {
            ++afters;
            ASSERT_EQ(added.size(), 1) << added.join(' ').toStdString();
            EXPECT_TRUE(added.first().endsWith(QStringLiteral(".old")))
                << added.first().toStdString();
            EXPECT_EQ(now.value(added.first()), old.value(cardSchema)) << "a backup not whole";
            auto cards = store::Database::open(cardFile(), nullptr);
            ASSERT_TRUE(cards);
            EXPECT_EQ(cards->tableDef(store::schema::CardTable)->fields,
                      store::schema::cardTable(names).fields);
            EXPECT_EQ(cards->count(store::schema::CardTable).value(), 400);
        }
        if (rounds[r].dieAt >= 0 && exit == 9) { // died at its step
            EXPECT_EQ(added.isEmpty(), rounds[r].dieAt != static_cast<int>(RebuildStep::Replaced));
        }
        std::cout << "round " << r << ": " << (rounds[r].random ? "killed after " : "step ")
                  << (rounds[r].random ? delay : rounds[r].dieAt) << (rounds[r].random ? " ms" : "")
                  << ", exit " << exit << ", " << (added.isEmpty() ? "before" : "after")
                  << std::endl;
    }
    std::cout << "server kill test: " << befores << " before, " << afters << " after" << std::endl;

    const RebuildResult next = CardRebuild(data.folder()).run(defaults, KeepCards::Yes);
    ASSERT_TRUE(next.done()) << next.message.toStdString();
    EXPECT_EQ(next.cardsCarried, 400);
    for (const QString &left : data.otherFiles()) {
        EXPECT_TRUE(left.endsWith(QStringLiteral(".old"))) << left.toStdString();
    }
    EXPECT_TRUE(serverSchemas().filter(QStringLiteral(".rebuilding")).isEmpty());
}

// A rebuild killed after its commit keeps the backup on the server but never
// writes its ".old" file; the next start of the setup program writes it,
// and so does the next rebuild, each saying so.
TEST_F(ServerRebuildCrash, ABackupFileNeverWrittenIsWrittenLaterAndSaid) {
    putCards(50);
    const QStringList names = store::DataFileSetup::defaultVaccineNames();
    const auto oldFiles = [this] {
        return QDir(data.folder()).entryList({QStringLiteral("*.old")}, QDir::Files);
    };
    ASSERT_EQ(rebuildInChild(static_cast<int>(RebuildStep::Replaced), -1, names), 9);
    ASSERT_TRUE(oldFiles().isEmpty());
    const QStringList backups = serverSchemas().filter(QStringLiteral(".old"));
    ASSERT_EQ(backups.size(), 1);

    mirelto::setup::FileOperations files;
    const QString said = mirelto::setup::BackupExport::writeMissing(data.folder(), files);
    ASSERT_EQ(oldFiles().size(), 1);
    EXPECT_TRUE(said.contains(QStringLiteral("现在已经补写"))) << said.toStdString();
    EXPECT_TRUE(said.contains(oldFiles().first())) << said.toStdString();
    {
        // The file holds the cards the backup holds.
        auto file = store::Database::openFile(data.file(oldFiles().first()), nullptr);
        ASSERT_TRUE(file);
        EXPECT_EQ(file->count(store::schema::CardTable).value_or(-1), 50);
    }
    EXPECT_TRUE(mirelto::setup::BackupExport::writeMissing(data.folder(), files).isEmpty())
        << "said again";

    // Cut off once more; this time the next rebuild writes the missing file.
    ASSERT_EQ(rebuildInChild(static_cast<int>(RebuildStep::Replaced), -1, names), 9);
    ASSERT_EQ(oldFiles().size(), 1);
    const RebuildResult next = CardRebuild(data.folder()).run(names);
    ASSERT_TRUE(next.done()) << next.message.toStdString();
    EXPECT_EQ(oldFiles().size(), 3);
    EXPECT_TRUE(next.note.contains(QStringLiteral("现在已经补写"))) << next.note.toStdString();
}

} // namespace
