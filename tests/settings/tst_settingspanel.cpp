// The settings panel on the real main window, driven as an operator drives
// it: the reminder editor, the input-method order and switching (against a
// framework of the test's own), and the password change through its boxes.
#include "TempFolder.h"

#include "login/LoginAttempts.h"
#include "login/Password.h"
#include "schedule/ui/MainPanel.h"
#include "settings/InputMethodFrameworks.h"
#include "settings/ui/InputMethodChooser.h"
#include "settings/ui/PasswordButton.h"
#include "settings/ui/ReminderEditor.h"
#include "settings/ui/SettingsPanel.h"
#include "shell/DueCheck.h"
#include "shell/ui/FrmGen.h"
#include "store/DataFiles.h"
#include "store/Database.h"
#include "widgets/Fonts.h"
#include "widgets/MessageBox.h"

#include <QComboBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSqlQuery>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace mirelto;
using settings::InputMethod;
using widgets::MessageBox;

namespace {

// A framework that keeps its order and current entry in memory and records
// what it was asked to do.
class FakeFramework : public settings::InputMethodFramework {
public:
    QList<InputMethod> methods;
    QString active;
    QStringList activations;
    QList<QStringList> appliedOrders;

    // As Fcitx5 does: on a widget without an input method the window's
    // input is off, reads as the plain keyboard, and switches are lost.
    bool offWithoutInputMethod = false;

    QString kind() const override { return QStringLiteral("fake"); }
    QList<InputMethod> installed() override { return methods; }
    QString current() override { return inputOff() ? QStringLiteral("keyboard-us") : active; }
    bool activate(const QString &name) override {
        activations << name;
        if (!inputOff())
            active = name;
        return true;
    }
    bool inputOff() const {
        const QWidget *focused = QApplication::focusWidget();
        return offWithoutInputMethod &&
               (!focused || !focused->testAttribute(Qt::WA_InputMethodEnabled));
    }
    bool applyOrder(const QStringList &names) override {
        appliedOrders << names;
        QList<InputMethod> ordered;
        for (const QString &name : names) {
            for (const InputMethod &m : methods) {
                if (m.name == name)
                    ordered << m;
            }
        }
        methods = ordered;
        return true;
    }
};

const InputMethod Us{QStringLiteral("keyboard-us"), QStringLiteral("Keyboard - English (US)"),
                     false};
const InputMethod Pinyin{QStringLiteral("pinyin"), QStringLiteral("拼音"), true};
const InputMethod Wubi{QStringLiteral("wbx"), QStringLiteral("五笔字型"), true};

void clickLine(QListWidget *list, int row) {
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(row)).center());
}

// Chinese arrives from an input method as a commit, not as key presses.
void typeChinese(QWidget *box, const QString &text) {
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(box, &commit);
}

void retype(QLineEdit *box, const QString &text) {
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    typeChinese(box, text);
}

QStringList lines(QListWidget *list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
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

class TstSettingsPanel : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void firstOpeningWithEmptyTable();
    void firstOpeningWithReminders();
    void firstFillOnlyOnce();
    void chooseChangeAndDelete();
    void addTwiceGivesTwoEqualLines();
    void enablingRule();
    void badDaysAheadRefused_data();
    void badDaysAheadRefused();
    void overLongEventShown();
    void recordWithEmptyFieldAndForeignWord();
    void dueCheckSeesAddedReminder();

    void inputMethodListAndArrows();
    void applyOrderHandsItOverAndRestoresSaved();
    void noFrameworkListsTheKeyboard();
    void focusSwitchesInputMethod();
    void inputMethodStaysInStepOnEveryPath();

    void passwordChanged();
    void passwordRefused_data();
    void passwordRefused();

    void grabs();

private:
    std::unique_ptr<shell::FrmGen> openPanel(bool open = true);
    void addRecord(const QStringList &fields);
    QList<QStringList> stored();

    std::unique_ptr<TempFolder> m_folder;
    store::DataFiles m_files;
    FakeFramework *m_fake = nullptr;
};

void TstSettingsPanel::initTestCase() {
    widgets::installFontSubstitutes();
    MessageBox::setHeadless(true);
}

void TstSettingsPanel::init() {
    m_folder = std::make_unique<TempFolder>();
    QStringList errors;
    QVERIFY2(store::DataFileSetup::prepare(m_folder->path(), &m_files, &errors),
             qPrintable(errors.join(QLatin1Char('\n'))));
    auto fake = std::make_unique<FakeFramework>();
    fake->methods = {Us, Pinyin, Wubi};
    fake->active = Us.name;
    m_fake = fake.get();
    settings::replaceProgramInputMethods(std::move(fake));
    MessageBox::clear();
}

void TstSettingsPanel::cleanup() {
    m_files = store::DataFiles{};
    m_folder.reset();
}

std::unique_ptr<shell::FrmGen> TstSettingsPanel::openPanel(bool open) {
    auto frm = std::make_unique<shell::FrmGen>(m_files);
    frm->Timer1()->stop();
    frm->show();
    frm->activateWindow();
    if (!QTest::qWaitForWindowActive(frm.get()))
        qWarning("window not active");
    if (open)
        frm->labSelClick(2);
    return frm;
}

void TstSettingsPanel::addRecord(const QStringList &fields) {
    QVERIFY(m_files.adjust->exec(
        QStringLiteral(
            "INSERT INTO \"TellMeThings\" (\"事件\", \"年\", \"月\", \"日\", \"几天前\") VALUES "
            "(?, ?, ?, ?, ?)"),
        {fields.at(0), fields.at(1), fields.at(2), fields.at(3), fields.at(4)}));
}

QList<QStringList> TstSettingsPanel::stored() {
    QList<QStringList> records;
    QSqlQuery query(m_files.adjust->connection());
    query.exec(QStringLiteral(
        "SELECT \"事件\", \"年\", \"月\", \"日\", \"几天前\" FROM \"TellMeThings\" ORDER BY rowid"));
    while (query.next()) {
        QStringList fields;
        for (int i = 0; i < 5; ++i)
            fields << query.value(i).toString();
        records << fields;
    }
    return records;
}

void TstSettingsPanel::firstOpeningWithEmptyTable() {
    auto frm = openPanel();
    QCOMPARE(frm->visiblePanel(), 2);
    settings::ReminderEditor *ed = frm->settingsPanel()->reminders();
    QCOMPARE(ed->ListTell()->count(), 0);
    QCOMPARE(ed->Cmbtelly()->currentText(), QString());
    QCOMPARE(ed->Cmbtellm()->currentText(), QString());
    QCOMPARE(ed->Cmbtelld()->currentText(), QString());
    QCOMPARE(ed->Cmbtellf()->currentText(), QStringLiteral("0"));
    QCOMPARE(ed->Txtell()->text(), QString());
    QVERIFY(!ed->CmdNewt()->isEnabled());
    QVERIFY(!ed->CmdRent()->isEnabled());
    QVERIFY(!ed->CmdDelt()->isEnabled());
    // The year list goes on past 2020 to ten years ahead.
    QCOMPARE(ed->Cmbtelly()->itemText(0), QStringLiteral("每年"));
    QCOMPARE(ed->Cmbtelly()->itemText(ed->Cmbtelly()->count() - 1),
             QStringLiteral("%1年").arg(QDate::currentDate().year() + 10));
    QVERIFY(!ed->Cmbtelly()->isEditable());
    QVERIFY(ed->Cmbtellf()->isEditable());
}

void TstSettingsPanel::firstOpeningWithReminders() {
    addRecord({QStringLiteral("开会"), QStringLiteral("每年"), QStringLiteral("3月"),
               QStringLiteral("21日"), QStringLiteral("5")});
    addRecord({QStringLiteral("体检"), QStringLiteral("2030年"), QStringLiteral("每月"),
               QStringLiteral("1日"), QStringLiteral("0")});
    auto frm = openPanel();
    settings::ReminderEditor *ed = frm->settingsPanel()->reminders();
    QCOMPARE(lines(ed->ListTell()),
             (QStringList{QStringLiteral("每年3月21日:开会,5天前提醒。"),
                          QStringLiteral("2030年每月1日:体检,0天前提醒。")}));
    QCOMPARE(ed->Cmbtelly()->currentText(), QStringLiteral("每年"));
    QCOMPARE(ed->Cmbtellm()->currentText(), QStringLiteral("3月"));
    QCOMPARE(ed->Cmbtelld()->currentText(), QStringLiteral("21日"));
    QCOMPARE(ed->Cmbtellf()->currentText(), QStringLiteral("5"));
    QCOMPARE(ed->Txtell()->text(), QStringLiteral("开会"));
    QVERIFY(ed->CmdNewt()->isEnabled());
    QVERIFY(!ed->CmdRent()->isEnabled());
    QVERIFY(!ed->CmdDelt()->isEnabled());
    QVERIFY(ed->ListTell()->selectedItems().isEmpty() || ed->ListTell()->currentRow() < 0);
}

void TstSettingsPanel::firstFillOnlyOnce() {
    addRecord({QStringLiteral("开会"), QStringLiteral("每年"), QStringLiteral("3月"),
               QStringLiteral("21日"), QStringLiteral("5")});
    auto frm = openPanel();
    settings::SettingsPanel *panel = frm->settingsPanel();
    frm->labSelClick(0);
    frm->labSelClick(2);
    QCOMPARE(panel->reminders()->ListTell()->count(), 1);
    QCOMPARE(panel->inputMethods()->LstSrf()->count(), 3);
}

void TstSettingsPanel::chooseChangeAndDelete() {
    for (const char *event : {"一", "二", "三", "四"})
        addRecord({QString::fromUtf8(event), QStringLiteral("每年"), QStringLiteral("5月"),
                   QStringLiteral("1日"), QStringLiteral("3")});
    auto frm = openPanel();
    settings::ReminderEditor *ed = frm->settingsPanel()->reminders();

    clickLine(ed->ListTell(), 2);
    QCOMPARE(ed->Txtell()->text(), QStringLiteral("三"));
    QVERIFY(ed->CmdRent()->isEnabled());
    QVERIFY(ed->CmdDelt()->isEnabled());
    retype(ed->Txtell(), QStringLiteral("疫苗盘点"));
    ed->Cmbtellm()->setCurrentIndex(ed->Cmbtellm()->findText(QStringLiteral("6月")));
    QTest::mouseClick(ed->CmdRent(), Qt::LeftButton);

    QCOMPARE(stored().at(2),
             (QStringList{QStringLiteral("疫苗盘点"), QStringLiteral("每年"), QStringLiteral("6月"),
                          QStringLiteral("1日"), QStringLiteral("3")}));
    QCOMPARE(stored().size(), 4);
    QCOMPARE(ed->ListTell()->item(2)->text(), QStringLiteral("每年6月1日:疫苗盘点,3天前提醒。"));
    QVERIFY(!ed->CmdRent()->isEnabled());
    QVERIFY(!ed->CmdDelt()->isEnabled());
    QVERIFY(MessageBox::shown().isEmpty());

    clickLine(ed->ListTell(), 1);
    QTest::mouseClick(ed->CmdDelt(), Qt::LeftButton);
    QCOMPARE(stored().size(), 3);
    QCOMPARE(lines(ed->ListTell()), (QStringList{QStringLiteral("每年5月1日:一,3天前提醒。"),
                                                 QStringLiteral("每年6月1日:疫苗盘点,3天前提醒。"),
                                                 QStringLiteral("每年5月1日:四,3天前提醒。")}));
    QVERIFY(!ed->CmdRent()->isEnabled());
    QVERIFY(!ed->CmdDelt()->isEnabled());
    QVERIFY(MessageBox::shown().isEmpty()); // no question
    // The entries keep what they showed.
    QCOMPARE(ed->Txtell()->text(), QStringLiteral("二"));
}

void TstSettingsPanel::addTwiceGivesTwoEqualLines() {
    auto frm = openPanel();
    settings::ReminderEditor *ed = frm->settingsPanel()->reminders();
    ed->Cmbtelly()->setCurrentIndex(0);
    ed->Cmbtellm()->setCurrentIndex(3);
    ed->Cmbtelld()->setCurrentIndex(21);
    ed->Txtell()->setFocus();
    typeChinese(ed->Txtell(), QStringLiteral("开会"));
    ed->Cmbtellf()->lineEdit()->selectAll();
    QTest::keyClicks(ed->Cmbtellf()->lineEdit(), QStringLiteral("5"));
    QVERIFY(ed->CmdNewt()->isEnabled());
    QTest::mouseClick(ed->CmdNewt(), Qt::LeftButton);
    QTest::mouseClick(ed->CmdNewt(), Qt::LeftButton);
    const QString line = QStringLiteral("每年3月21日:开会,5天前提醒。");
    QCOMPARE(lines(ed->ListTell()), (QStringList{line, line}));
    QCOMPARE(stored().size(), 2);
    QCOMPARE(stored().at(0), stored().at(1));
}

void TstSettingsPanel::enablingRule() {
    addRecord({QStringLiteral("开会"), QStringLiteral("每年"), QStringLiteral("3月"),
               QStringLiteral("21日"), QStringLiteral("5")});
    auto frm = openPanel();
    settings::ReminderEditor *ed = frm->settingsPanel()->reminders();
    clickLine(ed->ListTell(), 0);
    ed->Txtell()->setFocus();
    ed->Txtell()->selectAll();
    QTest::keyClick(ed->Txtell(), Qt::Key_Delete);
    QVERIFY(!ed->CmdNewt()->isEnabled());
    QVERIFY(!ed->CmdRent()->isEnabled());
    QVERIFY(ed->CmdDelt()->isEnabled()); // not touched by the rule
    QTest::keyClicks(ed->Txtell(), QStringLiteral("Meeting"));
    QVERIFY(ed->CmdNewt()->isEnabled());
    QVERIFY(ed->CmdRent()->isEnabled());

    // Without a chosen line 修改 stays off when the text comes back.
    QTest::mouseClick(ed->CmdNewt(), Qt::LeftButton);
    ed->Txtell()->clear();
    QVERIFY(!ed->CmdNewt()->isEnabled());
    QTest::keyClicks(ed->Txtell(), QStringLiteral("x"));
    QVERIFY(ed->CmdNewt()->isEnabled());
    QVERIFY(!ed->CmdRent()->isEnabled());
    // An empty days entry disables too.
    ed->Cmbtellf()->lineEdit()->clear();
    QVERIFY(!ed->CmdNewt()->isEnabled());
}

void TstSettingsPanel::badDaysAheadRefused_data() {
    QTest::addColumn<QString>("typed");
    QTest::newRow("letters") << QStringLiteral("abc");
    QTest::newRow("too many") << QStringLiteral("366");
    QTest::newRow("negative") << QStringLiteral("-1");
    QTest::newRow("fraction") << QStringLiteral("1.5");
}

void TstSettingsPanel::badDaysAheadRefused() {
    QFETCH(QString, typed);
    addRecord({QStringLiteral("开会"), QStringLiteral("每年"), QStringLiteral("3月"),
               QStringLiteral("21日"), QStringLiteral("5")});
    const QList<QStringList> before = stored();
    auto frm = openPanel();
    settings::ReminderEditor *ed = frm->settingsPanel()->reminders();
    clickLine(ed->ListTell(), 0);
    ed->Cmbtellf()->lineEdit()->selectAll();
    QTest::keyClicks(ed->Cmbtellf()->lineEdit(), typed);
    QCOMPARE(ed->Cmbtellf()->currentText(), typed);

    QTest::mouseClick(ed->CmdNewt(), Qt::LeftButton);
    QTest::mouseClick(ed->CmdRent(), Qt::LeftButton);
    QCOMPARE(MessageBox::shown().size(), 2);
    for (const MessageBox::Shown &box : MessageBox::shown())
        QCOMPARE(box.text, QStringLiteral("“距事件日期几天开始提醒您”须是 0 到 365 之间的整数。"));
    QCOMPARE(stored(), before);
    QCOMPARE(ed->ListTell()->count(), 1);
    // The chosen line is still the one 修改 acts on once the days are mended.
    ed->Cmbtellf()->lineEdit()->selectAll();
    QTest::keyClicks(ed->Cmbtellf()->lineEdit(), QStringLiteral("365"));
    QTest::mouseClick(ed->CmdRent(), Qt::LeftButton);
    QCOMPARE(stored().at(0).at(4), QStringLiteral("365"));
    QCOMPARE(stored().size(), 1);
}

void TstSettingsPanel::overLongEventShown() {
    auto frm = openPanel();
    settings::ReminderEditor *ed = frm->settingsPanel()->reminders();
    ed->Cmbtelly()->setCurrentIndex(0);
    ed->Cmbtellm()->setCurrentIndex(1);
    ed->Cmbtelld()->setCurrentIndex(1);
    ed->Txtell()->setText(QString(300, QChar(0x4F1A)));
    QTest::mouseClick(ed->CmdNewt(), Qt::LeftButton);
    QCOMPARE(MessageBox::shown().size(), 1);
    QVERIFY2(MessageBox::shown().first().text.contains(QStringLiteral("事件")),
             qPrintable(MessageBox::shown().first().text));
    QVERIFY(stored().isEmpty());
    QCOMPARE(ed->ListTell()->count(), 0);
}

void TstSettingsPanel::recordWithEmptyFieldAndForeignWord() {
    addRecord({QStringLiteral("开会"), QStringLiteral("每年"), QString(), QStringLiteral("21日"),
               QStringLiteral("5")});
    addRecord({QStringLiteral("旧事"), QStringLiteral("1999年"), QStringLiteral("13月"),
               QStringLiteral("1日"), QStringLiteral("2")});
    auto frm = openPanel();
    settings::ReminderEditor *ed = frm->settingsPanel()->reminders();
    QCOMPARE(ed->ListTell()->item(0)->text(), QStringLiteral("每年21日:开会,5天前提醒。"));

    clickLine(ed->ListTell(), 0);
    QCOMPARE(ed->Cmbtellm()->currentText(), QString());
    QVERIFY(!ed->CmdNewt()->isEnabled());
    QVERIFY(ed->CmdRent()->isEnabled());
    QVERIFY(ed->CmdDelt()->isEnabled());

    // Words the lists do not offer are shown, not dropped, and go away again.
    clickLine(ed->ListTell(), 1);
    QCOMPARE(ed->Cmbtelly()->currentText(), QStringLiteral("1999年"));
    QCOMPARE(ed->Cmbtellm()->currentText(), QStringLiteral("13月"));
    const int years = ed->Cmbtelly()->count();
    clickLine(ed->ListTell(), 0);
    QCOMPARE(ed->Cmbtelly()->count(), years - 1);
    QCOMPARE(ed->Cmbtelly()->findText(QStringLiteral("1999年")), -1);
}

void TstSettingsPanel::dueCheckSeesAddedReminder() {
    const QDate today = QDate::currentDate();
    auto frm = openPanel();
    settings::ReminderEditor *ed = frm->settingsPanel()->reminders();
    ed->Cmbtelly()->setCurrentIndex(0);
    ed->Cmbtellm()->setCurrentIndex(today.month());
    ed->Cmbtelld()->setCurrentIndex(today.day());
    ed->Txtell()->setFocus();
    typeChinese(ed->Txtell(), QStringLiteral("打疫苗"));
    QTest::mouseClick(ed->CmdNewt(), Qt::LeftButton);

    // The next login reads the file afresh.
    frm.reset();
    const auto result = shell::DueCheck::run(shell::DueCheck::readRecords(*m_files.adjust), today);
    QVERIFY2(result.text.contains(QStringLiteral("打疫苗还剩0天。")), qPrintable(result.text));
}

void TstSettingsPanel::inputMethodListAndArrows() {
    auto frm = openPanel();
    settings::InputMethodChooser *im = frm->settingsPanel()->inputMethods();
    QCOMPARE(lines(im->LstSrf()),
             (QStringList{QStringLiteral("English (American)"), QStringLiteral("拼音"),
                          QStringLiteral("五笔字型")}));
    QCOMPARE(lines(im->LstSrH()), (QStringList{QStringLiteral("keyboard-us"),
                                               QStringLiteral("pinyin"), QStringLiteral("wbx")}));
    QVERIFY(!im->LstSrH()->isVisible());
    QVERIFY(im->CmdUp1()->isEnabled());
    QVERIFY(im->CmdDn1()->isEnabled());
    QCOMPARE(im->CmdUp1()->arrowType(), Qt::UpArrow);
    QCOMPARE(im->CmdDn1()->arrowType(), Qt::DownArrow);

    clickLine(im->LstSrf(), 0);
    QVERIFY(!im->CmdUp1()->isEnabled());
    QVERIFY(im->CmdDn1()->isEnabled());
    clickLine(im->LstSrf(), 2);
    QVERIFY(im->CmdUp1()->isEnabled());
    QVERIFY(!im->CmdDn1()->isEnabled());

    QTest::mouseClick(im->CmdUp1(), Qt::LeftButton);
    QTest::mouseClick(im->CmdUp1(), Qt::LeftButton);
    QCOMPARE(im->LstSrf()->currentRow(), 0);
    QVERIFY(!im->CmdUp1()->isEnabled());
    QCOMPARE(lines(im->LstSrf()),
             (QStringList{QStringLiteral("五笔字型"), QStringLiteral("English (American)"),
                          QStringLiteral("拼音")}));
    QCOMPARE(lines(im->LstSrH()), (QStringList{QStringLiteral("wbx"), QStringLiteral("keyboard-us"),
                                               QStringLiteral("pinyin")}));
    // Up on the first entry changes nothing.
    im->cmdUp1Click();
    QCOMPARE(lines(im->LstSrH()).first(), QStringLiteral("wbx"));
    QTest::mouseClick(im->CmdDn1(), Qt::LeftButton);
    QCOMPARE(im->LstSrf()->currentRow(), 1);
    QCOMPARE(lines(im->LstSrH()), (QStringList{QStringLiteral("keyboard-us"), QStringLiteral("wbx"),
                                               QStringLiteral("pinyin")}));
    QVERIFY(m_fake->appliedOrders.isEmpty()); // only "确定" hands the order over
}

void TstSettingsPanel::applyOrderHandsItOverAndRestoresSaved() {
    m_fake->active = Pinyin.name; // active when the panel is first opened
    auto frm = openPanel();
    settings::InputMethodChooser *im = frm->settingsPanel()->inputMethods();
    clickLine(im->LstSrf(), 2);
    QTest::mouseClick(im->CmdUp1(), Qt::LeftButton);
    m_fake->activations.clear();
    m_fake->active = Us.name;
    QTest::mouseClick(im->CmdChSrf(), Qt::LeftButton);
    QCOMPARE(m_fake->appliedOrders,
             (QList<QStringList>{{QStringLiteral("keyboard-us"), QStringLiteral("wbx"),
                                  QStringLiteral("pinyin")}}));
    QCOMPARE(m_fake->activations, QStringList{QStringLiteral("pinyin")});
    QVERIFY(MessageBox::shown().isEmpty());
}

void TstSettingsPanel::noFrameworkListsTheKeyboard() {
    settings::replaceProgramInputMethods(std::make_unique<settings::NoInputMethods>());
    m_fake = nullptr;
    auto frm = openPanel();
    settings::InputMethodChooser *im = frm->settingsPanel()->inputMethods();
    QCOMPARE(lines(im->LstSrf()), QStringList{QStringLiteral("English (American)")});
    clickLine(im->LstSrf(), 0);
    QVERIFY(!im->CmdUp1()->isEnabled());
    QVERIFY(!im->CmdDn1()->isEnabled());
    QTest::mouseClick(im->CmdChSrf(), Qt::LeftButton);
    frm->mainPanel()->TxtSR(1)->setFocus();
    QCoreApplication::processEvents();
    QVERIFY(MessageBox::shown().isEmpty());
}

void TstSettingsPanel::focusSwitchesInputMethod() {
    m_fake->methods = {Us, Pinyin};
    // The name boxes switch from the start, before the settings panel was ever opened.
    auto frm = openPanel(false);
    schedule::MainPanel *panel = frm->mainPanel();
    auto settle = [] {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    };
    panel->TxtSR(0)->setFocus();
    settle();
    QCOMPARE(m_fake->active, Us.name); // the card number does not switch
    QVERIFY(m_fake->activations.isEmpty());

    for (int box : {1, 2, 3}) {
        panel->TxtSR(box)->setFocus();
        settle();
        QCOMPARE(m_fake->active, Pinyin.name);
        panel->TxtSR(0)->setFocus();
        settle();
        QCOMPARE(m_fake->active, Us.name);
    }
    // From one name box straight to the next nothing switches.
    panel->TxtSR(1)->setFocus();
    settle();
    m_fake->activations.clear();
    panel->TxtSR(2)->setFocus();
    settle();
    QCOMPARE(m_fake->active, Pinyin.name);
    QVERIFY(m_fake->activations.isEmpty());
    panel->Txtborn()->setFocus();
    settle();
    QCOMPARE(m_fake->active, Us.name);

    frm->labSelClick(2);
    settings::ReminderEditor *ed = frm->settingsPanel()->reminders();
    ed->Txtell()->setFocus();
    settle();
    QCOMPARE(m_fake->active, Pinyin.name);
    ed->Cmbtellf()->setFocus();
    settle();
    QCOMPARE(m_fake->active, Us.name);
}

// Tab forward and back through the whole main panel twice, then clicks,
// with a framework that loses switches on widgets without an input method
// (the 性别 list): the name boxes always get Pinyin, the other text boxes
// always the keyboard.
void TstSettingsPanel::inputMethodStaysInStepOnEveryPath() {
    m_fake->methods = {Us, Pinyin};
    m_fake->offWithoutInputMethod = true;
    auto frm = openPanel(false);
    schedule::MainPanel *panel = frm->mainPanel();
    const QList<QWidget *> names = {panel->TxtSR(1), panel->TxtSR(2), panel->TxtSR(3)};
    int stops = 0;
    int nameStops = 0;
    bool passedTheSexList = false;
    auto check = [&](const char *how) {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        QWidget *focused = QApplication::focusWidget();
        if (!focused)
            return; // between windows
        ++stops;
        if (focused == panel->findChild<QWidget *>(QStringLiteral("CmbSex")))
            passedTheSexList = true;
        if (!focused->testAttribute(Qt::WA_InputMethodEnabled))
            return; // nothing to read there
        const QString expected = names.contains(focused) ? Pinyin.name : Us.name;
        if (names.contains(focused))
            ++nameStops;
        QVERIFY2(m_fake->active == expected,
                 qPrintable(QStringLiteral("%1 to %2 (%3): %4")
                                .arg(QString::fromLatin1(how), focused->objectName(),
                                     QString::fromLatin1(focused->metaObject()->className()),
                                     m_fake->active)));
    };
    panel->TxtSR(0)->setFocus();
    check("start");
    for (int round = 0; round < 2; ++round) {
        for (const bool back : {false, true}) {
            // Each way round the panel's chain, which ends at the calendar
            // converter, a window of its own.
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
                if (QApplication::focusWidget() && QApplication::focusWidget()->window() != frm.get())
                    break;
                check(back ? "Shift+Tab" : "Tab");
                if (QTest::currentTestFailed() || QApplication::focusWidget() == first)
                    break;
            }
            if (QTest::currentTestFailed())
                return;
        }
    }
    QVERIFY(passedTheSexList);
    QVERIFY(nameStops >= 1);
    // Clicks in any order, the list between them.
    auto *sex = panel->findChild<QWidget *>(QStringLiteral("CmbSex"));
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
        check("click");
        if (QTest::currentTestFailed())
            return;
    }
}

void TstSettingsPanel::passwordChanged() {
    QVERIFY(login::Password::change(*m_files.start, QStringLiteral("Old1"), nullptr));
    auto frm = openPanel();
    QPushButton *button = frm->settingsPanel()->password()->CmdReSN();
    QCOMPARE(button->text(), QStringLiteral("修改密码"));
    QCOMPARE(button->geometry(), QRect(432, 440, 73, 33));
    MessageBox::setNextInput(QStringLiteral("Old1"));
    MessageBox::setNextInput(QStringLiteral("New密码"));
    MessageBox::setNextInput(QStringLiteral("New密码"));
    QTest::mouseClick(button, Qt::LeftButton);

    const QList<MessageBox::Shown> shown = MessageBox::shown();
    QCOMPARE(shown.size(), 5);
    QCOMPARE(shown.at(0).text, QStringLiteral("请输入旧密码！"));
    QCOMPARE(shown.at(0).caption, QStringLiteral("旧密码输入"));
    QCOMPARE(shown.at(1).text, QStringLiteral("密码正确，您可以修改密码了！"));
    QCOMPARE(shown.at(1).caption, QStringLiteral("Mirelto"));
    QCOMPARE(shown.at(1).icon, MessageBox::Icon::None);
    QCOMPARE(shown.at(2).caption, QStringLiteral("新密码输入"));
    QCOMPARE(shown.at(3).text, QStringLiteral("再次输入新密码！"));
    QCOMPARE(shown.at(4).text, QStringLiteral("密码修改成功！"));
    for (int i : {0, 2, 3})
        QVERIFY(shown.at(i).masked);

    // Both logins open the file afresh and take the new password only.
    frm.reset();
    m_files = store::DataFiles{};
    store::DataFiles next;
    QStringList errors;
    QVERIFY(store::DataFileSetup::openAll(m_folder->path(), &next, &errors));
    login::LoginAttempts mainLogin, setupLogin;
    QVERIFY(!mainLogin.attempt(*next.start, QStringLiteral("Old1")));
    QVERIFY(!mainLogin.attempt(*next.start, QStringLiteral("new密码")));
    QVERIFY(mainLogin.attempt(*next.start, QStringLiteral("New密码")));
    QVERIFY(setupLogin.attempt(*next.start, QStringLiteral("New密码")));
}

void TstSettingsPanel::passwordRefused_data() {
    QTest::addColumn<QStringList>("answers"); // "<cancel>" cancels that box
    QTest::addColumn<QStringList>("messages");
    const QString right = QStringLiteral("密码正确，您可以修改密码了！");
    const QString cancel = QStringLiteral("<cancel>");
    QTest::newRow("wrong") << QStringList{QStringLiteral("old1")}
                           << QStringList{QStringLiteral("密码错误，您无权修改密码！")};
    QTest::newRow("differ")
        << QStringList{QStringLiteral("Old1"), QStringLiteral("a"), QStringLiteral("b")}
        << QStringList{right, QStringLiteral("两次密码输入不相同，密码修改失败，再试一次！")};
    QTest::newRow("cancel first") << QStringList{cancel} << QStringList{};
    QTest::newRow("cancel second")
        << QStringList{QStringLiteral("Old1"), cancel} << QStringList{right};
    QTest::newRow("cancel both new")
        << QStringList{QStringLiteral("Old1"), cancel, cancel} << QStringList{right};
    QTest::newRow("cancel third") << QStringList{QStringLiteral("Old1"), QStringLiteral("a"),
                                                 cancel}
                                  << QStringList{right};
}

void TstSettingsPanel::passwordRefused() {
    QFETCH(QStringList, answers);
    QFETCH(QStringList, messages);
    QVERIFY(login::Password::change(*m_files.start, QStringLiteral("Old1"), nullptr));
    auto frm = openPanel();
    for (const QString &answer : answers) {
        if (answer == QStringLiteral("<cancel>"))
            MessageBox::setNextCancel();
        else
            MessageBox::setNextInput(answer);
    }
    QTest::mouseClick(frm->settingsPanel()->password()->CmdReSN(), Qt::LeftButton);
    QStringList told;
    for (const MessageBox::Shown &box : MessageBox::shown()) {
        if (!box.question)
            told << box.text;
    }
    QCOMPARE(told, messages);
    QVERIFY(login::Password::matches(*m_files.start, QStringLiteral("Old1")));
    QVERIFY(!login::Password::matches(*m_files.start, QString()));
}

void TstSettingsPanel::grabs() {
    addRecord({QStringLiteral("开会"), QStringLiteral("每年"), QStringLiteral("3月"),
               QStringLiteral("21日"), QStringLiteral("5")});
    addRecord({QStringLiteral("体检"), QStringLiteral("2030年"), QStringLiteral("每月"),
               QStringLiteral("1日"), QStringLiteral("0")});
    auto frm = openPanel();
    clickLine(frm->settingsPanel()->reminders()->ListTell(), 1);
    const QString path =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("settings-panel.png"));
    QVERIFY(frm->grab().save(path));
}

QTEST_MAIN(TstSettingsPanel)
#include "tst_settingspanel.moc"
