#include "TempFolder.h"
#include "login/LoginAttempts.h"
#include "login/Password.h"
#include "schedule/ui/MainPanel.h"
#include "shell/ui/FrmGen.h"
#include "shell/ui/FrmLogin.h"
#include "store/DataFiles.h"
#include "store/Schema.h"
#include "store/TableBinding.h"
#include "widgets/Fonts.h"
#include "widgets/Gradient.h"
#include "widgets/MessageBox.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <memory>

using mirelto::shell::FrmLogin;
namespace login = mirelto::login;
namespace store = mirelto::store;
namespace widgets = mirelto::widgets;

namespace {

// Stands in for the main window so the hand-over can be watched.
class StubMain : public QWidget {
public:
    int shows = 0;

protected:
    void showEvent(QShowEvent *event) override {
        ++shows;
        QWidget::showEvent(event);
    }
};

// A data folder made by the first run, a login window over it, and what the
// window hands over to.
struct Desk {
    TempFolder folder;
    store::DataFiles files;
    std::unique_ptr<FrmLogin> login;
    int made = 0;
    int ends = 0;
    StubMain *main = nullptr;

    bool prepare(bool stubMain = true) {
        QStringList errors;
        if (!store::DataFileSetup::prepare(folder.path(), &files, &errors))
            return false;
        login = std::make_unique<FrmLogin>(files);
        if (stubMain) {
            login->setMainWindowFactory([this] {
                ++made;
                main = new StubMain;
                return main;
            });
        }
        login->setToday([] { return QDate(2005, 3, 18); });
        login->setEndProgram([this] { ++ends; });
        return true;
    }

    bool show() {
        login->show();
        login->activateWindow();
        return QTest::qWaitForWindowActive(login.get());
    }

    void addReminder(const QString &event, const QString &year, const QString &month,
                     const QString &day, const QString &ahead) {
        store::TableBinding binding(*files.adjust, store::schema::ReminderTable);
        binding.addNew();
        binding.setValue(0, event);
        binding.setValue(1, year);
        binding.setValue(2, month);
        binding.setValue(3, day);
        binding.setValue(4, ahead);
        QVERIFY2(binding.update(), qPrintable(binding.errorText()));
    }

    void setPassword(const QString &password) {
        QString error;
        QVERIFY2(login::Password::change(*files.start, password, &error), qPrintable(error));
    }

    void type(const QString &text) {
        login->txtPassword()->setFocus();
        QTest::keyClicks(login->txtPassword(), text);
    }
    void pressEnter() { QTest::keyClick(login->txtPassword(), Qt::Key_Return); }
};

} // namespace

class TestFrmLogin : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        widgets::installFontSubstitutes();
        widgets::MessageBox::setHeadless(true);
    }

    void layoutAtCreation() {
        Desk desk;
        QVERIFY(desk.prepare());
        QVERIFY(desk.show());
        FrmLogin &w = *desk.login;

        QCOMPARE(w.objectName(), QStringLiteral("frmLogin"));
        QCOMPARE(w.windowTitle(), QStringLiteral("登录"));
        QCOMPARE(w.size(), QSize(332, 201));
        QCOMPARE(w.minimumSize(), w.maximumSize());
        QVERIFY(!(w.windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(w.windowFlags() & Qt::WindowCloseButtonHint);

        struct Placed {
            QWidget *widget;
            const char *name;
            QPoint at;
            QSize size; // empty: sized to its text
            bool visible;
        };
        const Placed placed[] = {
            {w.Image1(), "Image1", {0, 0}, {198, 203}, true},
            {w.Label1(0), "Label1(0)", {63, 8}, {}, true},
            {w.Label1(1), "Label1(1)", {60, 4}, {}, true},
            {w.LabaPass(), "LabaPass", {168, 120}, {}, true},
            {w.txtPassword(), "txtPassword", {168, 136}, {155, 23}, true},
            {w.cmdOK(), "cmdOK", {168, 168}, {76, 26}, true},
            {w.cmdCancel(), "cmdCancel", {248, 168}, {76, 26}, true},
            {w.CmdInGen(), "CmdInGen", {248, 168}, {76, 26}, false},
            {w.LabTell(), "LabTell", {8, 88}, {}, false},
        };
        for (const Placed &p : placed) {
            QCOMPARE(p.widget->objectName(), QString::fromLatin1(p.name));
            QCOMPARE(w.findChild<QWidget *>(QString::fromLatin1(p.name)), p.widget);
            QCOMPARE(p.widget->pos(), p.at);
            if (!p.size.isEmpty())
                QCOMPARE(p.widget->size(), p.size);
            QCOMPARE(p.widget->isVisible(), p.visible);
        }
        QCOMPARE(w.Timer1()->objectName(), QStringLiteral("Timer1"));

        for (int i : {0, 1}) {
            QLabel *title = w.Label1(i);
            QCOMPARE(title->text(), QStringLiteral("Mirelto"));
            QCOMPARE(title->size(), title->sizeHint());
            QVERIFY(title->font().bold());
            QCOMPARE(title->font().pixelSize(), 32);
        }
        QCOMPARE(w.Label1(1)->palette().color(QPalette::WindowText), QColor(255, 128, 0));
        QCOMPARE(w.Label1(0)->palette().color(QPalette::WindowText), QColor(64, 64, 64));
        // The orange title lies in front of its shadow.
        QVERIFY(w.children().indexOf(w.Label1(1)) > w.children().indexOf(w.Label1(0)));

        QCOMPARE(w.LabaPass()->text(), QStringLiteral("请输入密码："));
        QCOMPARE(w.txtPassword()->palette().color(QPalette::Base), QColor(192, 247, 175));
        QCOMPARE(w.txtPassword()->font().pixelSize(), 16);
        QCOMPARE(w.cmdOK()->text(), QStringLiteral("确定"));
        QCOMPARE(w.cmdCancel()->text(), QStringLiteral("取消"));
        QCOMPARE(w.CmdInGen()->text(), QStringLiteral("确定"));
        QVERIFY(w.cmdOK()->isDefault());
        for (QPushButton *b : {w.cmdOK(), w.cmdCancel(), w.CmdInGen()})
            QCOMPARE(b->palette().color(QPalette::Button), QColor(192, 192, 255));
        // A flat face of that colour, top to bottom, not the style's gradient.
        for (QPushButton *b : {w.cmdOK(), w.cmdCancel()}) {
            const QImage face = b->grab().toImage();
            QCOMPARE(face.pixelColor(4, 3), QColor(192, 192, 255));
            QCOMPARE(face.pixelColor(4, face.height() - 4), QColor(192, 192, 255));
        }
        QCOMPARE(w.LabTell()->text(), QString());
        QCOMPARE(w.LabTell()->palette().color(QPalette::WindowText), QColor(0, 0, 255));
        QVERIFY(w.LabTell()->font().bold());
        QVERIFY(!w.Timer1()->isActive());
        QCOMPARE(w.Timer1()->interval(), 500);
        QVERIFY(w.txtPassword()->hasFocus());

        // Typed characters show as "*".
        desk.type(QStringLiteral("abc"));
        QCOMPARE(w.txtPassword()->text(), QStringLiteral("abc"));
        QCOMPARE(w.txtPassword()->displayText(), QStringLiteral("***"));

        // The gradient fills the window from RGB(60, 60, 255) to RGB(192, 192, 255).
        const QImage shot = w.grab().toImage();
        QCOMPARE(shot.pixelColor(320, 0), widgets::gradientColourAt(1, 201));
        QCOMPARE(shot.pixelColor(320, 200), QColor(192, 192, 255));
    }

    void fiveWrongAttemptsThenLockOut() {
        Desk desk;
        QVERIFY(desk.prepare());
        desk.setPassword(QStringLiteral("Clinic42"));
        QVERIFY(desk.show());
        FrmLogin &w = *desk.login;

        const QStringList tries = {QStringLiteral("a1"), QStringLiteral("bb2"),
                                   QStringLiteral("ccc3"), QStringLiteral("d4"),
                                   QStringLiteral("eeeee5")};
        const QStringList messages = {
            QStringLiteral("无效的密码，请重新输入："), QStringLiteral("又错了，再试一次："),
            QStringLiteral("还错了，你这个笨蛋。"), QStringLiteral("求求你别试了，我受不了！"),
            QStringLiteral("不能再试，您必须退出！")};
        for (int i = 0; i < 5; ++i) {
            // The previous entry is selected, so typing replaces it.
            desk.type(tries[i]);
            QCOMPARE(w.txtPassword()->text(), tries[i]);
            if (i % 2 == 0)
                desk.pressEnter();
            else
                QTest::mouseClick(w.cmdOK(), Qt::LeftButton);
            QCOMPARE(w.LabaPass()->text(), messages[i]);
            QCOMPARE(w.LabaPass()->size(), w.LabaPass()->sizeHint());
            QCOMPARE(w.cmdOK()->isEnabled(), i < 4);
            QVERIFY(w.txtPassword()->hasFocus());
            QCOMPARE(w.txtPassword()->text(), tries[i]);
            QCOMPARE(w.txtPassword()->selectedText(), tries[i]);
            QCOMPARE(w.txtPassword()->selectionStart(), 0);
        }
        // Locked: even the right password with Enter does nothing.
        desk.type(QStringLiteral("Clinic42"));
        desk.pressEnter();
        QCOMPARE(w.LabaPass()->text(), messages[4]);
        QCOMPARE(desk.made, 0);
        QVERIFY(w.isVisible());
        QCOMPARE(desk.ends, 0);

        // Esc still ends the program.
        QTest::keyClick(w.txtPassword(), Qt::Key_Escape);
        QCOMPARE(desk.ends, 1);
        QVERIFY(!w.isVisible());
        QCOMPARE(desk.made, 0);
    }

    void exactComparison_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("right");
        QTest::newRow("same") << QStringLiteral("Clinic42") << true;
        QTest::newRow("case of a letter") << QStringLiteral("clinic42") << false;
        QTest::newRow("trailing blank") << QStringLiteral("Clinic42 ") << false;
        QTest::newRow("leading blank") << QStringLiteral(" Clinic42") << false;
        QTest::newRow("empty") << QString() << false;
    }
    void exactComparison() {
        QFETCH(QString, typed);
        QFETCH(bool, right);
        Desk desk;
        QVERIFY(desk.prepare());
        desk.setPassword(QStringLiteral("Clinic42"));
        QVERIFY(desk.show());
        desk.type(typed);
        desk.pressEnter();
        QCOMPARE(desk.made, right ? 1 : 0);
        QCOMPARE(desk.login->isVisible(), !right);
        // An accepted password does not stay in the box.
        QCOMPARE(desk.login->txtPassword()->text(), right ? QString() : typed);
        QCOMPARE(desk.login->LabaPass()->text(), right
                                                     ? QStringLiteral("请输入密码：")
                                                     : QStringLiteral("无效的密码，请重新输入："));
    }

    void emptyStoredPasswordLetsTheEmptyBoxIn() {
        Desk desk;
        QVERIFY(desk.prepare());
        QVERIFY(desk.show());
        desk.pressEnter();
        QCOMPARE(desk.made, 1);
        QVERIFY(desk.main && desk.main->isVisible());
        QCOMPARE(desk.main->shows, 1);
        QVERIFY(!desk.login->isVisible());
        QVERIFY(!desk.login->inReminderMode());
        QCOMPARE(desk.ends, 0);
        QCOMPARE(desk.login->mainWindow(), desk.main);
    }

    void handOver_data() {
        QTest::addColumn<bool>("reminders");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("ends");
        QTest::addColumn<int>("made");
        QTest::addColumn<bool>("loginVisible");
        QTest::newRow("password stage: cancel") << false << "cancel" << 1 << 0 << false;
        QTest::newRow("password stage: Esc") << false << "esc" << 1 << 0 << false;
        QTest::newRow("password stage: close box") << false << "close" << 1 << 0 << false;
        QTest::newRow("right, nothing due") << false << "enter" << 0 << 1 << false;
        QTest::newRow("right, reminders due") << true << "" << 0 << 0 << true;
        QTest::newRow("reminders: CmdInGen") << true << "CmdInGen" << 0 << 1 << false;
        QTest::newRow("reminders: Enter on CmdInGen") << true << "enter,enter" << 0 << 1 << false;
        QTest::newRow("reminders: close box") << true << "close" << 0 << 1 << false;
        QTest::newRow("reminders: Esc does nothing") << true << "esc" << 0 << 0 << true;
    }
    void handOver() {
        QFETCH(bool, reminders);
        QFETCH(QString, action);
        QFETCH(int, ends);
        QFETCH(int, made);
        QFETCH(bool, loginVisible);

        Desk desk;
        QVERIFY(desk.prepare());
        if (reminders) {
            desk.addReminder(QStringLiteral("开会"), QStringLiteral("每年"), QStringLiteral("3月"),
                             QStringLiteral("21日"), QStringLiteral("5"));
        }
        QVERIFY(desk.show());
        FrmLogin &w = *desk.login;
        if (reminders) {
            desk.pressEnter();
            QVERIFY(w.inReminderMode());
        }
        for (const QString &step : action.split(QLatin1Char(','))) {
            if (step == QLatin1String("cancel"))
                QTest::mouseClick(w.cmdCancel(), Qt::LeftButton);
            else if (step == QLatin1String("esc"))
                QTest::keyClick(&w, Qt::Key_Escape);
            else if (step == QLatin1String("close"))
                w.close();
            else if (step == QLatin1String("enter"))
                QTest::keyClick(w.focusWidget() ? w.focusWidget() : &w, Qt::Key_Return);
            else if (step == QLatin1String("CmdInGen"))
                QTest::mouseClick(w.CmdInGen(), Qt::LeftButton);
        }
        QCOMPARE(desk.ends, ends);
        QCOMPARE(desk.made, made);
        QCOMPARE(w.isVisible(), loginVisible);
        if (made) {
            QVERIFY(desk.main->isVisible());
            QCOMPARE(desk.main->shows, 1);
        }
    }

    // The real program: CmdInGen opens the real main window, whose start-up
    // fill runs once although it is asked to show twice.
    void reminderModeOpensTheRealMainWindowOnce() {
        Desk desk;
        QVERIFY(desk.prepare(false));
        desk.addReminder(QStringLiteral("开会"), QStringLiteral("每年"), QStringLiteral("3月"),
                         QStringLiteral("21日"), QStringLiteral("5"));
        QVERIFY(desk.show());
        desk.pressEnter();
        QVERIFY(desk.login->inReminderMode());
        QTest::mouseClick(desk.login->CmdInGen(), Qt::LeftButton);
        auto *gen = qobject_cast<mirelto::shell::FrmGen *>(desk.login->mainWindow());
        QVERIFY(gen);
        QVERIFY(QTest::qWaitForWindowExposed(gen));
        QVERIFY(gen->startupFillDone());
        QCOMPARE(gen->mainPanel()->CmbName()->count(),
                 store::DataFileSetup::defaultVaccineNames().size());
        QVERIFY(!desk.login->isVisible());
        QCOMPARE(desk.ends, 0);
    }

    void reminderDisplay_data() {
        QTest::addColumn<QString>("event");
        QTest::addColumn<bool>("widens");
        QTest::newRow("short") << QStringLiteral("开会") << false;
        QTest::newRow("long") << QStringLiteral(
                                     "全体医护人员到三楼会议室参加年度预防接种工作总结会")
                              << true;
    }
    void reminderDisplay() {
        QFETCH(QString, event);
        QFETCH(bool, widens);
        Desk desk;
        QVERIFY(desk.prepare());
        desk.addReminder(event, QStringLiteral("每年"), QStringLiteral("3月"),
                         QStringLiteral("21日"), QStringLiteral("5"));
        desk.addReminder(QStringLiteral("盘点"), QStringLiteral("每年"), QStringLiteral("每月"),
                         QStringLiteral("每日"), QStringLiteral("0"));
        QVERIFY(desk.show());
        FrmLogin &w = *desk.login;
        desk.pressEnter();

        const QString text =
            QStringLiteral("距2005年3月21日%1还剩3天。\r\n距2005年3月18日盘点还剩0天。\r\n")
                .arg(event);
        QCOMPARE(w.reminderText(), text);
        QVERIFY(w.inReminderMode());
        QCOMPARE(w.windowTitle(), QStringLiteral("事件提醒"));
        for (int i : {0, 1}) {
            QCOMPARE(w.Label1(i)->text(), QStringLiteral("事件提醒"));
            QCOMPARE(w.Label1(i)->size(), w.Label1(i)->sizeHint());
        }
        for (QWidget *hidden :
             {static_cast<QWidget *>(w.cmdCancel()), static_cast<QWidget *>(w.cmdOK()),
              static_cast<QWidget *>(w.LabaPass()), static_cast<QWidget *>(w.txtPassword())})
            QVERIFY2(!hidden->isVisible(), qPrintable(hidden->objectName()));
        QVERIFY(w.CmdInGen()->isVisible());
        QVERIFY(w.LabTell()->isVisible());
        QVERIFY(w.Timer1()->isActive());
        QCOMPARE(w.LabTell()->text().split(QLatin1Char('\n')).mid(0, 2),
                 QStringList({QStringLiteral("距2005年3月21日%1还剩3天。").arg(event),
                              QStringLiteral("距2005年3月18日盘点还剩0天。")}));
        QCOMPARE(w.LabTell()->size(), w.LabTell()->sizeHint());
        QCOMPARE(w.LabTell()->pos(), QPoint(8, 88));

        const int labelWidth = w.LabTell()->width();
        QCOMPARE(labelWidth + 2 > 332, widens);
        QCOMPARE(w.width(), widens ? labelWidth + 2 : 332);
        QCOMPARE(w.height(), 201);
        QCOMPARE(w.CmdInGen()->pos(), QPoint(248, 168));
        // The widened part is painted with the gradient too.
        const QImage shot = w.grab().toImage();
        QCOMPARE(shot.pixelColor(w.width() - 1, 200), QColor(192, 192, 255));

        // The label climbs one pixel a tick and comes back in below the bottom.
        w.Timer1()->stop();
        w.Timer1Timer();
        QCOMPARE(w.LabTell()->y(), 87);
        w.Timer1Timer();
        QCOMPARE(w.LabTell()->y(), 86);
        const int height = w.LabTell()->height();
        w.LabTell()->move(8, -height + 1);
        w.Timer1Timer();
        QCOMPARE(w.LabTell()->y(), 201);
        w.Timer1Timer();
        QCOMPARE(w.LabTell()->y(), 200);
        QCOMPARE(w.LabTell()->x(), 8);
    }

    void clickOnFreeAreaOrPictureTogglesTheScroll() {
        Desk desk;
        QVERIFY(desk.prepare());
        QVERIFY(desk.show());
        FrmLogin &w = *desk.login;
        QVERIFY(!w.Timer1()->isActive());
        QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(300, 60)); // free area
        QVERIFY(w.Timer1()->isActive());
        QTest::mouseClick(w.Image1(), Qt::LeftButton, {}, QPoint(10, 190));
        QVERIFY(!w.Timer1()->isActive());
        QTest::mouseClick(w.Image1(), Qt::LeftButton, {}, QPoint(10, 190));
        QVERIFY(w.Timer1()->isActive());
        // The prompt label is not free area.
        QTest::mouseClick(w.LabaPass(), Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(w.Timer1()->isActive());

        // In the password stage the hidden, empty label already moves.
        const int y = w.LabTell()->y();
        QTRY_VERIFY_WITH_TIMEOUT(w.LabTell()->y() < y, 2000);
        QVERIFY(!w.LabTell()->isVisible());
    }

    // A stored hash asking for gigabytes and many passes is not verified: the
    // login says at once that it is damaged, and no wrong try is counted.
    void aDamagedStoredPasswordIsSaidAtOnce() {
        Desk desk;
        QVERIFY(desk.prepare());
        QVERIFY(desk.files.start->exec(
            QStringLiteral("UPDATE \"password\" SET \"password\" = ?"),
            {QStringLiteral("$argon2id$v=19$m=4194304,t=50,p=1$c29tZXNhbHRzb21lc2FsdA$"
                            "aGFzaGhhc2hoYXNoaGFzaA")}));
        QVERIFY(desk.show());
        widgets::MessageBox::clear();
        desk.type(QStringLiteral("x"));
        desk.pressEnter();
        QCOMPARE(desk.made, 0);
        QCOMPARE(widgets::MessageBox::shown().size(), 1);
        QVERIFY(widgets::MessageBox::shown().at(0).text.startsWith(
            QStringLiteral("数据文件“Start.sjk”中保存的密码已损坏")));
        QCOMPARE(desk.login->LabaPass()->text(), QStringLiteral("请输入密码："));
    }
};

QTEST_MAIN(TestFrmLogin)
#include "tst_frmlogin.moc"
