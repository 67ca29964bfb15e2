// The input-method order and switching against a real IBus, started by the
// test in a desktop of its own (X server, session bus, IBus with a US
// keyboard and Pinyin preloaded). The program reaches IBus as on a clinic's
// desktop: over IBus's own bus, with Qt's IBus input-context plugin in the window.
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

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include <cstdio>
#include <memory>

using namespace mirelto;

namespace {
const char *const InsideSession = "MIRELTO_IBUS_SESSION";
const char *const SkipReason = "MIRELTO_IBUS_SKIP";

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
} // namespace

class TstIBus : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void listsAndAppliesTheOrder();
    void nameBoxesSwitchToPinyinAndBack();
    void boxFocusedWhenTheWindowFirstShows();

private:
    std::unique_ptr<shell::FrmGen> openWindow();
    settings::InputMethodFramework &framework() { return settings::programInputMethods(); }

    std::unique_ptr<TempFolder> m_folder;
    store::DataFiles m_files;
};

void TstIBus::initTestCase() {
    const QString skip = qEnvironmentVariable(SkipReason);
    if (!skip.isEmpty())
        QSKIP(qPrintable(QStringLiteral("IBus could not start here: ") + skip));
    widgets::installFontSubstitutes();
    widgets::MessageBox::setHeadless(true);
    settings::replaceProgramInputMethods(settings::detectInputMethodFramework());
    QCOMPARE(framework().kind(), QStringLiteral("ibus"));
}

void TstIBus::init() {
    m_folder = std::make_unique<TempFolder>();
    QStringList errors;
    QVERIFY(store::DataFileSetup::prepare(m_folder->path(), &m_files, &errors));
    // Every case starts from the preloaded order.
    QTRY_VERIFY_WITH_TIMEOUT(
        framework().applyOrder({QStringLiteral("xkb:us::eng"), QStringLiteral("libpinyin")}),
        10000);
    // Without its panel IBus has no engine until one is set: start on the keyboard.
    QVERIFY(framework().activate(QStringLiteral("xkb:us::eng")));
}

void TstIBus::cleanup() {
    m_files = store::DataFiles{};
    m_folder.reset();
}

std::unique_ptr<shell::FrmGen> TstIBus::openWindow() {
    return windowtests::openMainWindow(m_files);
}

void TstIBus::listsAndAppliesTheOrder() {
    auto frm = openWindow();
    frm->labSelClick(2);
    settings::InputMethodChooser *im = frm->settingsPanel()->inputMethods();
    QCOMPARE(lines(im->LstSrH()),
             (QStringList{QStringLiteral("xkb:us::eng"), QStringLiteral("libpinyin")}));
    QCOMPARE(im->LstSrf()->item(0)->text(), QStringLiteral("English (American)"));
    const QString pinyinText = im->LstSrf()->item(1)->text();
    QVERIFY(!pinyinText.isEmpty());
    QVERIFY(pinyinText != QStringLiteral("English (American)"));

    clickLine(im->LstSrf(), 1);
    QTest::mouseClick(im->CmdUp1(), Qt::LeftButton);
    QTest::mouseClick(im->CmdChSrf(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(
        order(framework()),
        (QStringList{QStringLiteral("libpinyin"), QStringLiteral("xkb:us::eng")}), 10000);

    QTest::mouseClick(im->CmdDn1(), Qt::LeftButton);
    QCOMPARE(lines(im->LstSrf()).last(), pinyinText);
    QTest::mouseClick(im->CmdChSrf(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(
        order(framework()),
        (QStringList{QStringLiteral("xkb:us::eng"), QStringLiteral("libpinyin")}), 10000);
    QVERIFY(widgets::MessageBox::shown().isEmpty());
}

void TstIBus::nameBoxesSwitchToPinyinAndBack() {
    auto frm = openWindow();
    schedule::MainPanel *panel = frm->mainPanel();
    // The card number is a text box too but never switches: on it the
    // framework shows the window's true input method.
    panel->TxtSR(0)->setFocus();
    QTRY_COMPARE_WITH_TIMEOUT(framework().current(), QStringLiteral("xkb:us::eng"), 3000);
    for (int box : {1, 2, 3}) {
        panel->TxtSR(box)->setFocus();
        QTRY_COMPARE_WITH_TIMEOUT(framework().current(), QStringLiteral("libpinyin"), 3000);
        panel->TxtSR(0)->setFocus();
        QTRY_COMPARE_WITH_TIMEOUT(framework().current(), QStringLiteral("xkb:us::eng"), 3000);
    }
    // From name to name Pinyin stays.
    panel->TxtSR(1)->setFocus();
    QTRY_COMPARE_WITH_TIMEOUT(framework().current(), QStringLiteral("libpinyin"), 3000);
    panel->TxtSR(2)->setFocus();
    QTest::qWait(300);
    QCOMPARE(framework().current(), QStringLiteral("libpinyin"));

    // The reminder text on the settings panel switches the same way.
    frm->labSelClick(2);
    settings::ReminderEditor *ed = frm->settingsPanel()->reminders();
    ed->Txtell()->setFocus();
    QTRY_COMPARE_WITH_TIMEOUT(framework().current(), QStringLiteral("libpinyin"), 3000);
    frm->labSelClick(0);
    panel->Txtborn()->setFocus();
    QTRY_COMPARE_WITH_TIMEOUT(framework().current(), QStringLiteral("xkb:us::eng"), 3000);
}

void TstIBus::boxFocusedWhenTheWindowFirstShows() {
    // A box that has the focus as the window first shows switches too.
    auto frm = std::make_unique<shell::FrmGen>(m_files);
    frm->Timer1()->stop();
    frm->show(); // which puts the focus on the birth date
    frm->mainPanel()->TxtSR(1)->setFocus();
    frm->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(frm.get()));
    QTRY_COMPARE_WITH_TIMEOUT(framework().current(), QStringLiteral("libpinyin"), 3000);
    frm->mainPanel()->TxtSR(0)->setFocus();
    QTRY_COMPARE_WITH_TIMEOUT(framework().current(), QStringLiteral("xkb:us::eng"), 3000);
}

// The test runs twice over: first as the launcher that builds the desktop,
// then inside it as the test proper.
int main(int argc, char **argv) {
    if (qEnvironmentVariableIsSet(InsideSession)) {
        QApplication app(argc, argv);
        TstIBus test;
        return QTest::qExec(&test, argc, argv);
    }
    QCoreApplication launcher(argc, argv);
    TestDesktop session(TestDesktop::Framework::IBus);
    QString why;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (session.start(&why)) {
        env = session.environment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("QT_IM_MODULE"), QStringLiteral("ibus"));
    } else {
        std::fprintf(stderr, "IBus session not started: %s\n", qPrintable(why));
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

#include "tst_ibus.moc"
