#include "SheetReader.h"
#include "TempFolder.h"
#include "doses/BatchBook.h"
#include "doses/CsvText.h"
#include "doses/DoseExport.h"
#include "doses/DoseRecorder.h"
#include "doses/SheetExport.h"
#include "doses/TraceCode.h"
#include "schedule/CardSave.h"
#include "store/CardFile.h"
#include "store/DataFiles.h"
#include "store/Database.h"
#include "store/DoseTables.h"
#include "store/Schema.h"

#include <QSqlQuery>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace mirelto;
using namespace mirelto::doses;

namespace {

namespace schema = store::schema;

schedule::VaccineRow row(const char *name, const char *reference, const char *interval) {
    return {QString::fromUtf8(name), QString::fromUtf8(reference), QString::fromUtf8(interval),
            QStringLiteral("无")};
}

const QList<schedule::VaccineRow> Vaccines = {
    row("乙肝1", "出生时", "零个月"), row("卡介苗", "出生时", "零个月"),
    row("乙肝2", "乙肝1", "一个月"), row("乙肝3", "乙肝1", "六个月")};

QStringList vaccineNames() {
    QStringList names;
    for (const auto &vaccine : Vaccines)
        names << vaccine.name;
    return names;
}

const QDate Today(2026, 12, 14);
const QDateTime Now(Today, QTime(9, 30, 5));

// A ten-dose vial of 乙肝 (its outer box listed) and a single-dose 卡介苗
// known by its GTIN.
VaccineBatch hepB() {
    VaccineBatch batch;
    batch.vaccine = QStringLiteral("乙肝2");
    batch.maker = QStringLiteral("某生物");
    batch.batch = QStringLiteral("B2026");
    batch.expiry = QDate(2027, 3, 31);
    batch.dosesPerPackage = 10;
    batch.productCode = QStringLiteral("8123456");
    batch.outerCodes = {QStringLiteral("8123499")};
    return batch;
}

VaccineBatch bcg() {
    VaccineBatch batch;
    batch.vaccine = QStringLiteral("卡介苗");
    batch.maker = QStringLiteral("另一生物");
    batch.batch = QStringLiteral("K01");
    batch.expiry = QDate(2027, 6, 30);
    batch.dosesPerPackage = 1;
    batch.gtin = QStringLiteral("04006381333931");
    return batch;
}

const QString HepBVial = QStringLiteral("81234561234567890123");

DoseEntry scanned(const char *vaccine, const QString &code) {
    DoseEntry entry;
    entry.vaccine = QString::fromUtf8(vaccine);
    entry.givenOn = Today;
    entry.scanned = code;
    return entry;
}

class DoseRecordTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString error;
        path = folder.file(QStringLiteral("New.mdb"));
        ASSERT_TRUE(store::createCardFile(path, vaccineNames(), &error)) << error.toStdString();
        db = store::Database::open(path, &error);
        ASSERT_TRUE(db);
        for (int number : {1, 2, 3}) {
            ASSERT_TRUE(db->exec(
                QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5, %6, %7, %8) VALUES (?, ?, ?, ?, "
                               "'2026-11-14', '2026-12-14', '2027-05-14')")
                    .arg(store::quoted(schema::CardTable), store::quoted(schema::CardNumber),
                         store::quoted(schema::CardChild), store::quoted(schema::CardSex),
                         store::quoted(schema::CardBirth), store::quoted(QStringLiteral("乙肝1")),
                         store::quoted(QStringLiteral("乙肝2")),
                         store::quoted(QStringLiteral("乙肝3"))),
                {number, QStringLiteral("孩子%1").arg(number), QStringLiteral("男"),
                 QStringLiteral("2026-11-14")}))
                << db->errorText().toStdString();
        }
        recorder =
            std::make_unique<DoseRecorder>(*db, Vaccines, QList<VaccineBatch>{hepB(), bcg()});
    }

    // The card's 乙肝2 date and mark, and its dose records, as one text.
    QString cardState(int number) {
        QSqlQuery query(db->connection());
        query.prepare(QStringLiteral("SELECT \"乙肝2\", \"接种(3)\" FROM %1 WHERE \"编号\" = ?")
                          .arg(store::quoted(schema::CardTable)));
        query.addBindValue(number);
        if (!query.exec() || !query.next())
            return QStringLiteral("gone");
        QString text = query.value(0).toString() + u' ' + query.value(1).toString();
        for (const DoseRecord &record : doseRecordsOf(*db, number))
            text += QStringLiteral(" | %1 %2 %3 %4 %5 %6 %7")
                        .arg(record.vaccine, record.givenOn.toString(Qt::ISODate), record.batch,
                             record.expiry.toString(Qt::ISODate), record.code, record.noCodeReason,
                             record.givenBy);
        return text;
    }

    bool give(int number, const DoseEntry &entry, QString *error) {
        const auto prepared = recorder->prepare(number, entry, Today);
        if (!prepared.ok) {
            *error = prepared.problem;
            return false;
        }
        return recorder->record(prepared, QStringLiteral("李护士"), Now, error);
    }

    TempFolder folder;
    QString path;
    std::unique_ptr<store::Database> db;
    std::unique_ptr<DoseRecorder> recorder;
};

TEST_F(DoseRecordTest, ADoseMarksTheCardAndKeepsItsBatchAndCode) {
    QString error;
    ASSERT_TRUE(give(1, scanned("乙肝2", QStringLiteral("8123456-1234567890123")), &error))
        << error.toStdString();
    EXPECT_EQ(cardState(1), QStringLiteral("2026-12-14 已种 | 乙肝2 2026-12-14 B2026 2027-03-31 "
                                           "81234561234567890123  李护士"));
    EXPECT_EQ(cardState(2), QStringLiteral("2026-12-14 "));
    const auto records = doseRecordsOf(*db, 1);
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records.first().maker, QStringLiteral("某生物"));
    EXPECT_EQ(records.first().writtenAt, Now);
}

// A ten-dose vial gives ten doses, whoever gets them, and refuses the
// eleventh before anything is written.
TEST_F(DoseRecordTest, TheEleventhDoseOfATenDoseVialIsRefused) {
    QString error;
    for (int dose = 0; dose < 10; ++dose) {
        ASSERT_TRUE(db->exec(QStringLiteral("UPDATE %1 SET \"接种(3)\" = NULL")
                                 .arg(store::quoted(schema::CardTable))));
        ASSERT_TRUE(give(1 + dose % 3, scanned("乙肝2", HepBVial), &error))
            << dose << error.toStdString();
    }
    EXPECT_EQ(codeUses(*db, HepBVial), 10);
    const QString before = cardState(2);
    EXPECT_FALSE(give(2, scanned("乙肝2", HepBVial), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("10剂"))) << error.toStdString();
    EXPECT_EQ(cardState(2), before);
    EXPECT_EQ(codeUses(*db, HepBVial), 10);
}

// Two desks checked the single-dose vial's code before either wrote: the
// second is refused when it writes, and its card stays unmarked.
TEST_F(DoseRecordTest, TheLastDoseGoesToOneCardOnly) {
    const QString vial = QStringLiteral("(01)04006381333931(17)270630(10)K01(21)77");
    const auto first = recorder->prepare(1, scanned("卡介苗", vial), Today);
    const auto second = recorder->prepare(2, scanned("卡介苗", vial), Today);
    ASSERT_TRUE(first.ok && second.ok) << second.problem.toStdString();
    QString error;
    ASSERT_TRUE(recorder->record(first, QStringLiteral("甲"), Now, &error)) << error.toStdString();
    EXPECT_FALSE(recorder->record(second, QStringLiteral("乙"), Now, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("1剂"))) << error.toStdString();
    EXPECT_TRUE(doseRecordsOf(*db, 2).isEmpty());
    QSqlQuery mark(db->connection());
    ASSERT_TRUE(mark.exec(QStringLiteral("SELECT \"接种(2)\" FROM %1 WHERE \"编号\" = 2")
                              .arg(store::quoted(schema::CardTable))));
    ASSERT_TRUE(mark.next());
    EXPECT_TRUE(mark.value(0).toString().isEmpty());
}

// The record cannot be written: the card's mark goes back with it.
TEST_F(DoseRecordTest, ARecordThatCannotBeWrittenLeavesTheCardUnmarked) {
    const QString before = cardState(1);
    const auto prepared = recorder->prepare(1, scanned("乙肝2", HepBVial), Today);
    ASSERT_TRUE(prepared.ok);
    QString error;
    EXPECT_FALSE(recorder->record(prepared, QStringLiteral("李护士"), Now, &error, [&] {
        db->exec(QStringLiteral("DROP TABLE %1").arg(store::quoted(schema::DoseTable)));
    }));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(db->hasTable(schema::DoseTable));
    EXPECT_EQ(cardState(1), before);
}

// The program stops after the card's write and before the record's: the
// file keeps neither, as the operator saw it before the scan.
TEST_F(DoseRecordTest, KillBetweenTheCardAndItsRecordLeavesNeither) {
    const QString before = cardState(1);
    recorder.reset();
    db.reset(); // the child process opens the file itself
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(
        {
            auto writer = store::Database::open(path, nullptr);
            DoseRecorder killed(*writer, Vaccines, {hepB(), bcg()});
            const auto prepared = killed.prepare(1, scanned("乙肝2", HepBVial), Today);
            QString error;
            if (prepared.ok)
                killed.record(prepared, QStringLiteral("李护士"), Now, &error, [] { _exit(3); });
            _exit(4);
        },
        ::testing::ExitedWithCode(3), "");
    db = store::Database::open(path, nullptr);
    ASSERT_TRUE(db);
    EXPECT_EQ(cardState(1), before);
    EXPECT_EQ(codeUses(*db, HepBVial), 0);
}

// A single-dose package of a batch whose name holds a bracket, its dose
// written while the code was kept in the bracket form: scanned again, the
// package is used up, and it is counted once its code reads one way.
TEST_F(DoseRecordTest, ADoseKeptUnderTheOlderFormOfItsCodeCounts) {
    VaccineBatch batch = bcg();
    batch.batch = QStringLiteral("K(21)1");
    const DoseRecorder bracketed(*db, Vaccines, {batch});
    DoseRecord older;
    older.number = 1;
    older.vaccine = QStringLiteral("卡介苗");
    older.givenOn = Today.addDays(-3);
    older.batch = batch.batch;
    older.code = QStringLiteral("(01)04006381333931(10)K(21)1(21)7");
    older.givenBy = QStringLiteral("李护士");
    older.writtenAt = Now.addDays(-3);
    QString error;
    ASSERT_TRUE(writeDoseRecord(*db, older, &error)) << error.toStdString();
    const QString scan = QStringLiteral("0104006381333931") + QStringLiteral("10K(21)1") +
                         QChar(0x1D) + QStringLiteral("217");
    const auto prepared = bracketed.prepare(2, scanned("卡介苗", scan), Today);
    EXPECT_FALSE(prepared.ok);
    EXPECT_TRUE(prepared.problem.contains(QStringLiteral("只有1剂")))
        << prepared.problem.toStdString();
    // Another package of the batch is not taken for it.
    const auto other = bracketed.prepare(2,
                                         scanned("卡介苗", QStringLiteral("0104006381333931") +
                                                               QStringLiteral("10K(21)1") +
                                                               QChar(0x1D) + QStringLiteral("218")),
                                         Today);
    EXPECT_TRUE(other.ok) << other.problem.toStdString();
}

// 接种人 is kept to 20 characters, counted as a person counts them: a
// character outside the Basic Multilingual Plane is one, and is never split.
TEST_F(DoseRecordTest, GivenByIsCutAtAWholeCharacter) {
    const QString letters = QString(19, u'a');
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    const struct {
        int number;
        QString typed;
        QString kept;
    } cases[] = {{1, letters + emoji, letters + emoji},
                 {2, letters + u'b' + emoji, letters + u'b'},
                 {3, letters + emoji + u'c', letters + emoji}};
    for (const auto &c : cases) {
        const auto prepared = recorder->prepare(c.number, scanned("乙肝2", HepBVial), Today);
        ASSERT_TRUE(prepared.ok) << prepared.problem.toStdString();
        QString error;
        ASSERT_TRUE(recorder->record(prepared, c.typed, Now, &error)) << error.toStdString();
        const QList<DoseRecord> records = doseRecordsOf(*db, c.number);
        ASSERT_EQ(records.size(), 1);
        EXPECT_EQ(records.first().givenBy, c.kept) << c.number;
    }
}

TEST_F(DoseRecordTest, NoCodeNeedsAReasonAndAGivenBy) {
    DoseEntry entry = scanned("乙肝2", {});
    entry.noCode = true;
    QString error;
    EXPECT_FALSE(give(1, entry, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("原因")));
    entry.noCodeReason = QStringLiteral("标签破损");
    entry.chosenBatch = QStringLiteral("B2026");
    const auto prepared = recorder->prepare(1, entry, Today);
    ASSERT_TRUE(prepared.ok) << prepared.problem.toStdString();
    EXPECT_FALSE(recorder->record(prepared, QStringLiteral("  "), Now, &error));
    EXPECT_EQ(error, QStringLiteral("请填写接种人。"));
    EXPECT_EQ(cardState(1), QStringLiteral("2026-12-14 "));
    ASSERT_TRUE(recorder->record(prepared, QStringLiteral("李护士"), Now, &error));
    EXPECT_EQ(cardState(1), QStringLiteral("2026-12-14 已种 | 乙肝2 2026-12-14 B2026 2027-03-31 "
                                           " 标签破损 李护士"));
}

// A new card saved from the main panel with given dates: the save asks for
// each dose's record once the card has passed its checks, and the card and
// its records are written together or not at all.
class NewCardDoses : public DoseRecordTest {
protected:
    static constexpr int Number = 7;
    const QString BcgVial = QStringLiteral("(01)04006381333931(17)270630(10)K01(21)77");

    schedule::CardInput newCard() const {
        schedule::CardInput card;
        card.numberText = QStringLiteral(" %1").arg(Number);
        card.father = QStringLiteral("张父");
        card.child = QStringLiteral("张小");
        card.address = QStringLiteral("东街");
        card.sex = QStringLiteral("女");
        card.born = QDate(2026, 11, 1);
        card.schedule = {{QStringLiteral("乙肝1"), QDate(2026, 11, 2)},
                         {QStringLiteral("卡介苗"), QDate(2026, 11, 3)},
                         {QStringLiteral("乙肝2"), QDate(2026, 12, 2)},
                         {QStringLiteral("乙肝3"), QDate(2027, 5, 2)}};
        return card;
    }

    // Checks the given doses as the dose entry window does, one after
    // another; the first refusal ends it.
    QList<DoseRecorder::Prepared> check(const QList<DoseEntry> &entries, QString *problem) const {
        QList<DoseRecorder::Prepared> checked;
        for (const DoseEntry &entry : entries) {
            const auto prepared = recorder->prepareForNewCard(Number, entry, Today, checked);
            if (!prepared.ok) {
                *problem = prepared.problem;
                break;
            }
            checked << prepared;
        }
        return checked;
    }

    QList<DoseEntry> givenDoses() const {
        DoseEntry hepB1 = scanned("乙肝1", HepBVial);
        hepB1.givenOn = QDate(2026, 11, 2);
        DoseEntry bcgDose = scanned("卡介苗", BcgVial);
        bcgDose.givenOn = QDate(2026, 11, 3);
        return {hepB1, bcgDose};
    }

    schedule::CardSaveResult save(const QList<DoseRecorder::Prepared> &checked) const {
        schedule::CardInput card = newCard();
        card.prepareAlongside = [&](int number) -> std::optional<schedule::CardAlongside> {
            EXPECT_EQ(number, Number);
            return [checked](store::Database &file, QString *why) {
                return DoseRecorder::writeForNewCard(file, checked, QStringLiteral("李护士"), Now,
                                                     why);
            };
        };
        return schedule::CardSave::save(path, card);
    }

    bool cardStored() const {
        return db->count(schema::CardTable, QStringLiteral("\"编号\" = ?"), {Number})
                   .value_or(-1) == 1;
    }
};

TEST_F(NewCardDoses, TheCardAndTheRecordsOfItsGivenDosesAreWrittenTogether) {
    QString problem;
    const auto checked = check(givenDoses(), &problem);
    ASSERT_EQ(checked.size(), 2) << problem.toStdString();
    const schedule::CardSaveResult result = save(checked);
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_TRUE(cardStored());
    const QList<DoseRecord> records = doseRecordsOf(*db, Number);
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records.at(0).vaccine, QStringLiteral("乙肝1"));
    EXPECT_EQ(records.at(0).givenOn, QDate(2026, 11, 2));
    EXPECT_EQ(records.at(0).batch, QStringLiteral("B2026"));
    EXPECT_EQ(records.at(1).code, QStringLiteral("(01)04006381333931(17)270630(10)K01(21)77"));
    EXPECT_EQ(records.at(1).givenBy, QStringLiteral("李护士"));
    // The card's marks stay as the save always left them: empty.
    QSqlQuery marks(db->connection());
    ASSERT_TRUE(marks.exec(QStringLiteral("SELECT \"接种(1)\", \"接种(2)\", \"乙肝1\" FROM %1 "
                                          "WHERE \"编号\" = %2")
                               .arg(store::quoted(schema::CardTable))
                               .arg(Number)));
    ASSERT_TRUE(marks.next());
    EXPECT_TRUE(marks.value(0).toString().isEmpty());
    EXPECT_TRUE(marks.value(1).toString().isEmpty());
    EXPECT_EQ(marks.value(2).toString(), QStringLiteral("2026-11-02"));
}

TEST_F(NewCardDoses, ACodeOfTheCardsOwnEarlierDoseCountsAsUsed) {
    QList<DoseEntry> doses = givenDoses();
    DoseEntry again = doses.at(1);
    again.vaccine = QStringLiteral("卡介苗");
    doses << again;
    QString problem;
    EXPECT_EQ(check(doses, &problem).size(), 2);
    EXPECT_TRUE(problem.contains(QStringLiteral("1剂"))) << problem.toStdString();
}

// The single-dose vial went to another child between the check and the
// save: neither the card nor any of its records is written.
TEST_F(NewCardDoses, ARecordRefusedAtTheSaveLeavesNoCard) {
    QString problem;
    const auto checked = check(givenDoses(), &problem);
    ASSERT_EQ(checked.size(), 2) << problem.toStdString();
    QString error;
    ASSERT_TRUE(give(1, scanned("卡介苗", BcgVial), &error)) << error.toStdString();
    const schedule::CardSaveResult result = save(checked);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.error.contains(QStringLiteral("1剂"))) << result.error.toStdString();
    EXPECT_TRUE(result.error.contains(QStringLiteral("数据没有保存")));
    EXPECT_FALSE(cardStored());
    EXPECT_TRUE(doseRecordsOf(*db, Number).isEmpty());
    EXPECT_EQ(codeUses(*db, HepBVial), 0);
}

TEST_F(NewCardDoses, GivingUpTheRecordsStoresNoCard) {
    schedule::CardInput card = newCard();
    card.prepareAlongside = [](int) { return std::optional<schedule::CardAlongside>(); };
    const schedule::CardSaveResult result = schedule::CardSave::save(path, card);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.givenUp);
    EXPECT_FALSE(cardStored());
}

TEST_F(DoseRecordTest, NoCodeWithAnExpiredOrUnknownBatchIsRefused) {
    QList<VaccineBatch> batches{hepB()};
    batches.first().expiry = Today.addDays(-1);
    DoseRecorder expired(*db, Vaccines, batches);
    DoseEntry entry = scanned("乙肝2", {});
    entry.noCode = true;
    entry.noCodeReason = QStringLiteral("标签破损");
    entry.chosenBatch = QStringLiteral("B2026");
    EXPECT_TRUE(expired.prepare(1, entry, Today).problem.contains(QStringLiteral("有效期")));
    entry.chosenBatch = QStringLiteral("X9");
    EXPECT_TRUE(expired.prepare(1, entry, Today).problem.contains(QStringLiteral("“X9”")));
}

TEST_F(DoseRecordTest, AGs1CodeWithoutSerialIsNotAPackage) {
    QString error;
    EXPECT_FALSE(give(1, scanned("卡介苗", QStringLiteral("(01)04006381333931(10)K01")), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("序列号"))) << error.toStdString();
}

TEST_F(DoseRecordTest, ExportListsTheRangeWithTheCardAndDoseNumber) {
    QString error;
    ASSERT_TRUE(give(2, scanned("乙肝2", HepBVial), &error)) << error.toStdString();
    DoseEntry entry = scanned("卡介苗", {});
    entry.noCode = true;
    entry.noCodeReason = QStringLiteral("=1+2"); // a reason that looks like a formula
    ASSERT_TRUE(
        recorder->record(recorder->prepare(1, entry, Today), QStringLiteral("王"), Now, &error))
        << error.toStdString();
    // Outside the range: a day before.
    entry.givenOn = Today.addDays(-1);
    ASSERT_TRUE(
        recorder->record(recorder->prepare(3, entry, Today), QStringLiteral("王"), Now, &error));

    const DoseExportRows rows = doseExportRows(*db, vaccineNames(), Today, Today);
    ASSERT_TRUE(rows.ok) << rows.error.toStdString();
    ASSERT_TRUE(csv::writeFile(folder.file(QStringLiteral("doses.csv")), doseExportHeader(),
                               rows.rows, &error));
    EXPECT_EQ(
        folder.read(QStringLiteral("doses.csv")),
        QByteArray("\xEF\xBB\xBF") +
            QStringLiteral("编号,姓名,性别,出生日期,疫苗,剂次,接种日期,生产企业,批号,"
                           "有效期,追溯码,接种人\r\n"
                           "2,孩子2,男,2026-11-14,乙肝,2,2026-12-14,某生物,B2026,2027-03-31,"
                           "81234561234567890123,李护士\r\n"
                           "1,孩子1,男,2026-11-14,卡介苗,1,2026-12-14,,,,无追溯码：=1+2,王\r\n")
                .toUtf8());
}

// A package whose batch holds a bracket keeps its code as the element string
// with GS separators; the files show it as the window does, in the bracket
// form, and the file keeps the form that reads one way.
TEST_F(DoseRecordTest, ExportShowsACodeWithSeparatorsInTheBracketForm) {
    VaccineBatch batch = bcg();
    batch.batch = QStringLiteral("K(21)1");
    DoseRecorder bracketed(*db, Vaccines, {batch});
    const QString scan = QStringLiteral("0104006381333931") + QStringLiteral("10K(21)1") +
                         QChar(0x1D) + QStringLiteral("217");
    const auto prepared = bracketed.prepare(1, scanned("卡介苗", scan), Today);
    ASSERT_TRUE(prepared.ok) << prepared.problem.toStdString();
    QString error;
    ASSERT_TRUE(bracketed.record(prepared, QStringLiteral("王"), Now, &error))
        << error.toStdString();

    const QString shown = QStringLiteral("(01)04006381333931(10)K(21)1(21)7");
    const DoseExportRows rows = doseExportRows(*db, vaccineNames(), Today, Today);
    ASSERT_TRUE(rows.ok) << rows.error.toStdString();
    ASSERT_EQ(rows.rows.size(), 1);
    EXPECT_EQ(rows.rows.at(0).at(10), shown);

    const QList<sheet::Column> columns = doseExportColumns();
    const sheet::Table table{QStringLiteral("接种记录"), columns, rows.rows};
    ASSERT_TRUE(sheet::writeFile(folder.file(QStringLiteral("doses.csv")), table, &error));
    const QByteArray csvBytes = folder.read(QStringLiteral("doses.csv"));
    EXPECT_FALSE(csvBytes.contains('\x1D'));
    EXPECT_TRUE(csvBytes.contains(shown.toUtf8())) << csvBytes.toStdString();
    ASSERT_TRUE(sheet::writeFile(folder.file(QStringLiteral("doses.xlsx")), table, &error))
        << error.toStdString();
    const ReadSheet sheet = readSheet(folder.file(QStringLiteral("doses.xlsx")));
    ASSERT_TRUE(sheet.ok) << sheet.error.toStdString();
    ASSERT_EQ(sheet.rows.size(), 2);
    EXPECT_EQ(sheet.rows.at(1).at(10), QStringLiteral("s:") + shown);

    // The file still holds the form that reads one way.
    const QList<DoseRecord> kept = doseRecordsOf(*db, 1);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept.at(0).code, scan);
}

TEST(ReadableCodeTest, SeparatorsShownAsBrackets) {
    const QString gs(QChar(0x1D));
    const struct {
        QString kept;
        QString shown;
    } cases[] = {
        {QStringLiteral("81234561234567890123"), QStringLiteral("81234561234567890123")},
        {QStringLiteral("(01)04006381333931(17)270630(10)K01(21)77"),
         QStringLiteral("(01)04006381333931(17)270630(10)K01(21)77")},
        {QStringLiteral("010400638133393110A(21)B") + gs + QStringLiteral("21C"),
         QStringLiteral("(01)04006381333931(10)A(21)B(21)C")},
        {QStringLiteral("0104006381333931") + QStringLiteral("17261200") + QStringLiteral("10(X)") +
             gs + QStringLiteral("21)"),
         QStringLiteral("(01)04006381333931(17)261200(10)(X)(21))")},
        // Not an element string: nothing invisible is left in it.
        {QStringLiteral("99AB") + gs + QStringLiteral("CD"), QStringLiteral("99AB CD")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(readableCode(c.kept), c.shown) << c.kept.toStdString();
}

TEST(VaccineDoseTest, PlaceAmongTheVaccinesDoses) {
    const QStringList names = {QStringLiteral("乙肝1"),    QStringLiteral("卡介苗"),
                               QStringLiteral("乙肝2"),    QStringLiteral("A群流脑1"),
                               QStringLiteral("A群流脑2"), QStringLiteral("乙肝3")};
    const struct {
        const char *column;
        const char *vaccine;
        int dose;
    } cases[] = {{"乙肝2", "乙肝", 2},
                 {"乙肝3", "乙肝", 3},
                 {"卡介苗", "卡介苗", 1},
                 {"A群流脑2", "A群流脑", 2},
                 {"百白破4", "百白破", 4}}; // no longer in the table: its own number
    for (const auto &c : cases) {
        const VaccineDose dose = vaccineDose(QString::fromUtf8(c.column), names);
        EXPECT_EQ(dose.vaccine, QString::fromUtf8(c.vaccine)) << c.column;
        EXPECT_EQ(dose.dose, c.dose) << c.column;
    }
}

// Files of earlier versions gain the new tables when opened; the cards stay.
TEST(DoseTablesTest, OlderFilesGainTheirTablesOnOpening) {
    TempFolder folder;
    store::DataFiles files;
    QStringList errors;
    ASSERT_TRUE(store::DataFileSetup::prepare(folder.path(), &files, &errors))
        << errors.join(u'\n').toStdString();
    ASSERT_TRUE(
        files.start->exec(QStringLiteral("DROP TABLE %1").arg(store::quoted(schema::BatchTable))));
    ASSERT_TRUE(
        files.cards->exec(QStringLiteral("DROP TABLE %1").arg(store::quoted(schema::DoseTable))));
    ASSERT_TRUE(files.cards->exec(
        QStringLiteral("INSERT INTO %1 (%2) VALUES (5)")
            .arg(store::quoted(schema::CardTable), store::quoted(schema::CardNumber))));
    files = {};
    ASSERT_TRUE(store::DataFileSetup::openAll(folder.path(), &files, &errors));
    EXPECT_EQ(files.start->tableDef(schema::BatchTable), schema::batchTable());
    EXPECT_EQ(files.cards->tableDef(schema::DoseTable), schema::doseTable());
    EXPECT_EQ(files.cards->count(schema::CardTable).value_or(-1), 1);
}

TEST(BatchBookTest, BatchesAreKeptChangedAndRemoved) {
    TempFolder folder;
    store::DataFiles files;
    QStringList errors;
    ASSERT_TRUE(store::DataFileSetup::prepare(folder.path(), &files, &errors));
    QString error;
    qint64 first = 0;
    qint64 second = 0;
    ASSERT_TRUE(addBatch(*files.start, hepB(), &first, &error)) << error.toStdString();
    ASSERT_TRUE(addBatch(*files.start, bcg(), &second, &error)) << error.toStdString();
    EXPECT_NE(first, second);
    VaccineBatch changed = bcg();
    changed.batch = QStringLiteral("K02");
    ASSERT_TRUE(changeBatch(*files.start, second, changed, &error));
    ASSERT_TRUE(removeBatch(*files.start, first, &error));
    QList<StoredBatch> stored;
    ASSERT_TRUE(readBatches(*files.start, &stored, &error));
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.first().id, second);
    EXPECT_EQ(stored.first().batch.batch, QStringLiteral("K02"));
    EXPECT_EQ(stored.first().batch.gtin, QStringLiteral("04006381333931"));
    EXPECT_EQ(stored.first().batch.expiry, QDate(2027, 6, 30));

    // Outer codes go in one field and come back as a list.
    VaccineBatch boxed = hepB();
    boxed.outerCodes = {QStringLiteral("8123499"), QStringLiteral("08123490000005")};
    ASSERT_TRUE(addBatch(*files.start, boxed, nullptr, &error));
    ASSERT_TRUE(readBatches(*files.start, &stored, &error));
    EXPECT_EQ(stored.last().batch.outerCodes, boxed.outerCodes);
}

TEST(BatchBookTest, ProblemsOfABatch) {
    const QStringList names = vaccineNames();
    const struct {
        const char *name;
        std::function<void(VaccineBatch &)> change;
        const char *inProblem; // empty: no problem
    } cases[] = {
        {"whole", [](VaccineBatch &) {}, ""},
        {"gtin only",
         [](VaccineBatch &b) {
             b.productCode.clear();
             b.gtin = "4006381333931";
         },
         ""},
        {"unknown vaccine", [](VaccineBatch &b) { b.vaccine = "狂犬"; }, "疫苗名称表"},
        {"no batch", [](VaccineBatch &b) { b.batch = " "; }, "批号"},
        {"no expiry", [](VaccineBatch &b) { b.expiry = {}; }, "有效期"},
        {"no doses", [](VaccineBatch &b) { b.dosesPerPackage = 0; }, "每包装剂次"},
        {"no code", [](VaccineBatch &b) { b.productCode.clear(); }, "药品标识码或GTIN"},
        {"short product code", [](VaccineBatch &b) { b.productCode = "812345"; }, "7位"},
        {"bad check digit", [](VaccineBatch &b) { b.gtin = "4006381333932"; }, "校验位"},
        {"bad outer code", [](VaccineBatch &b) { b.outerCodes = {"12"}; }, "外包装码"},
        {"outer code is the vial's", [](VaccineBatch &b) { b.outerCodes = {"8123456"}; }, "相同"},
        // lengths in characters: 49 and an emoji are 50, 51 are too many
        {"maker of 50 characters",
         [](VaccineBatch &b) {
             b.maker = QString(49, u'x') + QString::fromUtf8("\xF0\xA0\xAE\xB7");
         },
         ""},
        {"maker of 51 characters", [](VaccineBatch &b) { b.maker = QString(51, u'x'); }, "太长"},
        {"batch of 20 characters",
         [](VaccineBatch &b) {
             b.batch = QString(19, u'x') + QString::fromUtf8("\xF0\xA0\xAE\xB7");
         },
         ""},
    };
    for (const auto &c : cases) {
        VaccineBatch batch = hepB();
        c.change(batch);
        const QString problem = batchProblem(batch, names);
        if (*c.inProblem == 0)
            EXPECT_TRUE(problem.isEmpty()) << c.name << problem.toStdString();
        else
            EXPECT_TRUE(problem.contains(QString::fromUtf8(c.inProblem)))
                << c.name << ": " << problem.toStdString();
    }
}

TEST(BatchBookTest, AScanFillsWhatTheCodeHolds) {
    VaccineBatch batch;
    QString error;
    ASSERT_TRUE(batchFromScan(QStringLiteral("\x1D"
                                             "0104006381333931"
                                             "17270600"
                                             "10AB-12/x"),
                              Today, &batch, &error))
        << error.toStdString();
    EXPECT_EQ(batch.gtin, QStringLiteral("04006381333931"));
    EXPECT_EQ(batch.batch, QStringLiteral("AB-12/x"));
    EXPECT_EQ(batch.expiry, QDate(2027, 6, 30));
    VaccineBatch drug;
    ASSERT_TRUE(batchFromScan(QStringLiteral("8123456 1234567890123"), Today, &drug, &error));
    EXPECT_EQ(drug.productCode, QStringLiteral("8123456"));
    EXPECT_TRUE(drug.batch.isEmpty());
    EXPECT_FALSE(batchFromScan(QStringLiteral("12345"), Today, &drug, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("20位")));
}

} // namespace
