// The page settings on the settings panel: shown from printdo, written back
// at once, and read by a print job from the controls' texts.
#include "TempFolder.h"

#include "cards/ui/PageSettingsPanel.h"
#include "store/DataFiles.h"
#include "store/Schema.h"
#include "store/TableBinding.h"
#include "widgets/Fonts.h"
#include "widgets/MessageBox.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

using namespace mirelto;

class TstPageSettings : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void placesAndDefaults();
    void changesAreStoredAtOnce();
    void marginsReadAsThePrintJobReadsThem_data();
    void marginsReadAsThePrintJobReadsThem();
    void noRecordYet();

private:
    std::unique_ptr<TempFolder> m_folder;
    store::DataFiles m_files;
};

void TstPageSettings::initTestCase() {
    widgets::installFontSubstitutes();
    widgets::MessageBox::setHeadless(true);
}

void TstPageSettings::init() {
    m_folder = std::make_unique<TempFolder>();
    QStringList errors;
    QVERIFY(store::DataFileSetup::prepare(m_folder->path(), &m_files, &errors));
    widgets::MessageBox::clear();
}

void TstPageSettings::cleanup() {
    m_files = store::DataFiles{};
    m_folder.reset();
}

void TstPageSettings::placesAndDefaults() {
    QWidget panel;
    store::TableBinding paper(*m_files.adjust, store::schema::PageTable);
    cards::PageSettingsPanel settings(paper, &panel);
    QCOMPARE(settings.LabSjkP(1)->text(), QStringLiteral("数据库打印调整："));
    QCOMPARE(settings.LabSjkP(1)->pos(), QPoint(16, 224));
    QCOMPARE(settings.LabSjkP(7)->text(), QStringLiteral("右边距(mm)："));
    QCOMPARE(settings.LabSjkP(7)->pos(), QPoint(16, 408));
    QCOMPARE(settings.Combpsize()->geometry(), QRect(88, 240, 217, 20));
    QCOMPARE(settings.Combpsize()->count(), 41);
    QCOMPARE(settings.Combpsize()->currentText(), QStringLiteral("9 A4 210 x 297 毫米"));
    QCOMPARE(settings.Combpfanx()->geometry(), QRect(88, 272, 81, 20));
    QCOMPARE(settings.Combpfanx()->currentText(), QStringLiteral("1-纵向"));
    QCOMPARE(settings.TxtTop()->geometry(), QRect(88, 304, 65, 18));
    QCOMPARE(settings.TxtRight()->geometry(), QRect(88, 400, 65, 18));
    QCOMPARE(settings.TxtLeft()->text(), QStringLiteral("20"));
    const cards::PageSettings read = settings.settings();
    QCOMPARE(read.paperCode, 9);
    QCOMPARE(read.orientation, 1);
    QCOMPARE(read.top, 20.0);
}

void TstPageSettings::changesAreStoredAtOnce() {
    {
        QWidget panel;
        store::TableBinding paper(*m_files.adjust, store::schema::PageTable);
        cards::PageSettingsPanel settings(paper, &panel);
        settings.Combpsize()->setCurrentIndex(15);
        settings.Combpfanx()->setCurrentIndex(1);
        settings.TxtTop()->clear();
        QTest::keyClicks(settings.TxtTop(), QStringLiteral("12.5"));
        QCOMPARE(settings.settings().paperCode, 16);
        QCOMPARE(settings.settings().orientation, 2);
        QCOMPARE(settings.settings().top, 12.5);
    }
    // Read straight from the file, then shown again by a new panel.
    store::TableBinding stored(*m_files.adjust, store::schema::PageTable);
    QCOMPARE(stored.recordCount(), 1);
    QCOMPARE(stored.text(0), QStringLiteral("16 10 x 14 英寸"));
    QCOMPARE(stored.text(1), QStringLiteral("2-横向"));
    QCOMPARE(stored.text(2), QStringLiteral("12.5"));
    QWidget panel;
    cards::PageSettingsPanel again(stored, &panel);
    QCOMPARE(again.Combpsize()->currentText(), QStringLiteral("16 10 x 14 英寸"));
    QCOMPARE(again.TxtTop()->text(), QStringLiteral("12.5"));
}

void TstPageSettings::marginsReadAsThePrintJobReadsThem_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("millimetres");
    QTest::newRow("plain") << QStringLiteral("15") << 15.0;
    QTest::newRow("full-width") << QStringLiteral("１５") << 15.0;
    QTest::newRow("full-width with point") << QStringLiteral("１５.５") << 15.5;
    QTest::newRow("full-width point") << QStringLiteral("１５．５") << 15.5;
    QTest::newRow("blank inside") << QStringLiteral("1 2") << 12.0;
    QTest::newRow("blank, number, unit") << QStringLiteral(" 15mm") << 15.0;
    QTest::newRow("number then text") << QStringLiteral("13.5mm") << 13.5;
    QTest::newRow("no number") << QStringLiteral("abc") << 0.0;
    QTest::newRow("unit only") << QStringLiteral("mm") << 0.0;
    QTest::newRow("empty") << QString() << 0.0;
}

void TstPageSettings::marginsReadAsThePrintJobReadsThem() {
    QFETCH(QString, typed);
    QFETCH(double, millimetres);
    QWidget panel;
    store::TableBinding paper(*m_files.adjust, store::schema::PageTable);
    cards::PageSettingsPanel settings(paper, &panel);
    settings.TxtDown()->setText(typed);
    QCOMPARE(settings.settings().bottom, millimetres);
}

void TstPageSettings::noRecordYet() {
    QVERIFY(m_files.adjust->exec(QStringLiteral("DELETE FROM \"printdo\"")));
    QWidget panel;
    store::TableBinding paper(*m_files.adjust, store::schema::PageTable);
    cards::PageSettingsPanel settings(paper, &panel);
    QCOMPARE(settings.Combpsize()->currentText(), QStringLiteral("9 A4 210 x 297 毫米"));
    settings.TxtLeft()->setText(QStringLiteral("25"));
    store::TableBinding stored(*m_files.adjust, store::schema::PageTable);
    QCOMPARE(stored.recordCount(), 1);
    QCOMPARE(stored.text(4), QStringLiteral("25"));
    QVERIFY(widgets::MessageBox::shown().isEmpty());
}

QTEST_MAIN(TstPageSettings)
#include "tst_pagesettings.moc"
