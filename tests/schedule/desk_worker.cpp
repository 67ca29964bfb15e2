// One desk saving cards, as an operator does: propose the last card's number
// plus one (read fresh), save, and when the number was taken meanwhile by
// another desk, read again and try the next. Prints "saved <number>" for each
// card the save reported stored.
//   desk_worker <data folder> <desk name> <cards> [<schema prefix>]
// With a schema prefix the cards go to the test server named by
// MIRELTO_TEST_SERVER (see ServerTests.h).
#include "ServerTests.h"
#include "schedule/CardSave.h"
#include "store/DataFolder.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "store/TableBinding.h"

#include <QCoreApplication>

#include <cstdio>

using namespace mirelto;

namespace {

qint64 proposedNumber(const QString &cardPath) {
    QString error;
    auto db = store::Database::open(cardPath, &error);
    if (!db)
        return -1;
    store::TableBinding cards(*db, store::schema::CardTable);
    if (cards.recordCount() == 0)
        return 1;
    cards.moveLast();
    return cards.value(store::schema::CardNumber).toLongLong() + 1;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4)
        return 2;
    if (args.size() > 4)
        store::Engine::useServer(testserver::address(args.at(4)));
    const QString cardPath = store::DataFolder::fileIn(args.at(1), store::CardFile);
    const QString desk = args.at(2);
    const int wanted = args.at(3).toInt();

    int saved = 0;
    int refusals = 0;
    while (saved < wanted && refusals < 10 * wanted) {
        const qint64 number = proposedNumber(cardPath);
        if (number < 0)
            return 3;
        schedule::CardInput card;
        card.numberText = QStringLiteral(" %1").arg(number);
        card.father = desk;
        card.address = QStringLiteral("%1号").arg(saved);
        card.sex = QStringLiteral("女");
        card.born = QDate(2026, 1, 1).addDays(saved);
        card.schedule = {{QStringLiteral("卡介苗"), card.born}};
        const schedule::CardSaveResult result = schedule::CardSave::save(cardPath, card);
        if (result.ok) {
            std::printf("saved %lld\n", static_cast<long long>(number));
            std::fflush(stdout);
            ++saved;
        } else if (result.error.contains(QStringLiteral("已经有了"))) {
            ++refusals; // another desk took it first: read again
        } else {
            std::fprintf(stderr, "%s\n", qUtf8Printable(result.error));
            return 4;
        }
    }
    // How often the other desk was first: the race the test is about.
    std::fprintf(stderr, "%s: %d numbers taken by the other desk\n", qUtf8Printable(desk),
                 refusals);
    return saved == wanted ? 0 : 5;
}
