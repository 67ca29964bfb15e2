#include "SetupWindows.h"
#include "WindowTests.h"
#include "login/Password.h"
#include "setup/ui/FrmStart.h"
#include "setup/ui/frmLogin1.h"
#include "widgets/Fonts.h"
#include "widgets/MessageBox.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

using namespace setuptest;
using mirelto::setup::frmLogin1;
using mirelto::setup::FrmStart;
using mirelto::widgets::MessageBox;
namespace login = mirelto::login;

class TestFrmLogin1 : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { windowtests::startWindowTests(QStringLiteral("Start")); }

    void init() {
        m_data = freshData();
        QVERIFY(m_data->ok());
        QString error;
        QVERIFY(login::Password::change(m_data->start(), QStringLiteral("Secret"), &error));
        m_login = std::make_unique<frmLogin1>(m_data->start(), m_data->folder());
        connect(m_login.get(), &frmLogin1::setupWindowOpened, this,
                [this](FrmStart *window) { m_opened = window; });
        m_login->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_login.get()));
    }

    void cleanup() {
        delete m_opened.data();
        m_login.reset();
        m_data.reset();
    }

    void looksAsLaidOut() {
        QCOMPARE(m_login->windowTitle(), QStringLiteral("登录"));
        QCOMPARE(m_login->size(), QSize(332, 203));
        QCOMPARE(child<QLabel>("Label1(1)")->text(), QStringLiteral("Mirelto初始设置"));
        QCOMPARE(child<QLabel>("Label1(0)")->text(), QStringLiteral("Mirelto初始设置"));
        QCOMPARE(child<QLabel>("Label1(0)")->pos() - child<QLabel>("Label1(1)")->pos(),
                 QPoint(3, 4));
        const QString warning = QStringLiteral("进入该程序将会删除以前的数据库，\r\n"
                                               "建立新的空数据库，\r\n"
                                               "旧数据将存储为“*.old”文件。\r\n"
                                               "\r\n"
                                               "按“确定”，进入初始设置；\r\n"
                                               "按“取消”退出。");
        QCOMPARE(frmLogin1::warningText(), warning);
        QCOMPARE(child<QLabel>("Label2")->text().split(QLatin1Char('\n')),
                 warning.split(QStringLiteral("\r\n")));
        QCOMPARE(child<QLabel>("LabaPass")->text(), QStringLiteral("请输入密码："));
        QCOMPARE(child<QLineEdit>("txtPassword")->echoMode(), QLineEdit::Password);
        QCOMPARE(child<QLabel>("Image2")->geometry(), QRect(0, 0, 198, 203));
        QCOMPARE(child<QPushButton>("cmdOK")->geometry(), QRect(168, 168, 76, 26));
        QCOMPARE(child<QPushButton>("cmdCancel")->geometry(), QRect(248, 168, 76, 26));
        m_login->grab().save(QDir::temp().filePath(QStringLiteral("frmLogin1.png")));
    }

    void rightPasswordOpensTheSetupWindow() {
        type(QStringLiteral("Secret"));
        QVERIFY(m_opened);
        QVERIFY(m_opened->isVisible());
        QVERIFY(!m_login->isVisible());
        QCOMPARE(child<QLabel>("LabaPass")->text(), QStringLiteral("请输入密码："));
        QVERIFY(MessageBox::shown().isEmpty());
    }

    void wrongEntriesGetTheirMessages_data() {
        QTest::addColumn<int>("wrong");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("okEnabled");
        QTest::newRow("1") << 1 << QStringLiteral("无效的密码，请重新输入：") << true;
        QTest::newRow("2") << 2 << QStringLiteral("又错了，再试一次：") << true;
        QTest::newRow("3") << 3 << QStringLiteral("还错了，你这个笨蛋。") << true;
        QTest::newRow("4") << 4 << QStringLiteral("求求你别试了，我受不了！") << true;
        QTest::newRow("5") << 5 << QStringLiteral("不能再试，您必须退出！") << false;
    }

    void wrongEntriesGetTheirMessages() {
        QFETCH(int, wrong);
        QFETCH(QString, message);
        QFETCH(bool, okEnabled);
        for (int i = 0; i < wrong; ++i)
            type(QStringLiteral("secret%1").arg(i)); // letter case counts
        QCOMPARE(child<QLabel>("LabaPass")->text(), message);
        QCOMPARE(child<QPushButton>("cmdOK")->isEnabled(), okEnabled);
        QVERIFY(!m_opened);
        // The whole wrong entry is selected, so the next typing replaces it.
        auto *box = child<QLineEdit>("txtPassword");
        QCOMPARE(box->selectedText(), QStringLiteral("secret%1").arg(wrong - 1));
        QVERIFY(box->hasFocus());
        QVERIFY(MessageBox::shown().isEmpty());
    }

    void afterFiveWrongEntriesEnterDoesNothing() {
        for (int i = 0; i < 5; ++i)
            type(QStringLiteral("x"));
        type(QStringLiteral("Secret"));
        QVERIFY(!m_opened);
        QVERIFY(m_login->isVisible());
        QCOMPARE(child<QLabel>("LabaPass")->text(), QStringLiteral("不能再试，您必须退出！"));
    }

    void fourWrongThenRightStillOpens() {
        for (int i = 0; i < 4; ++i)
            type(QStringLiteral("x"));
        type(QStringLiteral("Secret"));
        QVERIFY(m_opened);
        QVERIFY(!m_login->isVisible());
    }

    void clickingOkChecksToo() {
        child<QLineEdit>("txtPassword")->setText(QStringLiteral("Secret"));
        QTest::mouseClick(child<QPushButton>("cmdOK"), Qt::LeftButton);
        QVERIFY(m_opened);
    }

    void emptyStoredPasswordTakesAnEmptyEntry() {
        QString error;
        QVERIFY(login::Password::change(m_data->start(), QString(), &error));
        QTest::keyClick(child<QLineEdit>("txtPassword"), Qt::Key_Return);
        QVERIFY(m_opened);
    }

    void escapeAndCancelEndTheLogin_data() {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Esc") << true;
        QTest::newRow("取消") << false;
    }

    void escapeAndCancelEndTheLogin() {
        QFETCH(bool, escape);
        if (escape)
            QTest::keyClick(child<QLineEdit>("txtPassword"), Qt::Key_Escape);
        else
            QTest::mouseClick(child<QPushButton>("cmdCancel"), Qt::LeftButton);
        QVERIFY(!m_login->isVisible());
        QVERIFY(!m_opened);
    }

    // Enter presses the button that has the focus, as in Mirelto's login: on
    // 取消 it ends the login and counts no try.
    void enterOnCancelPressesCancel() {
        child<QLineEdit>("txtPassword")->setText(QStringLiteral("wrong"));
        auto *cancel = child<QPushButton>("cmdCancel");
        cancel->setFocus();
        QVERIFY(cancel->hasFocus());
        QTest::keyClick(cancel, Qt::Key_Return);
        QVERIFY(!m_login->isVisible());
        QVERIFY(!m_opened);
        QCOMPARE(child<QLabel>("LabaPass")->text(), QStringLiteral("请输入密码："));
    }

    // A stored hash asking for gigabytes is not verified: the login says at
    // once that the stored password is damaged, and counts no wrong try.
    void aDamagedStoredPasswordIsSaidAtOnce() {
        QVERIFY(m_data->start().exec(QStringLiteral("UPDATE \"password\" SET \"password\" = ?"),
                                     {QStringLiteral("$argon2id$v=19$m=4194304,t=3,p=1$"
                                                     "c29tZXNhbHRzb21lc2FsdA$aGFzaGhhc2hoYXNo")}));
        type(QStringLiteral("Secret"));
        QVERIFY(!m_opened);
        QCOMPARE(MessageBox::shown().size(), 1);
        QVERIFY(MessageBox::shown().at(0).text.startsWith(
            QStringLiteral("数据文件“Start.sjk”中保存的密码已损坏")));
        QCOMPARE(MessageBox::shown().at(0).icon, MessageBox::Icon::Critical);
        QCOMPARE(child<QLabel>("LabaPass")->text(), QStringLiteral("请输入密码："));
        QVERIFY(child<QPushButton>("cmdOK")->isEnabled());
    }

private:
    template <typename T> T *child(const char *name) {
        T *found = m_login->findChild<T *>(QString::fromUtf8(name));
        if (!found)
            qFatal("no control %s", name);
        return found;
    }

    void type(const QString &text) {
        auto *box = child<QLineEdit>("txtPassword");
        box->setFocus();
        // Typing replaces the selection a wrong entry left.
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
    }

    std::unique_ptr<SetupData> m_data;
    std::unique_ptr<frmLogin1> m_login;
    QPointer<FrmStart> m_opened;
};

QTEST_MAIN(TestFrmLogin1)
#include "tst_frmLogin1.moc"
