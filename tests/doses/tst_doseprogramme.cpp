// The dose entry window of a clinic that follows the national programme: a
// dose the programme would not count is stopped with the reason and the day
// it would count from, and is recorded only with the operator's reason, kept
// in its record; a dose that completes its vaccine is said so. A clinic that
// follows no programme records as before.
#include "TempFolder.h"
#include "WindowTests.h"

#include "doses/DeskSession.h"
#include "doses/DoseRecords.h"
#include "doses/ProgrammeCheck.h"
#include "doses/ui/DoseEntryDialog.h"
#include "doses/ui/GivenDoseRecords.h"
#include "programme/ProgrammeLinks.h"
#include "store/CardFile.h"
#include "store/DataFiles.h"
#include "store/Database.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTimer>
#include <QtTest>

#include <functional>

using namespace mirelto;
using doses::DoseEntryDialog;

namespace {

// Runs `answer` on the modal dose entry window once it is open; a window
// still open after a while is closed, so a failed answer fails the test
// instead of hanging it.
void whenTheDoseWindowOpens(std::function<void(DoseEntryDialog *)> answer, int waits = 0) {
    QTimer::singleShot(10, qApp, [answer = std::move(answer), waits]() mutable {
        auto *dialog = qobject_cast<DoseEntryDialog *>(QApplication::activeModalWidget());
        if (!dialog) {
            if (waits < 500)
                whenTheDoseWindowOpens(std::move(answer), waits + 1);
            return;
        }
        answer(dialog);
        if (dialog->isVisible()) {
            qWarning("the dose window is still open: closed");
            dialog->reject();
        }
    });
}

const QDate Today(2026, 12, 14);

const QList<schedule::VaccineRow> Vaccines = {{QStringLiteral("乙肝1"), QStringLiteral("出生时"),
                                               QStringLiteral("零个月"), QStringLiteral("无")},
                                              {QStringLiteral("乙肝2"), QStringLiteral("乙肝1"),
                                               QStringLiteral("一个月"), QStringLiteral("无")},
                                              {QStringLiteral("乙肝3"), QStringLiteral("乙肝1"),
                                               QStringLiteral("六个月"), QStringLiteral("无")}};

QList<doses::VaccineBatch> batches() {
    doses::VaccineBatch hepB;
    hepB.vaccine = QStringLiteral("乙肝1");
    hepB.maker = QStringLiteral("某生物");
    hepB.batch = QStringLiteral("B2026");
    hepB.expiry = QDate(2027, 3, 31);
    hepB.dosesPerPackage = 10;
    hepB.productCode = QStringLiteral("8123456");
    return {hepB};
}

const QString HepBVial = QStringLiteral("81234561234567890123");

} // namespace

class TstDoseProgramme : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void aDoseTooEarlyIsRecordedOnlyWithAReason();
    void aDoseThatCompletesTheVaccineIsSaidSo();
    void withoutAProgrammeTheDoseIsRecordedAsBefore();
    void theGivenDatesOfANewCardAreCheckedToo();
    void grab();

private:
    void followTheProgramme();
    std::unique_ptr<DoseEntryDialog> open(int number, const QString &child);
    void scan(const QString &code);

    std::unique_ptr<TempFolder> m_folder;
    store::DataFiles m_files;
};

void TstDoseProgramme::initTestCase() {
    windowtests::startWindowTests();
}

// 张小 had 乙肝1 and 乙肝2 on time and is six months old today; 李小 is a
// month younger, five months old.
void TstDoseProgramme::init() {
    m_folder = std::make_unique<TempFolder>();
    QString error;
    QVERIFY2(store::createCardFile(
                 m_folder->file(QStringLiteral("New.mdb")),
                 {QStringLiteral("乙肝1"), QStringLiteral("乙肝2"), QStringLiteral("乙肝3")},
                 &error),
             qPrintable(error));
    QStringList errors;
    QVERIFY2(store::DataFileSetup::prepare(m_folder->path(), &m_files, &errors),
             qPrintable(errors.join(QLatin1Char('\n'))));
    QVERIFY(m_files.cards->exec(QStringLiteral(
        "INSERT INTO \"儿童建卡数据库\" (\"编号\", \"姓名\", \"性别\", \"出生日期\", "
        "\"乙肝1\", \"接种(1)\", \"乙肝2\", \"接种(2)\", \"乙肝3\") VALUES "
        "(1, '张小', '男', '2026-06-14', '2026-06-14', '已种', '2026-07-14', '已种', "
        "'2026-12-14'), "
        "(2, '李小', '女', '2026-07-14', '2026-07-14', '已种', '2026-08-14', '已种', "
        "'2027-01-14')")));
    doses::DeskSession::setGivenBy(QStringLiteral("李护士"));
}

void TstDoseProgramme::cleanup() {
    m_files = {};
    m_folder.reset();
}

void TstDoseProgramme::followTheProgramme() {
    programme::ProgrammeLinks links;
    links.national = true; // every row linked as its name proposes
    QString error;
    QVERIFY2(programme::writeLinks(*m_files.start, links, &error), qPrintable(error));
}

std::unique_ptr<DoseEntryDialog> TstDoseProgramme::open(int number, const QString &child) {
    auto dialog = std::make_unique<DoseEntryDialog>(
        *m_files.cards, Vaccines, batches(),
        QList<doses::DoseToGive>{{number, child, QStringLiteral("乙肝3"), {}}}, nullptr, Today);
    // As the windows that open it do: the choice read from the start-up file.
    dialog->setProgramme(doses::ProgrammeCheck::read(*m_files.start));
    dialog->show();
    dialog->activateWindow();
    if (!QTest::qWaitForWindowActive(dialog.get()))
        qWarning("window not active");
    return dialog;
}

void TstDoseProgramme::scan(const QString &code) {
    QWidget *focused = QApplication::focusWidget();
    QVERIFY(focused);
    QCOMPARE(focused->objectName(), QStringLiteral("TxtCode"));
    QTest::keyClicks(focused, code);
    QTest::keyClick(focused, Qt::Key_Return);
}

void TstDoseProgramme::aDoseTooEarlyIsRecordedOnlyWithAReason() {
    followTheProgramme();
    auto dialog = open(2, QStringLiteral("李小"));
    QVERIFY(!dialog->TxtException()->isVisible());
    scan(HepBVial);
    QCOMPARE(dialog->LabProblem()->text(),
             QStringLiteral("乙肝3：未到最小月龄，2027-1-14起可计为有效剂次。\n"
                            "如仍要接种，请填写原因，再按“仍然接种”。"));
    QVERIFY(doses::doseRecordsOf(*m_files.cards, 2).isEmpty());
    QVERIFY(dialog->TxtException()->isVisible());
    QVERIFY(dialog->CmdAnyway()->isVisible());
    QCOMPARE(windowtests::focusName(), QStringLiteral("TxtException"));

    // Enter again without a reason: still nothing written.
    windowtests::press(Qt::Key_Return);
    QCOMPARE(dialog->LabProblem()->text(),
             QStringLiteral("乙肝3：未到最小月龄，2027-1-14起可计为有效剂次。\n"
                            "请填写仍然接种的原因。"));
    QVERIFY(doses::doseRecordsOf(*m_files.cards, 2).isEmpty());
    QVERIFY(dialog->isVisible());

    windowtests::typeChinese(dialog->TxtException(), QStringLiteral("家长要求提前接种"));
    windowtests::press(Qt::Key_Return);
    const QList<doses::DoseRecord> records = doses::doseRecordsOf(*m_files.cards, 2);
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.first().vaccine, QStringLiteral("乙肝3"));
    QCOMPARE(records.first().code, HepBVial);
    QCOMPARE(records.first().exception, QStringLiteral("家长要求提前接种"));
    QVERIFY(!dialog->isVisible());
    QCOMPARE(dialog->LabDone()->text(),
             QStringLiteral("已登记：编号 2 李小 乙肝3，批号 B2026，追溯码 %1，"
                            "例外原因：家长要求提前接种。")
                 .arg(HepBVial));
}

void TstDoseProgramme::aDoseThatCompletesTheVaccineIsSaidSo() {
    followTheProgramme();
    auto dialog = open(1, QStringLiteral("张小"));
    scan(HepBVial);
    QCOMPARE(dialog->LabProblem()->text(), QString());
    const QList<doses::DoseRecord> records = doses::doseRecordsOf(*m_files.cards, 1);
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.first().exception, QString());
    QCOMPARE(dialog->LabDone()->text(),
             QStringLiteral("已登记：编号 1 张小 乙肝3，批号 B2026，追溯码 %1。\n"
                            "乙肝疫苗全程接种完成。")
                 .arg(HepBVial));
}

void TstDoseProgramme::withoutAProgrammeTheDoseIsRecordedAsBefore() {
    auto dialog = open(2, QStringLiteral("李小"));
    scan(HepBVial);
    QCOMPARE(doses::doseRecordsOf(*m_files.cards, 2).size(), 1);
    QVERIFY(!dialog->TxtException()->isVisible());
    QCOMPARE(dialog->LabDone()->text(),
             QStringLiteral("已登记：编号 2 李小 乙肝3，批号 B2026，追溯码 %1。").arg(HepBVial));
}

// The main panel's given dates of a new card, asked at its save: 乙肝2 ten
// days after 乙肝1 is stopped, and kept with the reason stated.
void TstDoseProgramme::theGivenDatesOfANewCardAreCheckedToo() {
    followTheProgramme();
    const QDate born(2026, 10, 14);
    QString problem;
    whenTheDoseWindowOpens([&](DoseEntryDialog *dialog) {
        for (int dose = 0; dose < 2; ++dose) {
            QTest::mouseClick(dialog->ChkNoCode(), Qt::LeftButton, {}, QPoint(4, 4));
            QTest::keyClicks(dialog->TxtReason(), QStringLiteral("elsewhere"));
            QTest::keyClick(dialog->TxtReason(), Qt::Key_Return);
        }
        problem = dialog->LabProblem()->text();
        QVERIFY(dialog->isVisible());
        windowtests::typeChinese(dialog->TxtException(), QStringLiteral("外院已种"));
        QTest::mouseClick(dialog->CmdAnyway(), Qt::LeftButton);
    });
    const auto alongside = doses::askGivenDoseRecords(
        *m_files.cards, Vaccines, batches(), 9, QStringLiteral("王小"),
        {{QStringLiteral("乙肝1"), born}, {QStringLiteral("乙肝2"), born.addDays(10)}}, nullptr,
        Today, doses::ProgrammeCheck::read(*m_files.start), QStringLiteral("男"), born);
    QVERIFY2(problem.startsWith(QStringLiteral("乙肝2：")), qPrintable(problem));
    QVERIFY2(problem.contains(QStringLiteral("2026-11-14起可计为有效剂次。")), qPrintable(problem));
    QVERIFY(alongside.has_value());
    QString why;
    QVERIFY2((*alongside)(*m_files.cards, &why), qPrintable(why));
    const QList<doses::DoseRecord> records = doses::doseRecordsOf(*m_files.cards, 9);
    QCOMPARE(records.size(), 2);
    QCOMPARE(records.at(0).exception, QString());
    QCOMPARE(records.at(1).vaccine, QStringLiteral("乙肝2"));
    QCOMPARE(records.at(1).exception, QStringLiteral("外院已种"));
}

void TstDoseProgramme::grab() {
    const QString out = qEnvironmentVariable("MIRELTO_GRAB_DIR");
    if (out.isEmpty())
        QSKIP("MIRELTO_GRAB_DIR not set");
    followTheProgramme();
    auto dialog = open(2, QStringLiteral("李小"));
    scan(HepBVial);
    QTest::qWait(50); // the layout makes room for the second line
    QVERIFY(dialog->grab().save(QDir(out).filePath(QStringLiteral("doseentry-programme.png"))));
}

QTEST_MAIN(TstDoseProgramme)
#include "tst_doseprogramme.moc"
