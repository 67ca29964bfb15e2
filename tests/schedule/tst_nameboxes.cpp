// The main panel's name and address boxes inside the real main window, fed
// as an input method commits text: their limit counts characters as a person
// does, so a rare 汉字 outside the Basic Multilingual Plane (two UTF-16
// units) is one character and is never split.
#include "TempFolder.h"
#include "WindowTests.h"

#include "schedule/ui/MainPanel.h"
#include "shell/ui/FrmGen.h"
#include "store/DataFiles.h"
#include "widgets/Fonts.h"
#include "widgets/MessageBox.h"

#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace mirelto;
using windowtests::clearBox;
using windowtests::typeChinese;

class TstNameBoxes : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void tenCharactersOutsideTheBmpFit_data();
    void tenCharactersOutsideTheBmpFit();
};

void TstNameBoxes::initTestCase() {
    widgets::installFontSubstitutes();
    widgets::MessageBox::setHeadless(true);
}

void TstNameBoxes::tenCharactersOutsideTheBmpFit_data() {
    QTest::addColumn<int>("box");
    QTest::newRow("父名") << 1;
    QTest::newRow("姓名") << 2;
    QTest::newRow("住址") << 3;
}

void TstNameBoxes::tenCharactersOutsideTheBmpFit() {
    QFETCH(int, box);
    TempFolder folder;
    store::DataFiles files;
    QStringList errors;
    QVERIFY2(store::DataFileSetup::prepare(folder.path(), &files, &errors),
             qPrintable(errors.join(QLatin1Char('\n'))));
    shell::FrmGen frm(files);
    frm.Timer1()->stop();
    frm.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frm));
    QLineEdit *edit = frm.mainPanel()->TxtSR(box);

    const QString rare = QString::fromUtf8("\xF0\xA0\xAE\xB7"); // 𠮷
    const QString ten = QStringLiteral("张") + rare.repeated(9);
    clearBox(edit);
    typeChinese(edit, ten);
    QCOMPARE(edit->text(), ten);
    typeChinese(edit, QStringLiteral("李")); // an eleventh is refused
    QCOMPARE(edit->text(), ten);
    clearBox(edit);
    typeChinese(edit, ten + rare); // so is a commit of eleven, rather than cut
    QVERIFY(edit->text().isEmpty());
}

QTEST_MAIN(TstNameBoxes)
#include "tst_nameboxes.moc"
