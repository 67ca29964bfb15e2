// A framework that takes the bus name but never answers costs one short
// timeout, not one per call: the window never freezes on it.
#include "settings/Fcitx5InputMethods.h"

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace mirelto::settings;

namespace {

// Answers only from the event loop, which does not run while the program's
// own call waits: to that call it is a framework that hangs.
class SilentController : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.fcitx.Fcitx.Controller1")
public slots:
    QString CurrentInputMethodGroup() { return QStringLiteral("Default"); }
    QString CurrentInputMethod() { return QStringLiteral("pinyin"); }
};

class Fcitx5Hang : public ::testing::Test {
protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            GTEST_SKIP() << "dbus-daemon is not installed";
        bus.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--session"), QStringLiteral("--nofork"),
                   QStringLiteral("--print-address=1")});
        ASSERT_TRUE(bus.waitForStarted(3000));
        ASSERT_TRUE(bus.waitForReadyRead(5000));
        address = QString::fromUtf8(bus.readLine()).trimmed();
        ASSERT_FALSE(address.isEmpty());
    }
    void TearDown() override {
        QDBusConnection::disconnectFromBus(QStringLiteral("hanging"));
        QDBusConnection::disconnectFromBus(QStringLiteral("program"));
        bus.terminate();
        bus.waitForFinished(3000);
    }
    QProcess bus;
    QString address;
};

TEST_F(Fcitx5Hang, NoAnswerFailsFastAfterOneTimeout) {
    QDBusConnection hanging = QDBusConnection::connectToBus(address, QStringLiteral("hanging"));
    ASSERT_TRUE(hanging.registerService(Fcitx5InputMethods::Service));
    SilentController controller;
    ASSERT_TRUE(hanging.registerObject(QStringLiteral("/controller"), &controller,
                                       QDBusConnection::ExportAllSlots));

    QDBusConnection program = QDBusConnection::connectToBus(address, QStringLiteral("program"));
    ASSERT_TRUE(Fcitx5InputMethods::isRunning(program, 200));
    Fcitx5InputMethods fcitx(program, 200);

    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(fcitx.installed().isEmpty());
    const qint64 first = timer.restart();
    EXPECT_GE(first, 150);
    EXPECT_LT(first, 2000);

    EXPECT_TRUE(fcitx.current().isEmpty());
    EXPECT_FALSE(fcitx.activate(QStringLiteral("pinyin")));
    EXPECT_FALSE(fcitx.applyOrder({QStringLiteral("pinyin")}));
    EXPECT_LT(timer.elapsed(), 100);
}

TEST_F(Fcitx5Hang, NobodyOnTheNameIsNoFramework) {
    QDBusConnection program = QDBusConnection::connectToBus(address, QStringLiteral("program"));
    EXPECT_FALSE(Fcitx5InputMethods::isRunning(program, 200));
}

} // namespace

#include "Fcitx5HangTest.moc"
