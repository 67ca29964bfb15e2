// The dose entry window as the desk uses it: a scanner types the code and
// Enter into the box that has the focus, and the dose is recorded; a code
// that fails a check is refused with its reason and nothing is written.
#include "ScannerKeys.h"
#include "TempFolder.h"

#include "doses/BatchBook.h"
#include "doses/DeskSession.h"
#include "doses/DoseRecords.h"
#include "doses/ui/DoseEntryDialog.h"
#include "store/CardFile.h"
#include "store/DataFiles.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "widgets/Fonts.h"
#include "widgets/MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QtTest>

using namespace mirelto;
using doses::DoseEntryDialog;

namespace {

const QDate Today(2026, 12, 14);

const QList<schedule::VaccineRow> Vaccines = {{QStringLiteral("乙肝1"), QStringLiteral("出生时"),
                                               QStringLiteral("零个月"), QStringLiteral("无")},
                                              {QStringLiteral("卡介苗"), QStringLiteral("出生时"),
                                               QStringLiteral("零个月"), QStringLiteral("无")}};

// A ten-dose 乙肝 vial by its drug code, its box listed as an outer level; a
// single-dose 卡介苗 by its GTIN, expired yesterday.
QList<doses::VaccineBatch> batches() {
    doses::VaccineBatch hepB;
    hepB.vaccine = QStringLiteral("乙肝1");
    hepB.maker = QStringLiteral("某生物");
    hepB.batch = QStringLiteral("B2026");
    hepB.expiry = QDate(2027, 3, 31);
    hepB.dosesPerPackage = 10;
    hepB.productCode = QStringLiteral("8123456");
    hepB.outerCodes = {QStringLiteral("8123499")};
    doses::VaccineBatch bcg;
    bcg.vaccine = QStringLiteral("卡介苗");
    bcg.maker = QStringLiteral("另一生物");
    bcg.batch = QStringLiteral("K01");
    bcg.expiry = Today.addDays(-1);
    bcg.gtin = QStringLiteral("04006381333931");
    return {hepB, bcg};
}

const QString HepBVial = QStringLiteral("81234561234567890123");

} // namespace

class TstDoseEntry : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void aScanIsRecordedWithoutAClick();
    void aBadCodeIsRefusedWithItsReason_data();
    void aBadCodeIsRefusedWithItsReason();
    void noCodeNeedsAReason();
    void theGivenByIsAskedOnceAndKept();
    void theGivenByBoxCountsCharacters();
    void severalDosesOneAfterAnother();
    void noDateAfterToday();
    void aScanLandsInTheCodeBoxWhereverTheFocusIs_data();
    void aScanLandsInTheCodeBoxWhereverTheFocusIs();
    void typingAsFastAsAPersonIsNoScan();
    void grab();

private:
    std::unique_ptr<DoseEntryDialog> open(QList<doses::DoseToGive> doses);
    // "乙肝1 date/mark" of a card, then its records' vaccine and code.
    QString stored(int number);
    void scan(DoseEntryDialog &dialog, const QString &code);

    std::unique_ptr<TempFolder> m_folder;
    store::DataFiles m_files;
};

void TstDoseEntry::initTestCase() {
    widgets::installFontSubstitutes();
    widgets::MessageBox::setHeadless(true);
}

void TstDoseEntry::init() {
    m_folder = std::make_unique<TempFolder>();
    QString error;
    QVERIFY2(store::createCardFile(m_folder->file(QStringLiteral("New.mdb")),
                                   {QStringLiteral("乙肝1"), QStringLiteral("卡介苗")}, &error),
             qPrintable(error));
    QStringList errors;
    QVERIFY2(store::DataFileSetup::prepare(m_folder->path(), &m_files, &errors),
             qPrintable(errors.join(QLatin1Char('\n'))));
    QVERIFY(m_files.cards->exec(QStringLiteral(
        "INSERT INTO \"儿童建卡数据库\" (\"编号\", \"姓名\", \"出生日期\", \"乙肝1\", \"卡介苗\") "
        "VALUES (1, '张小', '2026-12-01', '2026-12-01', '2026-12-01'), "
        "(2, '李小', '2026-12-02', '2026-12-02', '2026-12-02')")));
    doses::DeskSession::setGivenBy(QStringLiteral("李护士"));
}

void TstDoseEntry::cleanup() {
    m_files = {};
    m_folder.reset();
}

std::unique_ptr<DoseEntryDialog> TstDoseEntry::open(QList<doses::DoseToGive> doses) {
    auto dialog = std::make_unique<DoseEntryDialog>(*m_files.cards, Vaccines, batches(),
                                                    std::move(doses), nullptr, Today);
    dialog->show();
    dialog->activateWindow();
    if (!QTest::qWaitForWindowActive(dialog.get()))
        qWarning("window not active");
    return dialog;
}

QString TstDoseEntry::stored(int number) {
    QSqlQuery query(m_files.cards->connection());
    query.prepare(
        QStringLiteral("SELECT \"乙肝1\", \"接种(1)\" FROM \"儿童建卡数据库\" WHERE \"编号\" = ?"));
    query.addBindValue(number);
    if (!query.exec() || !query.next())
        return QStringLiteral("(none)");
    QString text = query.value(0).toString() + QLatin1Char('/') + query.value(1).toString();
    for (const doses::DoseRecord &record : doses::doseRecordsOf(*m_files.cards, number))
        text += QStringLiteral(" | %1 %2 %3%4 %5")
                    .arg(record.vaccine, record.batch, record.code, record.noCodeReason,
                         record.givenBy);
    return text;
}

// What a scanner does: the characters fast, then Enter, into whatever has
// the focus.
void TstDoseEntry::scan(DoseEntryDialog &dialog, const QString &code) {
    QWidget *focused = QApplication::focusWidget();
    QVERIFY(focused);
    QCOMPARE(focused, dialog.TxtCode());
    QTest::keyClicks(focused, code);
    QTest::keyClick(focused, Qt::Key_Return);
}

void TstDoseEntry::aScanIsRecordedWithoutAClick() {
    auto dialog = open({{1, QStringLiteral("张小"), QStringLiteral("乙肝1"), {}}});
    // No input method may take the scanner's digits.
    QVERIFY(!dialog->TxtCode()->testAttribute(Qt::WA_InputMethodEnabled));
    QVERIFY(dialog->TxtCode()->inputMethodHints().testFlag(Qt::ImhLatinOnly));
    QInputMethodQueryEvent query(Qt::ImEnabled);
    QApplication::sendEvent(dialog->TxtCode(), &query);
    QVERIFY(!query.value(Qt::ImEnabled).toBool());
    QCOMPARE(dialog->LabPlan()->text(),
             QStringLiteral("登记后：编号 1 张小：乙肝1 已种；乙肝1 2026-12-1 → 2026-12-14。"));
    QSignalSpy recorded(dialog.get(), &DoseEntryDialog::doseRecorded);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("8123456-12345"));
    QVERIFY(dialog->LabBatch()->text().isEmpty()); // not a whole code yet
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("67890123"));
    QCOMPARE(dialog->LabBatch()->text(),
             QStringLiteral("批号 B2026，某生物，有效期至 2027-3-31，每包装10剂"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(recorded.size(), 1);
    QCOMPARE(stored(1), QStringLiteral("2026-12-14/已种 | 乙肝1 B2026 %1 李护士").arg(HepBVial));
    QVERIFY(!dialog->isVisible());
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
}

void TstDoseEntry::aBadCodeIsRefusedWithItsReason_data() {
    QTest::addColumn<QString>("vaccine");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("19 digits") << QStringLiteral("乙肝1") << QStringLiteral("8123456123456789012")
                               << QStringLiteral("追溯码“8123456123456789012”不能用：有19位数字，"
                                                 "药品追溯码应为20位。");
    QTest::newRow("wrong GTIN check digit")
        << QStringLiteral("卡介苗") << QStringLiteral("0104006381333932")
        << QStringLiteral(
               "追溯码“0104006381333932”不能用：商品条码(01)04006381333932的校验位不对。");
    QTest::newRow("another vaccine's code")
        << QStringLiteral("卡介苗") << HepBVial
        << QStringLiteral("追溯码“%1”是“乙肝1”的码，不是“卡介苗”的。").arg(HepBVial);
    QTest::newRow("outer box") << QStringLiteral("乙肝1") << QStringLiteral("81234991234567890123")
                               << QStringLiteral("追溯码“81234991234567890123”是外包装的码，"
                                                 "不是一剂疫苗的码，请扫最小包装上的码。");
    QTest::newRow("expired yesterday")
        << QStringLiteral("卡介苗") << QStringLiteral("(01)04006381333931(10)K01(21)5")
        << QStringLiteral(
               "追溯码“(01)04006381333931(10)K01(21)5”的疫苗“K01”已过有效期2026-12-13。");
}

void TstDoseEntry::aBadCodeIsRefusedWithItsReason() {
    QFETCH(QString, vaccine);
    QFETCH(QString, code);
    QFETCH(QString, message);
    auto dialog = open({{1, QStringLiteral("张小"), vaccine, {}}});
    QSignalSpy recorded(dialog.get(), &DoseEntryDialog::doseRecorded);
    scan(*dialog, code);
    QCOMPARE(dialog->LabProblem()->text(), message);
    QCOMPARE(recorded.size(), 0);
    QCOMPARE(stored(1), QStringLiteral("2026-12-01/"));
    // The window waits for the next scan, which replaces the refused code.
    QVERIFY(dialog->isVisible());
    QCOMPARE(QApplication::focusWidget(), dialog->TxtCode());
    QCOMPARE(dialog->TxtCode()->selectedText(), code);
}

void TstDoseEntry::noCodeNeedsAReason() {
    auto dialog = open({{1, QStringLiteral("张小"), QStringLiteral("乙肝1"), {}}});
    QTest::mouseClick(dialog->ChkNoCode(), Qt::LeftButton, {}, QPoint(4, 4));
    QVERIFY(dialog->ChkNoCode()->isChecked());
    QCOMPARE(QApplication::focusWidget(), dialog->TxtReason());
    QTest::keyClick(dialog->TxtReason(), Qt::Key_Return);
    QCOMPARE(dialog->LabProblem()->text(), QStringLiteral("选了无追溯码，请写明原因。"));
    QCOMPARE(stored(1), QStringLiteral("2026-12-01/"));
    dialog->CobBatch()->setCurrentIndex(1); // B2026
    QTest::keyClicks(dialog->TxtReason(), QStringLiteral("label torn"));
    QTest::keyClick(dialog->TxtReason(), Qt::Key_Return);
    QCOMPARE(stored(1), QStringLiteral("2026-12-14/已种 | 乙肝1 B2026 label torn 李护士"));
}

void TstDoseEntry::theGivenByIsAskedOnceAndKept() {
    doses::DeskSession::setGivenBy({});
    auto dialog = open({{1, QStringLiteral("张小"), QStringLiteral("乙肝1"), {}}});
    scan(*dialog, HepBVial);
    QCOMPARE(dialog->LabProblem()->text(), QStringLiteral("请填写接种人，再按回车登记。"));
    QCOMPARE(stored(1), QStringLiteral("2026-12-01/"));
    QCOMPARE(QApplication::focusWidget(), dialog->TxtGivenBy());
    QTest::keyClicks(dialog->TxtGivenBy(), QStringLiteral("Wang"));
    QTest::keyClick(dialog->TxtGivenBy(), Qt::Key_Return);
    QCOMPARE(stored(1), QStringLiteral("2026-12-14/已种 | 乙肝1 B2026 %1 Wang").arg(HepBVial));
    // The next window of the session knows who gives the doses.
    auto next = open({{2, QStringLiteral("李小"), QStringLiteral("乙肝1"), {}}});
    QCOMPARE(next->TxtGivenBy()->text(), QStringLiteral("Wang"));
    scan(*next, HepBVial);
    QCOMPARE(stored(2), QStringLiteral("2026-12-14/已种 | 乙肝1 B2026 %1 Wang").arg(HepBVial));
}

// 接种人 holds 20 characters, a character outside the Basic Multilingual
// Plane counted once and never split by the box.
void TstDoseEntry::theGivenByBoxCountsCharacters() {
    doses::DeskSession::setGivenBy({});
    auto dialog = open({{1, QStringLiteral("张小"), QStringLiteral("乙肝1"), {}}});
    scan(*dialog, HepBVial);
    QLineEdit *box = dialog->TxtGivenBy();
    QCOMPARE(QApplication::focusWidget(), box);
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    const auto type = [box](const QString &text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
        QApplication::sendEvent(box, &press);
    };
    QTest::keyClicks(box, QStringLiteral("abcdefghijklmnopqrs")); // 19
    type(emoji);
    QCOMPARE(box->text(), QStringLiteral("abcdefghijklmnopqrs") + emoji);
    type(QStringLiteral("t")); // a 21st character is refused
    type(emoji);
    QCOMPARE(box->text(), QStringLiteral("abcdefghijklmnopqrs") + emoji);
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(stored(1), QStringLiteral("2026-12-14/已种 | 乙肝1 B2026 %1 abcdefghijklmnopqrs%2")
                            .arg(HepBVial, emoji));
}

void TstDoseEntry::severalDosesOneAfterAnother() {
    auto dialog = open({{1, QStringLiteral("张小"), QStringLiteral("乙肝1"), {}},
                        {2, QStringLiteral("李小"), QStringLiteral("乙肝1"), {}}});
    QCOMPARE(dialog->LabDose()->text(), QStringLiteral("第 1 剂，共 2 剂：编号 1 张小"));
    QTest::mouseClick(dialog->CmdSkip(), Qt::LeftButton);
    QCOMPARE(dialog->LabDose()->text(), QStringLiteral("第 2 剂，共 2 剂：编号 2 李小"));
    dialog->TxtCode()->setFocus();
    scan(*dialog, HepBVial);
    QCOMPARE(stored(1), QStringLiteral("2026-12-01/"));
    QCOMPARE(stored(2), QStringLiteral("2026-12-14/已种 | 乙肝1 B2026 %1 李护士").arg(HepBVial));
    QVERIFY(!dialog->isVisible());
}

void TstDoseEntry::noDateAfterToday() {
    auto dialog = open({{1, QStringLiteral("张小"), QStringLiteral("乙肝1"), {}}});
    dialog->DatGiven()->setDate(Today.addDays(1));
    QCOMPARE(dialog->DatGiven()->date(), Today);
    dialog->DatGiven()->setDate(Today.addDays(-3));
    dialog->TxtCode()->setFocus();
    scan(*dialog, HepBVial);
    QCOMPARE(stored(1), QStringLiteral("2026-12-11/已种 | 乙肝1 B2026 %1 李护士").arg(HepBVial));
}

// A scanner's burst typed while another control has the focus (the window
// may open with it elsewhere, or the operator moved) still records the dose
// by its code, and leaves that control as it was.
void TstDoseEntry::aScanLandsInTheCodeBoxWhereverTheFocusIs_data() {
    QTest::addColumn<QString>("focus");
    QTest::newRow("date") << QStringLiteral("DatGiven");
    QTest::newRow("given by") << QStringLiteral("TxtGivenBy");
    QTest::newRow("vaccine") << QStringLiteral("CobBatch");
    QTest::newRow("button") << QStringLiteral("CmdRecord");
}

void TstDoseEntry::aScanLandsInTheCodeBoxWhereverTheFocusIs() {
    QFETCH(QString, focus);
    auto dialog = open({{1, QStringLiteral("张小"), QStringLiteral("乙肝1"), {}}});
    auto *target = dialog->findChild<QWidget *>(focus);
    QVERIFY(target);
    target->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), target);
    scannerkeys::type(HepBVial, 3);
    QTRY_COMPARE(stored(1),
                 QStringLiteral("2026-12-14/已种 | 乙肝1 B2026 %1 李护士").arg(HepBVial));
    QCOMPARE(dialog->DatGiven()->date(), Today);
    QCOMPARE(dialog->TxtGivenBy()->text(), QStringLiteral("李护士"));
    QCOMPARE(dialog->CobBatch()->currentIndex(), 0);
}

// The same keys at a person's pace are typing: they stay where the focus
// is, and no dose is recorded from them.
void TstDoseEntry::typingAsFastAsAPersonIsNoScan() {
    auto dialog = open({{1, QStringLiteral("张小"), QStringLiteral("乙肝1"), {}}});
    dialog->TxtGivenBy()->setFocus(Qt::TabFocusReason);
    dialog->TxtGivenBy()->clear();
    scannerkeys::type(QStringLiteral("Li12345678"), 120);
    QCoreApplication::processEvents();
    QCOMPARE(dialog->TxtGivenBy()->text(), QStringLiteral("Li12345678"));
    QVERIFY(dialog->TxtCode()->text().isEmpty());
    QCOMPARE(stored(1), QStringLiteral("2026-12-01/"));
}

void TstDoseEntry::grab() {
    const QString out = qEnvironmentVariable("MIRELTO_GRAB_DIR");
    if (out.isEmpty())
        QSKIP("MIRELTO_GRAB_DIR not set");
    auto dialog = open({{1, QStringLiteral("张小"), QStringLiteral("乙肝1"), {}},
                        {2, QStringLiteral("李小"), QStringLiteral("乙肝1"), {}}});
    QTest::keyClicks(dialog->TxtCode(), QStringLiteral("81234991234567890123"));
    QTest::keyClick(dialog->TxtCode(), Qt::Key_Return);
    QVERIFY(dialog->grab().save(QDir(out).filePath(QStringLiteral("doseentry.png"))));
    // The doses of a new card with its given dates, the second one showing.
    DoseEntryDialog given(
        *m_files.cards, Vaccines, batches(),
        {{9, QStringLiteral("王小"), QStringLiteral("乙肝1"), {}, QDate(2026, 11, 2)},
         {9, QStringLiteral("王小"), QStringLiteral("卡介苗"), {}, QDate(2026, 11, 3)}},
        nullptr, Today, DoseEntryDialog::Keeping::WithNewCard);
    given.show();
    QVERIFY(QTest::qWaitForWindowExposed(&given));
    given.ChkNoCode()->click();
    QTest::keyClicks(given.TxtReason(), QStringLiteral("elsewhere"));
    QTest::keyClick(given.TxtReason(), Qt::Key_Return);
    QVERIFY(given.grab().save(QDir(out).filePath(QStringLiteral("doseentry-newcard.png"))));
}

QTEST_MAIN(TstDoseEntry)
#include "tst_doseentry.moc"
