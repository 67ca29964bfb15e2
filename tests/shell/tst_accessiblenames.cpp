// Every control a screen reader can land on has a Chinese name: each window
// of both programs is walked through its accessible tree, as a reader walks
// it, with every panel shown in turn.
#include "AccessibleWalk.h"
#include "TempFolder.h"

#include "cards/ui/CardPanel.h"
#include "doses/ui/DoseTallyDialog.h"
#include "doses/ui/DueListDialog.h"
#include "schedule/ui/MainPanel.h"
#include "setup/ui/FrmStart.h"
#include "setup/ui/frmLogin1.h"
#include "shell/ui/FrmGen.h"
#include "shell/ui/FrmLogin.h"
#include "shell/ui/HelpWindow.h"
#include "shell/ui/LunarConverter.h"
#include "store/CardFile.h"
#include "store/DataFiles.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "store/TableBinding.h"
#include "widgets/AccessibleInterfaces.h"
#include "widgets/Fonts.h"
#include "widgets/MessageBox.h"

#include <QAccessible>
#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

using namespace mirelto;
using widgets::MessageBox;

namespace {

enum class Scene {
    Login,
    LoginWithReminder,
    MainPanel,
    Converter,
    CardPanel,
    SettingsPanel,
    DueList,
    DoseTally,
    Manual,
    SetupLogin,
    SetupWindow,
    Message,
    Question,
    InputBox,
};

// The data folder of one scene, with two cards and a reminder due today.
struct Desk {
    TempFolder folder;
    store::DataFiles files;
    std::vector<std::unique_ptr<QWidget>> windows;

    bool prepare() {
        QString error;
        if (!store::createCardFile(folder.file(QStringLiteral("New.mdb")),
                                   {QStringLiteral("卡介苗"), QStringLiteral("乙肝1")}, &error))
            return false;
        QStringList errors;
        if (!store::DataFileSetup::prepare(folder.path(), &files, &errors))
            return false;
        const QDate today = QDate::currentDate();
        store::TableBinding reminders(*files.adjust, store::schema::ReminderTable);
        reminders.addNew();
        const QVariant values[] = {QStringLiteral("开会"), QStringLiteral("每年"),
                                   QStringLiteral("%1月").arg(today.month()),
                                   QStringLiteral("%1日").arg(today.day()), QStringLiteral("0")};
        for (int i = 0; i < 5; ++i)
            reminders.setValue(i, values[i]);
        return reminders.update() &&
               files.cards->exec(QStringLiteral(
                   "INSERT INTO \"儿童建卡数据库\" (\"编号\", \"父名\", \"姓名\", \"住址\", "
                   "\"出生日期\", \"卡介苗\") VALUES "
                   "(1, '张三', '张小', '城关镇', '2005-02-20', '2005-02-20'), "
                   "(2, '李四', '李小', '东街', '2005-03-02', '2005-03-02')"));
    }

    template <typename Window> Window *keep(std::unique_ptr<Window> window) {
        Window *raw = window.get();
        windows.push_back(std::move(window));
        raw->show();
        if (!QTest::qWaitForWindowExposed(raw))
            qWarning("window not exposed");
        return raw;
    }
};

// A modal box is walked while it is up, then closed; *said gets what the
// box's own interface says besides its caption.
accessiblewalk::Findings walkModal(const std::function<void()> &openBox, QString *said) {
    accessiblewalk::Findings findings;
    bool walked = false;
    QTimer::singleShot(0, [&] {
        QTRY_VERIFY(QApplication::activeModalWidget());
        QWidget *box = QApplication::activeModalWidget();
        findings = accessiblewalk::walkWindow(box);
        *said = QAccessible::queryAccessibleInterface(box)->text(QAccessible::Value);
        walked = true;
        box->close();
    });
    MessageBox::setHeadless(false);
    openBox();
    MessageBox::setHeadless(true);
    if (!walked)
        findings.broken << QStringLiteral("the box was not shown");
    return findings;
}

} // namespace

Q_DECLARE_METATYPE(Scene)

class TstAccessibleNames : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        widgets::installFontSubstitutes();
        MessageBox::setHeadless(true);
        widgets::installAccessibleInterfaces();
        QAccessible::setActive(true);
    }

    void everyFocusableControlIsNamed_data();
    void everyFocusableControlIsNamed();
    void noticeAndConverterReadAsText();
    void menuPicturesReadTheirCaptions();
};

void TstAccessibleNames::everyFocusableControlIsNamed_data() {
    QTest::addColumn<Scene>("scene");
    QTest::newRow("登录") << Scene::Login;
    QTest::newRow("登录，有提醒") << Scene::LoginWithReminder;
    QTest::newRow("主介面") << Scene::MainPanel;
    QTest::newRow("阴历阳历互换表") << Scene::Converter;
    QTest::newRow("数据库") << Scene::CardPanel;
    QTest::newRow("设置项") << Scene::SettingsPanel;
    QTest::newRow("应种名单") << Scene::DueList;
    QTest::newRow("月统计") << Scene::DoseTally;
    QTest::newRow("说明书") << Scene::Manual;
    QTest::newRow("初始设置登录") << Scene::SetupLogin;
    QTest::newRow("初始设定") << Scene::SetupWindow;
    QTest::newRow("提示框") << Scene::Message;
    QTest::newRow("问题框") << Scene::Question;
    QTest::newRow("输入框") << Scene::InputBox;
}

void TstAccessibleNames::everyFocusableControlIsNamed() {
    QFETCH(Scene, scene);
    Desk desk;
    QVERIFY(desk.prepare());

    QWidget *window = nullptr;
    accessiblewalk::Findings findings;
    QString boxText;
    switch (scene) {
    case Scene::Login:
    case Scene::LoginWithReminder: {
        auto *login = desk.keep(std::make_unique<shell::FrmLogin>(desk.files));
        login->setMainWindowFactory([] { return new QWidget; });
        if (scene == Scene::LoginWithReminder) {
            QTest::keyClick(login->txtPassword(), Qt::Key_Return);
            QTRY_VERIFY(login->CmdInGen()->isVisible());
        }
        window = login;
        break;
    }
    case Scene::MainPanel:
    case Scene::Converter:
    case Scene::CardPanel:
    case Scene::SettingsPanel: {
        auto *frm = desk.keep(std::make_unique<shell::FrmGen>(desk.files));
        frm->Timer1()->stop();
        if (scene == Scene::Converter) {
            frm->mainPanel()->findChild<QScrollBar *>(QStringLiteral("VScroll1"))->setFocus();
            QTRY_VERIFY(frm->PicCtoE()->isVisible());
        } else if (scene == Scene::CardPanel) {
            frm->labSelClick(1);
            frm->cardDatabase()->cmdallotClick();
            QCOMPARE(frm->cardDatabase()->DBGView()->model()->rowCount(), 3);
        } else if (scene == Scene::SettingsPanel) {
            frm->labSelClick(2);
        }
        window = frm;
        break;
    }
    case Scene::DueList:
        window = desk.keep(std::make_unique<doses::DueListDialog>(
            *desk.files.cards, QList<schedule::VaccineRow>{}, cards::PageSettings{}, nullptr,
            QDate(2005, 3, 1)));
        break;
    case Scene::DoseTally:
        window = desk.keep(std::make_unique<doses::DoseTallyDialog>(
            *desk.files.cards, cards::PageSettings{}, nullptr, QDate(2005, 3, 1)));
        break;
    case Scene::Manual:
        window = desk.keep(std::make_unique<shell::HelpWindow>(shell::FrmGen::manualUrl()));
        break;
    case Scene::SetupLogin:
        window =
            desk.keep(std::make_unique<setup::frmLogin1>(*desk.files.start, desk.folder.path()));
        break;
    case Scene::SetupWindow:
        window =
            desk.keep(std::make_unique<setup::FrmStart>(*desk.files.start, desk.folder.path()));
        break;
    case Scene::Message:
        findings = walkModal(
            [] {
                MessageBox::inform(nullptr, QStringLiteral("请输入出生日期。"),
                                   MessageBox::Icon::Warning);
            },
            &boxText);
        QCOMPARE(boxText, QStringLiteral("请输入出生日期。"));
        break;
    case Scene::Question:
        findings = walkModal(
            [] { MessageBox::ask(nullptr, QStringLiteral("确实要删除这条记录吗？")); }, &boxText);
        QCOMPARE(boxText, QStringLiteral("确实要删除这条记录吗？"));
        break;
    case Scene::InputBox:
        findings =
            walkModal([] { MessageBox::input(nullptr, QStringLiteral("请输入阳历：")); }, &boxText);
        break;
    }
    if (window)
        findings = accessiblewalk::walkWindow(window);

    QVERIFY2(findings.broken.isEmpty(), qPrintable(findings.broken.join(QLatin1Char('\n'))));
    QVERIFY2(findings.unnamed.isEmpty(), qPrintable(findings.unnamed.join(QLatin1Char('\n'))));
    // The walk reached the controls, not just the window's frame.
    QVERIFY(findings.focusable >= 1);
}

// What the notice box and the converter's pop-up show is read through the
// text interface, under the box's own name.
void TstAccessibleNames::noticeAndConverterReadAsText() {
    Desk desk;
    QVERIFY(desk.prepare());
    auto *frm = desk.keep(std::make_unique<shell::FrmGen>(desk.files));
    frm->Timer1()->stop();

    const QString notice = QStringLiteral("预防接种通知\n卡介苗 2005-3-1");
    frm->mainPanel()->setNoticeText(notice);
    QAccessibleInterface *box =
        QAccessible::queryAccessibleInterface(frm->mainPanel()->TxtPrview());
    QCOMPARE(box->text(QAccessible::Name), QStringLiteral("接种通知"));
    QVERIFY(box->textInterface());
    QCOMPARE(box->textInterface()->text(0, box->textInterface()->characterCount()), notice);

    shell::LunarConverter *converter = frm->PicCtoE();
    converter->VScroll1()->setFocus();
    QTRY_VERIFY(converter->isVisible());
    QAccessibleInterface *popup = QAccessible::queryAccessibleInterface(converter);
    QCOMPARE(popup->text(QAccessible::Name), QStringLiteral("阴历阳历互换表"));
    QAccessibleTextInterface *text = popup->textInterface();
    QVERIFY(text);
    const auto shown = [&] { return text->text(0, text->characterCount()); };
    QCOMPARE(shown(),
             converter->printedText().replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    QVERIFY(!shown().isEmpty());
    // A conversion's result replaces the hints, and is what the reader reads.
    const QString hints = shown();
    MessageBox::setNextInput(QStringLiteral("2005-3-1"));
    converter->labEtoCClick();
    QVERIFY(shown() != hints);
    QCOMPARE(shown(),
             converter->printedText().replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

// The menu's pictures and the home-page picture say what they open, whether
// or not they take the focus.
void TstAccessibleNames::menuPicturesReadTheirCaptions() {
    Desk desk;
    QVERIFY(desk.prepare());
    auto *frm = desk.keep(std::make_unique<shell::FrmGen>(desk.files));
    frm->Timer1()->stop();
    const QStringList captions = {QStringLiteral("主介面"), QStringLiteral("数据库"),
                                  QStringLiteral("设置项"), QStringLiteral("说明书"),
                                  QStringLiteral("退出")};
    for (int i = 0; i < shell::FrmGen::MenuEntries; ++i)
        QCOMPARE(QAccessible::queryAccessibleInterface(frm->LabSel(i))->text(QAccessible::Name),
                 captions.at(i));
    QCOMPARE(QAccessible::queryAccessibleInterface(frm->Image3())->text(QAccessible::Name),
             QStringLiteral("我的主页"));
}

QTEST_MAIN(TstAccessibleNames)
#include "tst_accessiblenames.moc"
