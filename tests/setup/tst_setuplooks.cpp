// How the setup program's windows look: flat blue buttons and a title whose
// shadow is drawn whole.
#include "SetupFixture.h"

#include "setup/ui/FrmStart.h"
#include "setup/ui/frmLogin1.h"
#include "widgets/Fonts.h"
#include "widgets/MessageBox.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

using namespace mirelto::setup;
using namespace setuptest;

namespace {

// Every visible button shows RGB(192, 192, 255) near its top and near its
// bottom edge: a flat face, not the style's gradient.
int checkFlatButtons(QWidget *window) {
    int checked = 0;
    for (QPushButton *button : window->findChildren<QPushButton *>()) {
        if (!button->isVisible())
            continue;
        ++checked;
        const QImage face = button->grab().toImage();
        if (face.pixelColor(4, 3) != QColor(192, 192, 255) ||
            face.pixelColor(4, face.height() - 4) != QColor(192, 192, 255))
            return -1;
    }
    return checked;
}

} // namespace

class TestSetupLooks : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        mirelto::widgets::installFontSubstitutes();
        mirelto::widgets::MessageBox::setHeadless(true);
    }

    void loginTitleIsNotCutOff() {
        SetupData data;
        QVERIFY(data.ok());
        frmLogin1 login(data.start(), data.folder());
        login.show();
        QVERIFY(QTest::qWaitForWindowExposed(&login));
        for (const char *name : {"Label1(0)", "Label1(1)"}) {
            auto *title = login.findChild<QLabel *>(QString::fromLatin1(name));
            QVERIFY(title);
            QCOMPARE(title->pos(), QString::fromLatin1(name) == QLatin1String("Label1(0)")
                                       ? QPoint(63, 8)
                                       : QPoint(60, 4));
            QVERIFY2(title->height() >= title->sizeHint().height(), name);
            QVERIFY(title->geometry().right() < login.width());
        }
        QCOMPARE(checkFlatButtons(&login), 2);
    }

    void setupWindowButtonsAreFlat() {
        SetupData data;
        QVERIFY(data.ok());
        FrmStart window(data.start(), data.folder());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(checkFlatButtons(&window), 6); // 添加, 变更, 删除, 疫苗批次, 免疫规划, 确定
        const QString out = qEnvironmentVariable("MIRELTO_GRAB_DIR");
        if (!out.isEmpty())
            window.grab().save(QDir(out).filePath(QStringLiteral("frmstart.png")));
    }
};

QTEST_MAIN(TestSetupLooks)
#include "tst_setuplooks.moc"
