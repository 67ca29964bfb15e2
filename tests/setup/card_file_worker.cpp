// A child process for the tests that cut a save or a rebuild off half way, as
// a power cut or a killed program would. Modes:
//   hot <card file> <first number> <count>
//       changes the stored cards and inserts more in one transaction that
//       spills into the file, says
//       "ready" and waits to be killed: a hot journal is left.
//   save <data folder> <first number> <count> [lock]
//       saves cards one by one as Mirelto does (with its shared lock when
//       asked) and says "saved <number>" after each save reported done.
//   desk <data folder> <first number>
//       a running Mirelto: takes its lock as Mirelto does, then saves cards
//       one after another, saying "saved <number>" or "refused <why>", until
//       the file "stop" appears in the data folder; then ends as Mirelto does.
//   rebuild <data folder> <keep 0|1> <die at step, -1 for none> [names]
//       runs the rebuild (with the vaccine names given, comma-separated, or
//       the default ones) and ends at once, without any clean-up, on
//       reaching the step.
// With MIRELTO_WORKER_PREFIX set, the data files are the schemas of that
// prefix on the test server (MIRELTO_TEST_SERVER).
#include "ServerTests.h"
#include "schedule/CardSave.h"
#include "setup/CardRebuild.h"
#include "store/CardFileLock.h"
#include "store/DataFiles.h"
#include "store/DataFolder.h"
#include "store/Database.h"
#include "store/Schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>

#include <cstdio>
#include <unistd.h>

using namespace mirelto;

namespace {

void say(const QByteArray &line) {
    std::fputs(line.constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

schedule::CardInput card(qint64 number) {
    schedule::CardInput input;
    input.numberText = QStringLiteral(" %1").arg(number);
    input.father = QStringLiteral("父%1").arg(number % 1000);
    input.child = QStringLiteral("子%1").arg(number % 1000);
    input.address = QStringLiteral("东街%1号").arg(number % 1000);
    input.sex = QStringLiteral("男");
    input.born = QDate(2005, 3, 1);
    input.schedule = {{QStringLiteral("乙肝1"), QDate(2005, 3, 1)},
                      {QStringLiteral("卡介苗"), QDate(2005, 3, 1)}};
    return input;
}

int hot(const QString &cardFile, qint64 first, qint64 count) {
    auto db = store::Database::open(cardFile, nullptr);
    if (!db)
        return 2;
    QSqlQuery query(db->connection());
    // A tiny page cache makes the transaction write into the file itself
    // before it commits, as a long save does.
    query.exec(QStringLiteral("PRAGMA cache_size = 2"));
    if (!query.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return 3;
    // The committed cards are changed first, so their pages reach the file
    // long before the end.
    if (!query.exec(QStringLiteral("UPDATE \"儿童建卡数据库\" SET \"父名\" = '未提交'")))
        return 4;
    query.prepare(QStringLiteral("INSERT INTO \"儿童建卡数据库\" (\"编号\", \"父名\", \"住址\") "
                                 "VALUES (?, '未提交', '这张卡片从没有保存完')"));
    for (qint64 n = first; n < first + count; ++n) {
        query.bindValue(0, n);
        if (!query.exec())
            return 4;
    }
    say("ready");
    for (;;)
        ::pause();
}

int save(const QString &folder, qint64 first, qint64 count, bool withLock) {
    store::CardFileLock lock(folder);
    if (withLock && !lock.lockShared(60000))
        return 5;
    const QString cardFile = store::DataFolder::fileIn(folder, store::CardFile);
    for (qint64 n = first; n < first + count; ++n) {
        if (schedule::CardSave::save(cardFile, card(n)).ok)
            say("saved " + QByteArray::number(n));
    }
    return 0;
}

int desk(const QString &folder, qint64 first) {
    store::CardFileLock lock(folder);
    if (!lock.lockShared(60000))
        return 5;
    store::CardFileLock::setDeskLock(&lock);
    say("ready");
    const QString cardFile = store::DataFolder::fileIn(folder, store::CardFile);
    const QString stop = QDir(folder).filePath(QStringLiteral("stop"));
    qint64 n = first;
    while (!QFileInfo::exists(stop)) {
        const schedule::CardSaveResult result = schedule::CardSave::save(cardFile, card(n));
        if (result.ok)
            say("saved " + QByteArray::number(n++));
        else
            say("refused " + result.error.simplified().toUtf8());
        ::usleep(20000);
    }
    return 0;
}

int rebuild(const QString &folder, bool keep, int dieAt, const QStringList &names) {
    setup::RebuildOptions options;
    options.reached = [dieAt](setup::RebuildStep step) {
        if (static_cast<int>(step) == dieAt)
            ::_exit(9);
    };
    setup::CardRebuild rebuild(folder, options);
    const setup::RebuildResult result =
        rebuild.run(names.isEmpty() ? store::DataFileSetup::defaultVaccineNames() : names,
                    keep ? setup::CardRebuild::KeepCards::Yes : setup::CardRebuild::KeepCards::No);
    say(result.done() ? "done" : "not done: " + result.message.toUtf8());
    return result.done() ? 0 : 1;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString mode = args.value(1);
    if (qEnvironmentVariableIsSet("MIRELTO_WORKER_PREFIX"))
        store::Engine::useServer(
            testserver::address(qEnvironmentVariable("MIRELTO_WORKER_PREFIX")));
    if (mode == QLatin1String("hot") && args.size() == 5)
        return hot(args.at(2), args.at(3).toLongLong(), args.at(4).toLongLong());
    if (mode == QLatin1String("save") && args.size() >= 5)
        return save(args.at(2), args.at(3).toLongLong(), args.at(4).toLongLong(),
                    args.value(5) == QLatin1String("lock"));
    if (mode == QLatin1String("desk") && args.size() == 4)
        return desk(args.at(2), args.at(3).toLongLong());
    if (mode == QLatin1String("rebuild") && (args.size() == 5 || args.size() == 6))
        return rebuild(args.at(2), args.at(3) == QLatin1String("1"), args.at(4).toInt(),
                       args.value(5).split(QLatin1Char(','), Qt::SkipEmptyParts));
    std::fputs("card_file_worker: unknown mode\n", stderr);
    return 1;
}
