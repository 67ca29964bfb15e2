// A vaccine table damaged in Start.sjk (a row without a name) gives no
// preview on the main panel, only a message naming the file and the table.
#include "TempFolder.h"
#include "schedule/ui/MainPanel.h"
#include "shell/ui/FrmGen.h"
#include "store/DataFiles.h"
#include "widgets/Fonts.h"
#include "widgets/MessageBox.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

using namespace mirelto;
using widgets::MessageBox;

class TstDamagedVaccineTable : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        widgets::installFontSubstitutes();
        MessageBox::setHeadless(true);
    }

    void aRowWithoutANameGivesNoPreview() {
        TempFolder folder;
        store::DataFiles files;
        QStringList errors;
        QVERIFY(store::DataFileSetup::prepare(folder.path(), &files, &errors));
        QVERIFY(files.start->exec(
            QStringLiteral("UPDATE \"疫苗名称表\" SET \"疫苗名称\" = '' WHERE rowid = 2")));
        shell::FrmGen frm(files);
        frm.Timer1()->stop();
        frm.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frm));
        MessageBox::clear();

        schedule::MainPanel *panel = frm.mainPanel();
        panel->Txtborn()->setFocus();
        // A child born a month before today's card date.
        QTest::keyClicks(panel->Txtborn(),
                         QDate::currentDate().addMonths(-1).toString(QStringLiteral("yyyy-M-d")));
        QVERIFY(panel->CmdPrview()->isEnabled());
        QTest::mouseClick(panel->CmdPrview(), Qt::LeftButton);

        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(MessageBox::shown().at(0).text,
                 QStringLiteral(
                     "数据文件“Start.sjk”中的数据表“疫苗名称表”已损坏：第2行没有疫苗名称。\r\n"
                     "请用初始设置程序检查疫苗名称表，或从备份中恢复“Start.sjk”。"));
        QVERIFY(panel->TxtPrview()->toPlainText().isEmpty());
        QVERIFY(!panel->CmdPrint()->isEnabled());
    }
};

QTEST_MAIN(TstDamagedVaccineTable)
#include "tst_damagedvaccinetable.moc"
