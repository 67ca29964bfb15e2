// The main window while the database server stops answering the desk (its
// processes stopped, on a server of the test's own): the window keeps
// turning, says under its menu that the server does not answer, and stops
// saying it once the server goes on.
#include "OwnTestServer.h"
#include "TempFolder.h"

#include "shell/ui/CardFileWatch.h"
#include "shell/ui/FrmGen.h"
#include "store/CardFileLock.h"
#include "store/DataFiles.h"
#include "store/Engine.h"
#include "widgets/Fonts.h"
#include "widgets/MessageBox.h"

#include <QLabel>
#include <QtTest>

#include <memory>

using namespace mirelto;

class TstServerAway : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void theWindowSaysWhileTheServerDoesNotAnswer();

private:
    std::unique_ptr<OwnTestServer> m_server;
};

void TstServerAway::initTestCase() {
    widgets::installFontSubstitutes();
    widgets::MessageBox::setHeadless(true);
    m_server = std::make_unique<OwnTestServer>();
    if (!m_server->started())
        QSKIP(qPrintable(QStringLiteral("no server of the test's own: ") + m_server->problem()));
    store::ServerAddress address;
    address.host = m_server->folder();
    address.database = QStringLiteral("mirelto_test");
    address.user = QStringLiteral("mirelto");
    store::Engine::useServer(address);
}

void TstServerAway::cleanupTestCase() {
    store::Engine::useFiles();
    m_server.reset();
}

void TstServerAway::theWindowSaysWhileTheServerDoesNotAnswer() {
    TempFolder folder;
    store::CardFileLock lock(folder.path());
    QString error;
    QVERIFY2(lock.lockShared(5000, &error), qPrintable(error));
    store::CardFileLock::setDeskLock(&lock);
    const auto forget = qScopeGuard([] { store::CardFileLock::setDeskLock(nullptr); });
    // Looks more often than a desk's 5 s, so the test takes seconds.
    shell::CardFileWatch watch(lock, 500, 2000);
    store::DataFiles files;
    QStringList errors;
    QVERIFY2(store::DataFileSetup::prepare(folder.path(), &files, &errors),
             qPrintable(errors.join(QLatin1Char('\n'))));
    shell::FrmGen window(files);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(1200);
    QVERIFY(!window.LabServer()->isVisible());

    QVERIFY(m_server->act("freeze"));
    auto thaw = qScopeGuard([this] { m_server->act("thaw"); });
    QTRY_VERIFY_WITH_TIMEOUT(window.LabServer()->isVisible(), 5000);
    QCOMPARE(window.LabServer()->text(), QStringLiteral("数据库服务器没有应答，正在重试……"));
    // The window goes on meanwhile: its clock keeps going.
    const QString before = window.LabTime()->text();
    QTRY_VERIFY_WITH_TIMEOUT(window.LabTime()->text() != before, 3000);
    QVERIFY(window.LabServer()->isVisible());

    thaw.dismiss();
    QVERIFY(m_server->act("thaw"));
    QTRY_VERIFY_WITH_TIMEOUT(!window.LabServer()->isVisible(), 3000);
    QCOMPARE(lock.keepHeld(&error), store::CardFileLock::Outcome::Locked);
}

QTEST_MAIN(TstServerAway)
#include "tst_serveraway.moc"
