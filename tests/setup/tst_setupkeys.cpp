// The setup program by keys alone: the password and Enter, a vaccine chosen
// in the table with the arrows, its interval changed, 变更 and 确定 pressed,
// and the card file rebuilt. Tab walks the window in reading order.
#include "SetupWindows.h"
#include "WindowTests.h"
#include "setup/ui/FrmStart.h"
#include "setup/ui/frmLogin1.h"
#include "store/TableBinding.h"
#include "widgets/Fonts.h"
#include "widgets/MessageBox.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QTableView>
#include <QtTest>

using namespace setuptest;
using mirelto::setup::FrmStart;
using mirelto::widgets::MessageBox;

using windowtests::focusName;
using windowtests::press;

class TestSetupKeys : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { windowtests::startWindowTests(QStringLiteral("Start")); }

    void init() {
        m_data = freshData();
        QVERIFY(m_data->ok());
        m_data->setVaccines({row("A"), row("B", "A", "二个月"), row("C", "A", "三岁")});
    }

    void cleanup() { m_data.reset(); }

    void tabWalksTheWindowInReadingOrder() {
        FrmStart window(m_data->start(), m_data->folder(), {});
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QCOMPARE(focusName(), QStringLiteral("TetName"));
        QStringList met;
        for (int step = 0; step < 20; ++step) {
            press(Qt::Key_Tab);
            met << focusName();
            if (met.constLast() == QLatin1String("TetName"))
                break;
        }
        QCOMPARE(met, (QStringList{"CmbGether", "CmbDate", "CmbSum", "DBGrid1", "THead", "TEnd",
                                   "CodAdd", "CodRen", "CodDel", "CodBatch", "CodExit",
                                   "TetName"}));
    }

    void changeAVaccineAndRebuild() {
        mirelto::setup::frmLogin1 login(m_data->start(), m_data->folder());
        QPointer<FrmStart> window;
        connect(&login, &mirelto::setup::frmLogin1::setupWindowOpened, this,
                [&window](FrmStart *opened) { window = opened; });
        login.show();
        login.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&login));
        // The first password is empty: Enter.
        press(Qt::Key_Return);
        QTRY_VERIFY(window);
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        bool ended = false;
        connect(window, &FrmStart::ended, this, [&ended] { ended = true; });

        // Into the table, down to B; its entries fill the boxes.
        for (int step = 0; step < 10 && focusName() != QLatin1String("DBGrid1"); ++step)
            press(Qt::Key_Tab);
        QCOMPARE(focusName(), QStringLiteral("DBGrid1"));
        press(Qt::Key_Down);
        auto *name = window->findChild<QLineEdit *>(QStringLiteral("TetName"));
        QTRY_COMPARE(name->text(), QStringLiteral("B"));
        // Back to the interval, one step on: 二个月 becomes the next word.
        press(Qt::Key_Tab, Qt::ShiftModifier);
        press(Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(focusName(), QStringLiteral("CmbDate"));
        auto *interval = window->findChild<QComboBox *>(QStringLiteral("CmbDate"));
        const QString next = interval->itemText(interval->currentIndex() + 1);
        press(Qt::Key_Down);
        QCOMPARE(interval->currentText(), next);
        // On to 变更: Space presses it, Yes to the question.
        for (int step = 0; step < 10 && focusName() != QLatin1String("CodRen"); ++step)
            press(Qt::Key_Tab);
        QCOMPARE(focusName(), QStringLiteral("CodRen"));
        press(Qt::Key_Space);
        QCOMPARE(m_data->vaccines().at(1).interval, next);

        // 确定 leaves: Yes to the rebuild, No to carrying the cards over.
        for (int step = 0; step < 5 && focusName() != QLatin1String("CodExit"); ++step)
            press(Qt::Key_Tab);
        QCOMPARE(focusName(), QStringLiteral("CodExit"));
        MessageBox::clear();
        MessageBox::setNextAnswer(true);
        MessageBox::setNextAnswer(false);
        press(Qt::Key_Space);
        QTRY_VERIFY(ended);
        QVERIFY(!MessageBox::shown().isEmpty());
        QCOMPARE(MessageBox::shown().constLast().text, FrmStart::rebuildDoneMessage());
        QVERIFY2(!m_data->otherFiles().filter(QStringLiteral(".old")).isEmpty(),
                 qPrintable(m_data->otherFiles().join(QLatin1Char(' '))));
        delete window.data(); // unless it closed itself
    }

private:
    std::unique_ptr<SetupData> m_data;
};

QTEST_MAIN(TestSetupKeys)
#include "tst_setupkeys.moc"
