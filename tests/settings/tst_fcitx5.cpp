// The input-method order and switching against a real Fcitx5, started by the
// test in a desktop of its own (X server, session bus, a profile with a US
// keyboard and Pinyin). The program reaches Fcitx5 as on a clinic's desktop:
// over D-Bus, with Qt's Fcitx5 input-context plugin in the window.
#include "MainWindow.h"
#include "TempFolder.h"
#include "TestDesktop.h"

#include "schedule/ui/MainPanel.h"
#include "settings/InputMethodFrameworks.h"
#include "settings/ui/InputMethodChooser.h"
#include "settings/ui/ReminderEditor.h"
#include "settings/ui/SettingsPanel.h"
#include "shell/ui/FrmGen.h"
#include "store/DataFiles.h"
#include "widgets/Fonts.h"
#include "widgets/MessageBox.h"

#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include <cstdio>
#include <memory>

using namespace mirelto;

namespace {
const char *const InsideSession = "MIRELTO_FCITX5_SESSION";
const char *const SkipReason = "MIRELTO_FCITX5_SKIP";

void clickLine(QListWidget *list, int row) {
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(row)).center());
}

QStringList lines(QListWidget *list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

QStringList order(settings::InputMethodFramework &framework) {
    QStringList names;
    for (const auto &method : framework.installed())
        names << method.name;
    return names;
}
// Tab (or Shift+Tab) from the focused widget; one that keeps the key for
// itself (the sections of a date box, the calendar converter) is left the
// way the focus chain of the window goes on from it.
void tabOn(bool back, QWidget *window) {
    QWidget *from = QApplication::focusWidget();
    if (!from)
        return;
    QTest::keyClick(from, Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
    if (QApplication::focusWidget() != from)
        return;
    QWidget *next = from;
    do {
        next = back ? next->previousInFocusChain() : next->nextInFocusChain();
    } while (next != from &&
             (next->window() != window || from->isAncestorOf(next) ||
              !next->isVisible() || !next->isEnabled() || !(next->focusPolicy() & Qt::TabFocus)));
    if (!window->isActiveWindow()) { // the converter is a window of its own
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window))
            qWarning("window not active");
    }
    next->setFocus(back ? Qt::BacktabFocusReason : Qt::TabFocusReason);
}

} // namespace

class TstFcitx5 : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void listsAndAppliesTheOrder();
    void nameBoxesSwitchToPinyinAndBack();
    void boxFocusedWhenTheWindowFirstShows();
    void staysInStepOnEveryPath();

private:
    std::unique_ptr<shell::FrmGen> openWindow();
    settings::InputMethodFramework &framework() { return settings::programInputMethods(); }

    std::unique_ptr<TempFolder> m_folder;
    store::DataFiles m_files;
};

void TstFcitx5::initTestCase() {
    const QString skip = qEnvironmentVariable(SkipReason);
    if (!skip.isEmpty())
        QSKIP(qPrintable(QStringLiteral("Fcitx5 could not start here: ") + skip));
    widgets::installFontSubstitutes();
    widgets::MessageBox::setHeadless(true);
    settings::replaceProgramInputMethods(settings::detectInputMethodFramework());
    QCOMPARE(framework().kind(), QStringLiteral("fcitx5"));
}

void TstFcitx5::init() {
    m_folder = std::make_unique<TempFolder>();
    QStringList errors;
    QVERIFY(store::DataFileSetup::prepare(m_folder->path(), &m_files, &errors));
    // Every case starts from the profile's order.
    QTRY_VERIFY_WITH_TIMEOUT(
        framework().applyOrder({QStringLiteral("keyboard-us"), QStringLiteral("pinyin")}), 10000);
}

void TstFcitx5::cleanup() {
    m_files = store::DataFiles{};
    m_folder.reset();
}

std::unique_ptr<shell::FrmGen> TstFcitx5::openWindow() {
    return windowtests::openMainWindow(m_files);
}

void TstFcitx5::listsAndAppliesTheOrder() {
    auto frm = openWindow();
    frm->labSelClick(2);
    settings::InputMethodChooser *im = frm->settingsPanel()->inputMethods();
    QCOMPARE(lines(im->LstSrH()),
             (QStringList{QStringLiteral("keyboard-us"), QStringLiteral("pinyin")}));
    QCOMPARE(im->LstSrf()->item(0)->text(), QStringLiteral("English (American)"));
    const QString pinyinText = im->LstSrf()->item(1)->text();
    QVERIFY(!pinyinText.isEmpty());
    QVERIFY(pinyinText != QStringLiteral("English (American)"));

    clickLine(im->LstSrf(), 1);
    QTest::mouseClick(im->CmdUp1(), Qt::LeftButton);
    QTest::mouseClick(im->CmdChSrf(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(
        order(framework()), (QStringList{QStringLiteral("pinyin"), QStringLiteral("keyboard-us")}),
        10000);

    QTest::mouseClick(im->CmdDn1(), Qt::LeftButton);
    QCOMPARE(lines(im->LstSrf()).last(), pinyinText);
    QTest::mouseClick(im->CmdChSrf(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(
        order(framework()), (QStringList{QStringLiteral("keyboard-us"), QStringLiteral("pinyin")}),
        10000);
    QVERIFY(widgets::MessageBox::shown().isEmpty());
}

void TstFcitx5::nameBoxesSwitchToPinyinAndBack() {
    auto frm = openWindow();
    schedule::MainPanel *panel = frm->mainPanel();
    // The card number is a text box too but never switches: on it the
    // framework shows the window's true input method.
    panel->TxtSR(0)->setFocus();
    QTRY_COMPARE_WITH_TIMEOUT(framework().current(), QStringLiteral("keyboard-us"), 3000);
    for (int box : {1, 2, 3}) {
        panel->TxtSR(box)->setFocus();
        QTRY_COMPARE_WITH_TIMEOUT(framework().current(), QStringLiteral("pinyin"), 3000);
        panel->TxtSR(0)->setFocus();
        QTRY_COMPARE_WITH_TIMEOUT(framework().current(), QStringLiteral("keyboard-us"), 3000);
    }
    // From name to name Pinyin stays.
    panel->TxtSR(1)->setFocus();
    QTRY_COMPARE_WITH_TIMEOUT(framework().current(), QStringLiteral("pinyin"), 3000);
    panel->TxtSR(2)->setFocus();
    QTest::qWait(300);
    QCOMPARE(framework().current(), QStringLiteral("pinyin"));

    // The reminder text on the settings panel switches the same way.
    frm->labSelClick(2);
    settings::ReminderEditor *ed = frm->settingsPanel()->reminders();
    ed->Txtell()->setFocus();
    QTRY_COMPARE_WITH_TIMEOUT(framework().current(), QStringLiteral("pinyin"), 3000);
    frm->labSelClick(0);
    panel->Txtborn()->setFocus();
    QTRY_COMPARE_WITH_TIMEOUT(framework().current(), QStringLiteral("keyboard-us"), 3000);
}

void TstFcitx5::boxFocusedWhenTheWindowFirstShows() {
    // Fcitx5 learns of a new window a moment after it is shown; a switch made
    // before then must not be lost.
    auto frm = std::make_unique<shell::FrmGen>(m_files);
    frm->Timer1()->stop();
    frm->show(); // which puts the focus on the birth date
    frm->mainPanel()->TxtSR(1)->setFocus();
    frm->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(frm.get()));
    QTRY_COMPARE_WITH_TIMEOUT(framework().current(), QStringLiteral("pinyin"), 3000);
    frm->mainPanel()->TxtSR(0)->setFocus();
    QTRY_COMPARE_WITH_TIMEOUT(framework().current(), QStringLiteral("keyboard-us"), 3000);
}

// Tab forward and back through the whole main panel twice, then clicks, the
// 性别 list (where Fcitx5 turns the window's input off) among them: at every
// stop the name boxes have Pinyin and the other text boxes the keyboard, and
// it stays so.
void TstFcitx5::staysInStepOnEveryPath() {
    auto frm = openWindow();
    schedule::MainPanel *panel = frm->mainPanel();
    QWidget *sex = panel->findChild<QWidget *>(QStringLiteral("CmbSex"));
    QVERIFY(sex);
    const QList<QWidget *> names = {panel->TxtSR(1), panel->TxtSR(2), panel->TxtSR(3)};
    int nameStops = 0;
    bool passedTheSexList = false;
    auto check = [&](const QString &how) {
        QWidget *focused = QApplication::focusWidget();
        if (!focused)
            return; // between windows
        if (focused == sex)
            passedTheSexList = true;
        if (!focused->testAttribute(Qt::WA_InputMethodEnabled))
            return; // Fcitx5 reads the plain keyboard there, whatever the window has
        const bool name = names.contains(focused);
        nameStops += name ? 1 : 0;
        const QString expected = name ? QStringLiteral("pinyin") : QStringLiteral("keyboard-us");
        const QString where = how + QStringLiteral(" to ") + focused->objectName() +
                              QLatin1Char(' ') + QString::fromLatin1(focused->metaObject()->className());
        QTRY_VERIFY2_WITH_TIMEOUT(framework().current() == expected, qPrintable(where), 3000);
        QTest::qWait(150); // and nothing moves it afterwards
        QVERIFY2(framework().current() == expected,
                 qPrintable(where + QStringLiteral(": ") + framework().current()));
    };
    panel->TxtSR(0)->setFocus();
    check(QStringLiteral("start"));
    for (int round = 0; round < 2; ++round) {
        for (const bool back : {false, true}) {
            // Each way round the window's whole chain (the menu, the panel,
            // the calendar converter's links) back to where it started.
            if (!frm->isActiveWindow()) {
                frm->activateWindow();
                QVERIFY(QTest::qWaitForWindowActive(frm.get()));
            }
            QWidget *first = back ? panel->findChild<QWidget *>(QStringLiteral("CmbSex"))
                                  : static_cast<QWidget *>(panel->TxtSR(0));
            QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(5, 5));
            if (QApplication::activePopupWidget())
                QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
            for (int step = 0; step < 200; ++step) {
                tabOn(back, frm.get());
                check(back ? QStringLiteral("Shift+Tab") : QStringLiteral("Tab"));
                if (QTest::currentTestFailed() || QApplication::focusWidget() == first)
                    break;
            }
            if (QTest::currentTestFailed())
                return;
            // Round the whole chain, the converter's pop-up included, with
            // no stop that keeps the focus.
            QVERIFY2(QApplication::focusWidget() == first,
                     qPrintable(QApplication::focusWidget()
                                    ? QApplication::focusWidget()->objectName()
                                    : QStringLiteral("no focus")));
        }
    }
    QVERIFY(passedTheSexList);
    QVERIFY(nameStops >= 1);
    for (QWidget *target : {static_cast<QWidget *>(panel->TxtSR(1)), sex,
                            static_cast<QWidget *>(panel->TxtSR(2)), sex,
                            static_cast<QWidget *>(panel->Txtborn()),
                            static_cast<QWidget *>(panel->TxtSR(3)),
                            static_cast<QWidget *>(panel->TxtSR(0)), sex,
                            static_cast<QWidget *>(panel->TxtSR(1)),
                            static_cast<QWidget *>(panel->Txtborn())}) {
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(5, 5));
        if (QApplication::activePopupWidget()) // the list opened: close it
            QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
        check(QStringLiteral("click"));
        if (QTest::currentTestFailed())
            return;
    }
    // Into another window from a name box, and back.
    QTest::mouseClick(panel->TxtSR(2), Qt::LeftButton, {}, QPoint(5, 5));
    check(QStringLiteral("click"));
    {
        QDialog other;
        auto *box = new QLineEdit(&other);
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        box->setFocus();
        check(QStringLiteral("another window"));
    }
    frm->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(frm.get()));
    check(QStringLiteral("back"));
    QCOMPARE(QApplication::focusWidget(), panel->TxtSR(2));
    QTest::mouseClick(panel->Txtborn(), Qt::LeftButton, {}, QPoint(5, 5));
    check(QStringLiteral("click"));
}

// The test runs twice over: first as the launcher that builds the desktop,
// then inside it as the test proper.
int main(int argc, char **argv) {
    if (qEnvironmentVariableIsSet(InsideSession)) {
        QApplication app(argc, argv);
        TstFcitx5 test;
        return QTest::qExec(&test, argc, argv);
    }
    QCoreApplication launcher(argc, argv);
    TestDesktop session(TestDesktop::Framework::Fcitx5);
    QString why;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (session.start(&why)) {
        env = session.environment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("QT_IM_MODULE"), QStringLiteral("fcitx"));
    } else {
        std::fprintf(stderr, "Fcitx5 session not started: %s\n", qPrintable(why));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QString::fromLatin1(SkipReason), why);
    }
    env.insert(QString::fromLatin1(InsideSession), QStringLiteral("1"));
    QProcess inside;
    inside.setProcessEnvironment(env);
    inside.setProcessChannelMode(QProcess::ForwardedChannels);
    inside.start(QCoreApplication::applicationFilePath(), QCoreApplication::arguments().mid(1));
    if (!inside.waitForStarted(10000) || !inside.waitForFinished(300000)) {
        inside.kill();
        inside.waitForFinished(1000);
        return 1;
    }
    const int result = inside.exitStatus() == QProcess::NormalExit ? inside.exitCode() : 1;
    session.stop();
    return result;
}

#include "tst_fcitx5.moc"
