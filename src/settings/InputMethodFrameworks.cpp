#include "InputMethodFrameworks.h"

#include "Fcitx5InputMethods.h"
#include "IBusInputMethods.h"

#include <QDBusConnection>
#include <QDir>
#include <QFileInfo>

namespace mirelto::settings {

namespace {

// Without a bus address the D-Bus library may try to start a bus of its own;
// with no bus to be found there is no framework to talk to either.
bool sessionBusKnown() {
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(QDir(runtime).filePath(QStringLiteral("bus")));
}

std::unique_ptr<InputMethodFramework> &programFramework() {
    static std::unique_ptr<InputMethodFramework> framework;
    return framework;
}

} // namespace

std::unique_ptr<InputMethodFramework> detectInputMethodFramework() {
    if (sessionBusKnown()) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (Fcitx5InputMethods::isRunning(bus))
            return std::make_unique<Fcitx5InputMethods>(bus);
    }
    // IBus keeps a bus of its own.
    if (const auto address = IBusInputMethods::findAddress()) {
        QDBusConnection bus =
            QDBusConnection::connectToBus(*address, QStringLiteral("mirelto-ibus"));
        if (IBusInputMethods::isRunning(bus))
            return std::make_unique<IBusInputMethods>(bus);
        QDBusConnection::disconnectFromBus(QStringLiteral("mirelto-ibus"));
    }
    return std::make_unique<NoInputMethods>();
}

} // namespace mirelto::settings

namespace mirelto::settings {

InputMethodFramework &programInputMethods() {
    auto &framework = programFramework();
    if (!framework)
        framework = detectInputMethodFramework();
    return *framework;
}

void replaceProgramInputMethods(std::unique_ptr<InputMethodFramework> framework) {
    programFramework() = std::move(framework);
}

} // namespace mirelto::settings
