// A scan at the desk: the code checked against the batches and the doses
// already recorded, the card's marking planned, and the card and its dose
// record written in one transaction, with a million dose records (and a
// hundred thousand cards) in the card file. Each scan is a new package.
#include "doses/DoseRecorder.h"
#include "store/CardFile.h"
#include "store/Database.h"
#include "store/Schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace mirelto;

namespace {

constexpr int Cards = 100000;
constexpr int DoseRecords = 1000000;
const QDate Today(2026, 12, 14);

const QList<schedule::VaccineRow> Vaccines = {{QStringLiteral("乙肝1"), QStringLiteral("出生时"),
                                               QStringLiteral("零个月"), QStringLiteral("无")},
                                              {QStringLiteral("卡介苗"), QStringLiteral("出生时"),
                                               QStringLiteral("零个月"), QStringLiteral("无")},
                                              {QStringLiteral("乙肝2"), QStringLiteral("乙肝1"),
                                               QStringLiteral("一个月"), QStringLiteral("无")},
                                              {QStringLiteral("乙肝3"), QStringLiteral("乙肝1"),
                                               QStringLiteral("六个月"), QStringLiteral("无")}};

QString makeCardFile(const QString &folder) {
    const QString path = QDir(folder).filePath(QStringLiteral("New.mdb"));
    QString error;
    if (!store::createCardFile(path,
                               {QStringLiteral("乙肝1"), QStringLiteral("卡介苗"),
                                QStringLiteral("乙肝2"), QStringLiteral("乙肝3")},
                               &error))
        qFatal("%s", qPrintable(error));
    auto db = store::Database::open(path, &error);
    db->transaction();
    db->exec(QStringLiteral(
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                 "INSERT INTO \"儿童建卡数据库\" (\"编号\", \"姓名\", \"出生日期\", \"乙肝1\", "
                 "\"卡介苗\", \"乙肝2\", \"乙肝3\") SELECT i, '孩子', '2026-11-01', "
                 "'2026-11-01', '2026-11-01', '2026-12-01', '2027-05-01' FROM n"),
             {Cards});
    // Ten doses from each ten-dose vial, as a busy clinic's years of records.
    if (!db->exec(
            QStringLiteral(
                "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < "
                "?) INSERT INTO \"接种记录\" (\"编号\", \"疫苗\", \"接种日期\", \"生产企业\", "
                "\"批号\", \"有效期\", \"追溯码\", \"无码原因\", \"接种人\", \"记录时间\") "
                "SELECT i % ? + 1, '乙肝1', date('2016-01-01', '+' || (i / 300) || ' days'), "
                "'某生物', 'B2026', '2027-03-31', printf('8123456%013d', i / 10), '', "
                "'李护士', '2026-01-01 08:00:00' FROM n"),
            {DoseRecords - 1, Cards}))
        qFatal("%s", qPrintable(db->errorText()));
    db->commit();
    return path;
}

void BM_ScanCheckedAndDoseRecorded(benchmark::State &state) {
    QTemporaryDir folder;
    const QString path = makeCardFile(folder.path());
    QString error;
    auto db = store::Database::open(path, &error);
    doses::VaccineBatch batch;
    batch.vaccine = QStringLiteral("乙肝1");
    batch.maker = QStringLiteral("某生物");
    batch.batch = QStringLiteral("B2026");
    batch.expiry = QDate(2027, 3, 31);
    batch.dosesPerPackage = 10;
    batch.productCode = QStringLiteral("8123456");
    doses::DoseRecorder recorder(*db, Vaccines, {batch});
    qint64 package = DoseRecords; // beyond the packages in the file
    int card = 0;
    for (auto _ : state) {
        doses::DoseEntry entry;
        entry.vaccine = QStringLiteral("乙肝2");
        entry.givenOn = Today;
        entry.scanned = QStringLiteral("8123456%1").arg(package++, 13, 10, QLatin1Char('0'));
        const auto prepared = recorder.prepare(card++ % Cards + 1, entry, Today);
        if (!prepared.ok || !recorder.record(prepared, QStringLiteral("李护士"),
                                             QDateTime::currentDateTime(), &error)) {
            state.SkipWithError(qPrintable(prepared.problem + error));
            break;
        }
    }
    state.counters["dose_records"] = double(db->count(store::schema::DoseTable).value_or(0));
}
BENCHMARK(BM_ScanCheckedAndDoseRecorded)->Unit(benchmark::kMillisecond)->Iterations(200);

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
