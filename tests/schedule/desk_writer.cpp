// Another desk in the middle of a write: takes the card file's write lock,
// changes a card, says "writing" and keeps the lock for the time asked
// before it commits. Exits 0 once its write is committed.
//   desk_writer <data folder> <milliseconds>
#include "store/DataFolder.h"
#include "store/Database.h"
#include "store/Schema.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>

using namespace mirelto;

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    QString error;
    auto db = store::Database::open(store::DataFolder::fileIn(args.at(1), store::CardFile), &error);
    if (!db) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(error));
        return 3;
    }
    // The lock first, as a long write of another program holds it.
    if (!db->exec(QStringLiteral("BEGIN IMMEDIATE")) ||
        !db->exec(QStringLiteral("UPDATE %1 SET %2 = %2")
                      .arg(store::quoted(store::schema::CardTable),
                           store::quoted(store::schema::CardFather)))) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(db->errorText()));
        return 4;
    }
    std::printf("writing\n");
    std::fflush(stdout);
    QThread::msleep(args.at(2).toULong());
    if (!db->exec(QStringLiteral("COMMIT"))) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(db->errorText()));
        return 5;
    }
    return 0;
}
