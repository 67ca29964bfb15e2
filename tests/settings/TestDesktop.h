#pragma once

// A throw-away desktop for the input-method tests: its own X server, session
// bus and input-method framework (Fcitx5 or IBus) holding a US keyboard and
// Pinyin. Everything lives in a temporary folder and is ended in reverse
// order (the framework before its X server).

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <functional>

class TestDesktop {
public:
    enum class Framework { Fcitx5, IBus };

    explicit TestDesktop(Framework framework) : m_framework(framework) {}
    ~TestDesktop() { stop(); }

    // Starts everything; on failure *why says what could not start.
    bool start(QString *why) {
        const char *frameworkTool = m_framework == Framework::Fcitx5 ? "fcitx5" : "ibus-daemon";
        const char *settingsTool = m_framework == Framework::IBus ? "gsettings" : "dbus-daemon";
        for (const char *tool : {"Xvfb", "dbus-daemon", frameworkTool, settingsTool}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
                *why = QStringLiteral("%1 is not installed").arg(QString::fromLatin1(tool));
                return false;
            }
        }
        if (!m_dir.isValid() || !writeProfile()) {
            *why = QStringLiteral("no temporary folder for the Fcitx5 profile");
            return false;
        }
        if (!startX(why) || !startBus(why))
            return false;
        return m_framework == Framework::Fcitx5 ? startFcitx(why) : startIBus(why);
    }

    // The environment a program needs to be a client of this desktop.
    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_busAddress);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral("data")));
        env.insert(QStringLiteral("HOME"), path(QStringLiteral("home")));
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        return env;
    }

    void stop() {
        if (m_framework == Framework::IBus && m_imProcess.state() != QProcess::NotRunning) {
            m_imProcess.terminate();
            if (!m_imProcess.waitForFinished(3000))
                m_imProcess.kill();
            m_imProcess.waitForFinished(1000);
        }
        if (m_imProcess.state() != QProcess::NotRunning) {
            // Ask Fcitx5 to end while its X server is still there.
            QDBusConnection bus = QDBusConnection::connectToBus(m_busAddress, busName());
            bus.call(QDBusMessage::createMethodCall(
                         QStringLiteral("org.fcitx.Fcitx5"), QStringLiteral("/controller"),
                         QStringLiteral("org.fcitx.Fcitx.Controller1"), QStringLiteral("Exit")),
                     QDBus::Block, 1000);
            QDBusConnection::disconnectFromBus(busName());
            if (!m_imProcess.waitForFinished(3000)) {
                m_imProcess.kill();
                m_imProcess.waitForFinished(1000);
            }
        }
        for (QProcess *process : {&m_bus, &m_x}) {
            if (process->state() != QProcess::NotRunning) {
                process->terminate();
                if (!process->waitForFinished(3000)) {
                    process->kill();
                    process->waitForFinished(1000);
                }
            }
        }
    }

private:
    QString path(const QString &name) const { return QDir(m_dir.path()).filePath(name); }
    static QString busName() { return QStringLiteral("fcitx5-session-control"); }

    bool writeProfile() {
        QDir root(m_dir.path());
        if (!root.mkpath(QStringLiteral("config/fcitx5")) || !root.mkpath(QStringLiteral("data")) ||
            !root.mkpath(QStringLiteral("home")))
            return false;
        QFile profile(path(QStringLiteral("config/fcitx5/profile")));
        if (!profile.open(QIODevice::WriteOnly))
            return false;
        profile.write("[Groups/0]\nName=Default\nDefault Layout=us\nDefaultIM=pinyin\n\n"
                      "[Groups/0/Items/0]\nName=keyboard-us\nLayout=\n\n"
                      "[Groups/0/Items/1]\nName=pinyin\nLayout=\n\n"
                      "[GroupOrder]\n0=Default\n");
        return true;
    }

    static bool waitFor(const std::function<bool()> &ready, int ms) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms) {
            if (ready())
                return true;
            QThread::msleep(50);
        }
        return ready();
    }

    bool startX(QString *why) {
        // A display number no one uses.
        for (int n = 140; n < 200; ++n) {
            const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(n);
            const QString lock = QStringLiteral("/tmp/.X%1-lock").arg(n);
            if (QFileInfo::exists(socket) || QFileInfo::exists(lock))
                continue;
            m_display = QStringLiteral(":%1").arg(n);
            m_x.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            m_x.start(QStringLiteral("Xvfb"), {m_display, QStringLiteral("-screen"),
                                               QStringLiteral("0"), QStringLiteral("1024x768x24"),
                                               QStringLiteral("-nolisten"), QStringLiteral("tcp")});
            if (!m_x.waitForStarted(3000))
                break;
            if (waitFor([&] { return QFileInfo::exists(socket); }, 5000))
                return true;
            m_x.kill();
            m_x.waitForFinished(1000);
        }
        *why = QStringLiteral("Xvfb could not start");
        return false;
    }

    bool startBus(QString *why) {
        // Services the bus starts (the settings service) live in the temporary home too.
        QProcessEnvironment env = environment();
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        m_bus.setProcessEnvironment(env);
        m_bus.start(QStringLiteral("dbus-daemon"),
                    {QStringLiteral("--session"), QStringLiteral("--nofork"),
                     QStringLiteral("--print-address=1")});
        if (m_bus.waitForStarted(3000) &&
            waitFor([&] { return m_bus.waitForReadyRead(100) || m_bus.canReadLine(); }, 5000)) {
            m_busAddress = QString::fromUtf8(m_bus.readLine()).trimmed();
            if (!m_busAddress.isEmpty())
                return true;
        }
        *why = QStringLiteral("dbus-daemon could not start");
        return false;
    }

    bool startIBus(QString *why) {
        // The engine order lives in the desktop settings, on this bus.
        QProcess settings;
        settings.setProcessEnvironment(environment());
        settings.start(QStringLiteral("gsettings"),
                       {QStringLiteral("set"), QStringLiteral("org.freedesktop.ibus.general"),
                        QStringLiteral("preload-engines"),
                        QStringLiteral("['xkb:us::eng', 'libpinyin']")});
        if (!settings.waitForFinished(10000) || settings.exitCode() != 0) {
            *why = QStringLiteral("gsettings could not store the IBus engines");
            return false;
        }
        m_imProcess.setProcessEnvironment(environment());
        m_imProcess.setProcessChannelMode(QProcess::MergedChannels);
        m_imProcess.setStandardOutputFile(path(QStringLiteral("ibus.log")));
        m_imProcess.start(QStringLiteral("ibus-daemon"),
                          {QStringLiteral("--xim=false"), QStringLiteral("--panel=disable"),
                           QStringLiteral("--replace")});
        if (!m_imProcess.waitForStarted(3000)) {
            *why = QStringLiteral("ibus-daemon could not start");
            return false;
        }
        const QString busDir = path(QStringLiteral("config/ibus/bus"));
        const bool up =
            waitFor([&] { return !QDir(busDir).entryList(QDir::Files).isEmpty(); }, 10000);
        if (!up)
            *why = QStringLiteral("ibus-daemon did not write its address");
        QThread::msleep(500);
        return up;
    }

    bool startFcitx(QString *why) {
        m_imProcess.setProcessEnvironment(environment());
        m_imProcess.setProcessChannelMode(QProcess::MergedChannels);
        m_imProcess.setStandardOutputFile(path(QStringLiteral("fcitx5.log")));
        m_imProcess.start(QStringLiteral("fcitx5"),
                          {QStringLiteral("--disable=wayland,waylandim")});
        if (!m_imProcess.waitForStarted(3000)) {
            *why = QStringLiteral("fcitx5 could not start");
            return false;
        }
        QDBusConnection bus = QDBusConnection::connectToBus(m_busAddress, busName());
        const bool up = waitFor(
            [&] {
                const QDBusMessage reply =
                    bus.call(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                            QStringLiteral("/org/freedesktop/DBus"),
                                                            QStringLiteral("org.freedesktop.DBus"),
                                                            QStringLiteral("NameHasOwner"))
                                 << QStringLiteral("org.fcitx.Fcitx5"),
                             QDBus::Block, 500);
                return !reply.arguments().isEmpty() && reply.arguments().first().toBool();
            },
            10000);
        // Fcitx5 loads Pinyin after its controller is on the bus and answers
        // nothing meanwhile; its log says when it is done.
        const bool ready = up && waitFor(
                                     [&] {
                                         QFile log(path(QStringLiteral("fcitx5.log")));
                                         return log.open(QIODevice::ReadOnly) &&
                                                log.readAll().contains("Loaded addon pinyin");
                                     },
                                     15000);
        QDBusConnection::disconnectFromBus(busName());
        if (up && !ready)
            *why = QStringLiteral("fcitx5 did not load Pinyin");
        if (!up) {
            QFile log(path(QStringLiteral("fcitx5.log")));
            log.open(QIODevice::ReadOnly);
            *why = QStringLiteral("fcitx5 did not come up on its bus: ") +
                   QString::fromUtf8(log.readAll().right(400));
        }
        return ready;
    }

    Framework m_framework;
    QTemporaryDir m_dir;
    QString m_display;
    QString m_busAddress;
    QProcess m_x;
    QProcess m_bus;
    QProcess m_imProcess;
};
