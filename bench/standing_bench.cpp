// A child's standing (接种评估) on a file of a million cards, timed through
// the calls the window makes when it opens from the card grid: the card and
// its dose records read by 编号, then the standing worked out under the
// national programme. Cards carry the 22 vaccines of the shipped table, each
// with its date; about half of the doses are marked given, and every card has
// one dose record.
#include "programme/ChildDoses.h"
#include "programme/NationalProgramme.h"
#include "programme/ProgrammeLinks.h"
#include "programme/Standing.h"
#include "store/CardFile.h"
#include "store/DataFiles.h"
#include "store/Database.h"
#include "store/DoseTables.h"
#include "store/Schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace mirelto;

namespace {

// Also the wrap-around bound for the card numbers the benchmark loop reads, so every number read
// stays within 1..Cards.
constexpr int Cards = 1000000;

// The million-card file, made once through the C API in one transaction;
// MIRELTO_BENCH_STANDING_CARDS keeps it between runs.
const QString &cardFile() {
    // The folder is static, so the file made in it lasts until the program exits; when a kept path
    // is given, the folder stays unused.
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString kept = qEnvironmentVariable("MIRELTO_BENCH_STANDING_CARDS");
        // A kept file that already exists is returned without checking what it holds; a kept path
        // that does not exist yet is filled below and left in place for later runs.
        if (!kept.isEmpty() && QFile::exists(kept))
            return kept;
        const QString file =
            kept.isEmpty() ? QDir(dir.path()).filePath(QStringLiteral("New.mdb")) : kept;
        const QStringList vaccines = store::DataFileSetup::defaultVaccineNames();
        QString error;
        if (!store::createCardFile(file, vaccines, &error))
            qFatal("%s", qPrintable(error));
        {
            // This connection closes at the end of the block, before the C API opens the same
            // file.
            auto db = store::Database::open(file, &error);
            if (!db || !store::ensureDoseTable(*db, &error))
                qFatal("%s", qPrintable(error));
        }
        sqlite3 *db = nullptr;
        sqlite3_open(file.toUtf8().constData(), &db);
        // Column order is the fixed fields, then each vaccine's date followed by its mark field.
        // The binds below take the fixed fields as positions 1–6 and put vaccine v at 7 + 2v and
        // its mark at 8 + 2v, so v = 0 uses 7 and 8 and v = 21 uses 49 and 50.
        QStringList names = store::schema::fixedCardFields();
        for (int v = 0; v < vaccines.size(); ++v)
            names << vaccines.at(v) << store::schema::markFieldName(v + 1);
        QStringList quoted;
        QStringList marks;
        for (const QString &name : names) {
            quoted << store::quoted(name);
            marks << QStringLiteral("?");
        }
        const QByteArray cardSql =
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(store::quoted(store::schema::CardTable), quoted.join(QStringLiteral(", ")),
                     marks.join(QStringLiteral(", ")))
                .toUtf8();
        const QByteArray doseSql = QStringLiteral("INSERT INTO %1 (%2, %3, %4) VALUES (?, ?, ?)")
                                       .arg(store::quoted(store::schema::DoseTable),
                                            store::quoted(store::schema::DoseCard),
                                            store::quoted(store::schema::DoseVaccine),
                                            store::quoted(store::schema::DoseGivenOn))
                                       .toUtf8();
        const QByteArray name = QStringLiteral("张小明").toUtf8();
        const QByteArray father = QStringLiteral("张三").toUtf8();
        const QByteArray address = QStringLiteral("城关镇").toUtf8();
        const QByteArray sex = QStringLiteral("男").toUtf8();
        const QByteArray given = store::schema::GivenMark.toUtf8();
        const QByteArray bcg = QStringLiteral("卡介苗").toUtf8();
        // All million cards and their dose records are written in this one transaction, committed
        // after the loop.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt *card = nullptr;
        sqlite3_stmt *dose = nullptr;
        sqlite3_prepare_v2(db, cardSql.constData(), -1, &card, nullptr);
        sqlite3_prepare_v2(db, doseSql.constData(), -1, &dose, nullptr);
        for (int n = 1; n <= Cards; ++n) {
            // Birthdays cycle over 3650 days from 2015-01-01: n = 1 gives 2015-01-02, and n = 3650
            // gives 2015-01-01 again.
            const QDate born = QDate(2015, 1, 1).addDays(n % 3650);
            const QByteArray bornText = born.toString(Qt::ISODate).toUtf8();
            sqlite3_bind_int(card, 1, n);
            // SQLITE_STATIC suits these buffers, which outlive the loop; the dates are per-card
            // locals, so they are bound with SQLITE_TRANSIENT and SQLite copies them.
            sqlite3_bind_text(card, 2, father.constData(), int(father.size()), SQLITE_STATIC);
            sqlite3_bind_text(card, 3, name.constData(), int(name.size()), SQLITE_STATIC);
            sqlite3_bind_text(card, 4, address.constData(), int(address.size()), SQLITE_STATIC);
            sqlite3_bind_text(card, 5, sex.constData(), int(sex.size()), SQLITE_STATIC);
            sqlite3_bind_text(card, 6, bornText.constData(), int(bornText.size()),
                              SQLITE_TRANSIENT);
            // Ranges from 0 to 22, and the first `marked` vaccines get the given mark. With 22
            // vaccines, n = 5 marks vaccines 0–4, n = 22 marks all of them and n = 23 marks none.
            const int marked = n % 23;
            for (int v = 0; v < vaccines.size(); ++v) {
                // Vaccine v is dated v months after the birthday.
                const QByteArray date = born.addMonths(v).toString(Qt::ISODate).toUtf8();
                sqlite3_bind_text(card, 7 + 2 * v, date.constData(), int(date.size()),
                                  SQLITE_TRANSIENT);
                if (v < marked)
                    sqlite3_bind_text(card, 8 + 2 * v, given.constData(), int(given.size()),
                                      SQLITE_STATIC);
                else
                    sqlite3_bind_null(card, 8 + 2 * v);
            }
            sqlite3_step(card);
            // Every parameter is bound again for the next card, so nothing from this card carries
            // over after the reset.
            sqlite3_reset(card);
            // Each card gets exactly one dose record, for a single fixed vaccine, dated on the
            // birthday.
            sqlite3_bind_int(dose, 1, n);
            sqlite3_bind_text(dose, 2, bcg.constData(), int(bcg.size()), SQLITE_STATIC);
            sqlite3_bind_text(dose, 3, bornText.constData(), int(bornText.size()),
                              SQLITE_TRANSIENT);
            sqlite3_step(dose);
            sqlite3_reset(dose);
        }
        sqlite3_finalize(card);
        sqlite3_finalize(dose);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        // The lambda runs only once, on the first call; later calls return the same path.
        return file;
    }();
    return path;
}

// Card after card across the file, so no run is served by the one before.
void BM_ReadCardAndStanding(benchmark::State &state) {
    auto db = store::Database::open(cardFile(), nullptr);
    if (!db) {
        state.SkipWithError("card file not opened");
        return;
    }
    programme::ProgrammeLinks links;
    links.national = true;
    // Skips when nationalSchedule() yields nothing, so standingOf() is never timed without
    // programme data.
    if (!programme::nationalSchedule()) {
        state.SkipWithError("programme data not read");
        return;
    }
    // A fixed date keeps each standing the same whatever day the benchmark runs.
    const QDate asOf(2026, 12, 14);
    int number = 1;
    for (auto _ : state) {
        programme::Child child;
        QString error;
        if (!programme::readChild(*db, number, &child, &error)) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        const programme::Standing standing = programme::standingOf(child, links, asOf);
        benchmark::DoNotOptimize(standing.vaccines.size());
        // Stays within 1..Cards: 1 becomes 7921, and 999000 wraps to 6920.
        number = (number + 7919) % Cards + 1;
    }
}
BENCHMARK(BM_ReadCardAndStanding)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    cardFile(); // made before the timing starts
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
