// The batch window of the setup program: a batch entered by scanning one of
// its codes, checked before it is stored, changed and removed.
#include "ScannerKeys.h"
#include "TempFolder.h"

#include "doses/BatchBook.h"
#include "doses/ui/BatchEditorDialog.h"
#include "store/DataFiles.h"
#include "store/Database.h"
#include "widgets/Fonts.h"
#include "widgets/MessageBox.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QtTest>

using namespace mirelto;
using doses::BatchEditorDialog;
using widgets::MessageBox;

class TstBatchEditor : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void aScannedBatchIsFilledCheckedAndAdded();
    void aBadScanOrEntryIsRefusedAndNothingStored();
    void aScanWhereverTheFocusFillsTheBatch();
    void fullWidthDigitsReadAsTheDoseEntryReadsThem();
    void changedAndRemoved();

private:
    QList<doses::StoredBatch> stored();
    std::unique_ptr<BatchEditorDialog> open();

    std::unique_ptr<TempFolder> m_folder;
    store::DataFiles m_files;
};

void TstBatchEditor::initTestCase() {
    widgets::installFontSubstitutes();
    MessageBox::setHeadless(true);
}

void TstBatchEditor::init() {
    m_folder = std::make_unique<TempFolder>();
    QStringList errors;
    QVERIFY2(store::DataFileSetup::prepare(m_folder->path(), &m_files, &errors),
             qPrintable(errors.join(QLatin1Char('\n'))));
    MessageBox::clear();
}

void TstBatchEditor::cleanup() {
    m_files = {};
    m_folder.reset();
}

QList<doses::StoredBatch> TstBatchEditor::stored() {
    QList<doses::StoredBatch> batches;
    QString error;
    if (!doses::readBatches(*m_files.start, &batches, &error))
        qWarning("%s", qPrintable(error));
    return batches;
}

std::unique_ptr<BatchEditorDialog> TstBatchEditor::open() {
    auto dialog = std::make_unique<BatchEditorDialog>(*m_files.start, nullptr, QDate(2026, 12, 14));
    dialog->show();
    if (!QTest::qWaitForWindowExposed(dialog.get()))
        qWarning("window not exposed");
    return dialog;
}

void TstBatchEditor::aScannedBatchIsFilledCheckedAndAdded() {
    auto dialog = open();
    QVERIFY(!dialog->TxtScan()->testAttribute(Qt::WA_InputMethodEnabled));
    // A DataMatrix as a scanner types it: the GS separator (Ctrl+]) ends
    // the batch before the serial.
    QTest::keyClicks(dialog->TxtScan(), QStringLiteral("01040063813339311727060010AB-12"));
    QKeyEvent separator(QEvent::KeyPress, Qt::Key_BracketRight, Qt::ControlModifier,
                        QStringLiteral("\x1d"));
    QApplication::sendEvent(dialog->TxtScan(), &separator);
    QTest::keyClicks(dialog->TxtScan(), QStringLiteral("2100017"));
    QTest::keyClick(dialog->TxtScan(), Qt::Key_Return);
    QVERIFY(MessageBox::shown().isEmpty());
    QCOMPARE(dialog->TxtGtin()->text(), QStringLiteral("04006381333931"));
    QCOMPARE(dialog->TxtBatch()->text(), QStringLiteral("AB-12"));
    QCOMPARE(dialog->DatExpiry()->date(), QDate(2027, 6, 30));
    QVERIFY(dialog->TxtScan()->text().isEmpty());
    QCOMPARE(stored().size(), 0); // filled, not yet stored
    dialog->CobVaccine()->setCurrentText(QStringLiteral("乙肝2"));
    dialog->SpnDoses()->setValue(10);
    QTest::keyClicks(dialog->TxtOuter(), QStringLiteral("8123499"));
    QTest::mouseClick(dialog->CodAdd(), Qt::LeftButton);
    QVERIFY2(MessageBox::shown().isEmpty(), qPrintable(MessageBox::shown().value(0).text));
    const auto batches = stored();
    QCOMPARE(batches.size(), 1);
    QCOMPARE(batches.first().batch.vaccine, QStringLiteral("乙肝2"));
    QCOMPARE(batches.first().batch.batch, QStringLiteral("AB-12"));
    QCOMPARE(batches.first().batch.dosesPerPackage, 10);
    QCOMPARE(batches.first().batch.outerCodes, QStringList{QStringLiteral("8123499")});
    QCOMPARE(dialog->GrdBatch()->rowCount(), 1);
    QCOMPARE(dialog->GrdBatch()->item(0, 5)->text(), QStringLiteral("04006381333931"));
    const QString out = qEnvironmentVariable("MIRELTO_GRAB_DIR");
    if (!out.isEmpty())
        dialog->grab().save(QDir(out).filePath(QStringLiteral("batches.png")));
}

// A scanner's burst while the maker's box has the focus fills the batch
// from the code and leaves the maker as typed; the same keys at a person's
// pace are the maker's name.
void TstBatchEditor::aScanWhereverTheFocusFillsTheBatch() {
    auto dialog = open();
    dialog->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
    dialog->TxtMaker()->setText(QStringLiteral("某生物"));
    dialog->TxtMaker()->setFocus();
    scannerkeys::type(QStringLiteral("(01)04006381333931(17)270630(10)AB12"), 3);
    QTRY_COMPARE(dialog->TxtGtin()->text(), QStringLiteral("04006381333931"));
    QCOMPARE(dialog->TxtBatch()->text(), QStringLiteral("AB12"));
    QCOMPARE(dialog->DatExpiry()->date(), QDate(2027, 6, 30));
    QCOMPARE(dialog->TxtMaker()->text(), QStringLiteral("某生物"));
    QVERIFY2(MessageBox::shown().isEmpty(), qPrintable(MessageBox::shown().value(0).text));

    dialog->TxtBatch()->clear();
    dialog->TxtBatch()->setFocus();
    scannerkeys::type(QStringLiteral("XY202612"), 120);
    QCoreApplication::processEvents();
    QCOMPARE(dialog->TxtBatch()->text(), QStringLiteral("XY202612"));
    QCOMPARE(dialog->TxtGtin()->text(), QStringLiteral("04006381333931"));
}

namespace {

// Keys carrying the text an input method in full-width mode commits, one
// character a key.
void typeText(QWidget *box, const QString &text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(box, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(box, &release);
    }
}

} // namespace

// The codes typed in full-width digits are the codes a scanner types: the
// batch is taken and kept in ASCII digits, as the dose entry reads its codes.
void TstBatchEditor::fullWidthDigitsReadAsTheDoseEntryReadsThem() {
    auto dialog = open();
    dialog->CobVaccine()->setCurrentText(QStringLiteral("乙肝2"));
    QTest::keyClicks(dialog->TxtBatch(), QStringLiteral("B2026"));
    typeText(dialog->TxtProduct(), QStringLiteral("８１２３４５６"));
    typeText(dialog->TxtGtin(), QStringLiteral("０４００６３８１３３３９３１"));
    typeText(dialog->TxtOuter(), QStringLiteral("８１２３４９９　０４００６３８１３３３９４８"));
    QCOMPARE(dialog->TxtGtin()->text(), QStringLiteral("０４００６３８１３３３９３１"));
    QTest::mouseClick(dialog->CodAdd(), Qt::LeftButton);
    QVERIFY2(MessageBox::shown().isEmpty(), qPrintable(MessageBox::shown().value(0).text));
    const auto batches = stored();
    QCOMPARE(batches.size(), 1);
    QCOMPARE(batches.first().batch.productCode, QStringLiteral("8123456"));
    QCOMPARE(batches.first().batch.gtin, QStringLiteral("04006381333931"));
    QCOMPARE(batches.first().batch.outerCodes,
             (QStringList{QStringLiteral("8123499"), QStringLiteral("04006381333948")}));
    QCOMPARE(dialog->GrdBatch()->item(0, 5)->text(), QStringLiteral("8123456 / 04006381333931"));
}

void TstBatchEditor::aBadScanOrEntryIsRefusedAndNothingStored() {
    auto dialog = open();
    QTest::keyClicks(dialog->TxtScan(), QStringLiteral("0104006381333932"));
    QTest::keyClick(dialog->TxtScan(), Qt::Key_Return);
    QCOMPARE(MessageBox::shown().size(), 1);
    QVERIFY(MessageBox::shown().first().text.contains(QStringLiteral("校验位不对")));
    QVERIFY(dialog->TxtGtin()->text().isEmpty());
    // Typed by hand without a batch number: refused with the reason.
    QTest::keyClicks(dialog->TxtProduct(), QStringLiteral("8123456"));
    QTest::mouseClick(dialog->CodAdd(), Qt::LeftButton);
    QCOMPARE(MessageBox::shown().last().text, QStringLiteral("请填写批号。"));
    QCOMPARE(stored().size(), 0);
}

void TstBatchEditor::changedAndRemoved() {
    doses::VaccineBatch batch;
    batch.vaccine = QStringLiteral("卡介苗");
    batch.batch = QStringLiteral("K01");
    batch.expiry = QDate(2027, 1, 31);
    batch.productCode = QStringLiteral("8000001");
    QString error;
    QVERIFY(doses::addBatch(*m_files.start, batch, nullptr, &error));
    auto dialog = open();
    dialog->GrdBatch()->setCurrentCell(0, 0);
    QCOMPARE(dialog->TxtBatch()->text(), QStringLiteral("K01"));
    dialog->TxtBatch()->setText(QStringLiteral("K02"));
    QTest::mouseClick(dialog->CodRen(), Qt::LeftButton);
    QCOMPARE(stored().value(0).batch.batch, QStringLiteral("K02"));
    MessageBox::setNextAnswer(false);
    QTest::mouseClick(dialog->CodDel(), Qt::LeftButton);
    QCOMPARE(MessageBox::shown().last().text, QStringLiteral("确实要删除卡介苗的批次“K02”吗？"));
    QCOMPARE(stored().size(), 1);
    MessageBox::setNextAnswer(true);
    QTest::mouseClick(dialog->CodDel(), Qt::LeftButton);
    QCOMPARE(stored().size(), 0);
    QCOMPARE(dialog->GrdBatch()->rowCount(), 0);
}

QTEST_MAIN(TstBatchEditor)
#include "tst_batcheditor.moc"
