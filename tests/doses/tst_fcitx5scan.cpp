// A scan into the dose entry window with a real Fcitx5 in Pinyin mode, in a
// desktop of the test's own (X server, session bus, US keyboard and Pinyin):
// the operator typed the 接种人 with Pinyin on, and the scanner's digits still
// arrive in the code box as the code, none of them taken by the input method.
#include "../settings/TestDesktop.h"
#include "TempFolder.h"

#include "doses/DeskSession.h"
#include "doses/DoseRecords.h"
#include "doses/ui/DoseEntryDialog.h"
#include "settings/InputMethodFrameworks.h"
#include "store/CardFile.h"
#include "store/DataFiles.h"
#include "store/Database.h"
#include "widgets/Fonts.h"
#include "widgets/MessageBox.h"

#include <QInputMethodQueryEvent>
#include <QLineEdit>
#include <QtTest>

#include <cstdio>

using namespace mirelto;

namespace {
const char *const InsideSession = "MIRELTO_FCITX5_SESSION";
const char *const SkipReason = "MIRELTO_FCITX5_SKIP";
} // namespace

class TstFcitx5Scan : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void scanWithPinyinOnArrivesAsTheCode();

private:
    TempFolder m_folder;
    store::DataFiles m_files;
};

void TstFcitx5Scan::initTestCase() {
    const QString skip = qEnvironmentVariable(SkipReason);
    if (!skip.isEmpty())
        QSKIP(qPrintable(QStringLiteral("Fcitx5 could not start here: ") + skip));
    widgets::installFontSubstitutes();
    widgets::MessageBox::setHeadless(true);
    settings::replaceProgramInputMethods(settings::detectInputMethodFramework());
    QCOMPARE(settings::programInputMethods().kind(), QStringLiteral("fcitx5"));
    QString error;
    QVERIFY(store::createCardFile(m_folder.file(QStringLiteral("New.mdb")),
                                  {QStringLiteral("乙肝1")}, &error));
    QStringList errors;
    QVERIFY(store::DataFileSetup::prepare(m_folder.path(), &m_files, &errors));
    QVERIFY(m_files.cards->exec(QStringLiteral(
        "INSERT INTO \"儿童建卡数据库\" (\"编号\", \"姓名\", \"出生日期\", \"乙肝1\") VALUES "
        "(1, '张小', '2026-12-01', '2026-12-01')")));
}

void TstFcitx5Scan::scanWithPinyinOnArrivesAsTheCode() {
    const QDate today(2026, 12, 14);
    doses::VaccineBatch batch;
    batch.vaccine = QStringLiteral("乙肝1");
    batch.batch = QStringLiteral("B2026");
    batch.expiry = QDate(2027, 3, 31);
    batch.dosesPerPackage = 10;
    batch.productCode = QStringLiteral("8123456");
    doses::DeskSession::setGivenBy(QStringLiteral("李护士"));
    doses::DoseEntryDialog dialog(
        *m_files.cards,
        {{QStringLiteral("乙肝1"), QStringLiteral("出生时"), QStringLiteral("零个月"),
          QStringLiteral("无")}},
        {batch}, {{1, QStringLiteral("张小"), QStringLiteral("乙肝1"), {}}}, nullptr, today);
    dialog.show();
    dialog.activateWindow();
    if (!QTest::qWaitForWindowActive(&dialog))
        qWarning("window not active");
    // Pinyin switched on in the 接种人 box, as the operator left it.
    dialog.TxtGivenBy()->setFocus();
    // Switched again until it holds: the first switch may come before the
    // window's input context exists.
    const auto pinyinOn = [] {
        settings::programInputMethods().activate(QStringLiteral("pinyin"));
        QTest::qWait(100);
        return settings::programInputMethods().current() == QStringLiteral("pinyin");
    };
    QTRY_VERIFY_WITH_TIMEOUT(pinyinOn(), 10000);
    // The scanner types into the code box: Qt gives the input method nothing there.
    dialog.TxtCode()->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), dialog.TxtCode());
    QInputMethodQueryEvent query(Qt::ImEnabled);
    QApplication::sendEvent(QApplication::focusObject(), &query);
    QVERIFY(!query.value(Qt::ImEnabled).toBool());
    const QString code = QStringLiteral("81234561234567890123");
    QTest::keyClicks(dialog.TxtCode(), code);
    QCOMPARE(dialog.TxtCode()->text(), code);
    QTest::keyClick(dialog.TxtCode(), Qt::Key_Return);
    const auto records = doses::doseRecordsOf(*m_files.cards, 1);
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.first().code, code);
}

// The test runs twice over: first as the launcher that builds the desktop,
// then inside it as the test proper.
int main(int argc, char **argv) {
    if (qEnvironmentVariableIsSet(InsideSession)) {
        QApplication app(argc, argv);
        TstFcitx5Scan test;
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

#include "tst_fcitx5scan.moc"
