// The login window on a screen scaled by 2 (QT_SCALE_FACTOR=2, set before
// the application starts): the title's shadow stays a shadow, a few pixels
// of the screen off the letters, as at a scale of 1.
#include "TempFolder.h"

#include "shell/ui/FrmLogin.h"
#include "store/DataFiles.h"
#include "widgets/Fonts.h"
#include "widgets/MessageBox.h"

#include <QApplication>
#include <QLabel>
#include <QtTest>

#include <memory>

using namespace mirelto;

class TstLoginScale : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void titleShadowStaysClose();
};

void TstLoginScale::initTestCase() {
    widgets::installFontSubstitutes();
    widgets::MessageBox::setHeadless(true);
}

void TstLoginScale::titleShadowStaysClose() {
    TempFolder folder;
    store::DataFiles files;
    QStringList errors;
    QVERIFY2(store::DataFileSetup::prepare(folder.path(), &files, &errors),
             qPrintable(errors.join(QLatin1Char('\n'))));
    shell::FrmLogin login(files);
    login.show();
    QVERIFY(QTest::qWaitForWindowExposed(&login));
    const qreal ratio = login.devicePixelRatioF();
    QCOMPARE(ratio, 2.0);
    const QPointF offset = QPointF(login.Label1(0)->pos() - login.Label1(1)->pos()) * ratio;
    // At a scale of 1 the shadow lies 3 right and 4 down.
    QVERIFY2(
        offset.x() >= 2 && offset.x() <= 4 && offset.y() >= 3 && offset.y() <= 5,
        qPrintable(QStringLiteral("%1, %2 pixels of the screen").arg(offset.x()).arg(offset.y())));
    const QString out = qEnvironmentVariable("MIRELTO_GRAB_DIR");
    if (!out.isEmpty())
        QVERIFY(login.grab().save(QDir(out).filePath(QStringLiteral("login-scale2.png"))));
}

int main(int argc, char **argv) {
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    TstLoginScale test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_loginscale.moc"
