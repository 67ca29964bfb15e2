// The main window driven as an operator drives it: menu, panels, timer,
// start-up fill, help and home page, and a whole visit on the main panel.
#include "TempFolder.h"

#include "schedule/ui/MainPanel.h"
#include "shell/ui/FrmGen.h"
#include "store/DataFiles.h"
#include "store/widgets/Fonts.h"
#include "store/widgets/MessageBox.h"

#include <QtTest>

using namespace mirelto;

class TstFrmGen : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void grabs();
};

void TstFrmGen::initTestCase() {
    widgets::installFontSubstitutes();
    widgets::MessageBox::setHeadless(true);
}

void TstFrmGen::grabs() {
    const QString out = qEnvironmentVariable("MIRELTO_GRAB_DIR");
    if (out.isEmpty())
        QSKIP("set MIRELTO_GRAB_DIR to write the window's pictures");
    TempFolder folder;
    store::DataFiles files;
    QStringList errors;
    QVERIFY(store::DataFileSetup::prepare(folder.path(), &files, &errors));
    shell::FrmGen frm(files);
    frm.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frm));
    frm.timer1Timer();
    auto save = [&](const QString &name) {
        const QImage image = frm.grab().toImage();
        image.save(out + QStringLiteral("/frmgen-%1.png").arg(name));
        image.copy(0, 0, 130, 210)
            .scaled(390, 630)
            .save(out + QStringLiteral("/zoom-menu-%1.png").arg(name));
        image.copy(320, 150, 140, 200)
            .scaled(420, 600)
            .save(out + QStringLiteral("/zoom-mid-%1.png").arg(name));
    };
    save(QStringLiteral("main"));
    frm.labSelMouseMove(3);
    save(QStringLiteral("hover3"));
    frm.labSelClick(1);
    save(QStringLiteral("cards"));
    frm.labSelClick(2);
    frm.labSelMouseMove(0);
    save(QStringLiteral("settings-hover0"));
}

QTEST_MAIN(TstFrmGen)
#include "tst_frmgen.moc"
