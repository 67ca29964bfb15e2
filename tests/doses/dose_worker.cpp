// One desk giving doses, many rounds: in each round it checks a dose of the
// round's package for a card of its own, waits at the barrier it shares with
// the other desks, and records the dose, so all the desks record at once.
// Prints "recorded <round>" for each dose it was told is recorded and
// "refused <round> <why>" for each refusal.
//   dose_worker <card file> <desk> <desks> <rounds> <doses a package> <barrier> [<schema prefix>]
// With a schema prefix the card file is on the test server named by
// MIRELTO_TEST_SERVER (see ServerTests.h).
#include "ProcessBarrier.h"
#include "ServerTests.h"
#include "doses/DoseRecorder.h"
#include "store/Database.h"

#include <QCoreApplication>

#include <cstdio>

using namespace mirelto;
using namespace mirelto::doses;

namespace {

const QDate Today(2026, 12, 14);

doses::VaccineBatch batchOf(int doses) {
    VaccineBatch batch;
    batch.maker = QStringLiteral("某生物");
    batch.expiry = QDate(2027, 6, 30);
    batch.dosesPerPackage = doses;
    if (doses == 1) {
        batch.vaccine = QStringLiteral("卡介苗");
        batch.batch = QStringLiteral("K01");
        batch.gtin = QStringLiteral("04006381333931");
    } else {
        batch.vaccine = QStringLiteral("乙肝2");
        batch.batch = QStringLiteral("B2026");
        batch.productCode = QStringLiteral("8123456");
    }
    return batch;
}

// A package of its own for each round.
QString packageCode(int doses, int round) {
    if (doses == 1)
        return QStringLiteral("(01)04006381333931(17)270630(10)K01(21)R%1").arg(round);
    return QStringLiteral("8123456%1").arg(round, 13, 10, QLatin1Char('0'));
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 7)
        return 2;
    if (args.size() > 7)
        store::Engine::useServer(testserver::address(args.at(7)));
    const int desk = args.at(2).toInt();
    const int desks = args.at(3).toInt();
    const int rounds = args.at(4).toInt();
    const int doses = args.at(5).toInt();
    ProcessBarrier barrier(args.at(6));
    if (!barrier.isValid())
        return 3;
    QString error;
    auto cards = store::Database::open(args.at(1), &error);
    if (!cards) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(error));
        return 4;
    }
    const VaccineBatch batch = batchOf(doses);
    const QList<schedule::VaccineRow> vaccines = {
        {QStringLiteral("卡介苗"), QStringLiteral("出生时"), QStringLiteral("零个月"),
         QStringLiteral("无")},
        {QStringLiteral("乙肝2"), QStringLiteral("出生时"), QStringLiteral("一个月"),
         QStringLiteral("无")}};
    DoseRecorder recorder(*cards, vaccines, {batch});
    const QDateTime now(Today, QTime(9, 0));
    for (int round = 0; round < rounds; ++round) {
        DoseEntry entry;
        entry.vaccine = batch.vaccine;
        entry.givenOn = Today;
        entry.scanned = packageCode(doses, round);
        const auto prepared = recorder.prepare(round * desks + desk + 1, entry, Today);
        barrier.wait(); // every desk has checked the code: all write at once
        QString why = prepared.problem;
        if (prepared.ok && recorder.record(prepared, QStringLiteral("desk%1").arg(desk), now, &why))
            std::printf("recorded %d\n", round);
        else
            std::printf("refused %d %s\n", round, qUtf8Printable(why));
    }
    std::fflush(stdout);
    return 0;
}
