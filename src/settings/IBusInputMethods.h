#pragma once

#include "DBusCaller.h"
#include "InputMethodFramework.h"

#include <optional>

namespace mirelto::settings {

// IBus through its own bus: the engines of the preload list in its order
// (kept in the desktop settings, read and written with the gsettings tool),
// their names from the daemon, and the global engine.
class IBusInputMethods : public InputMethodFramework {
public:
    static const QString Service;

    explicit IBusInputMethods(const QDBusConnection &bus, int timeoutMs = 1000);
    // The daemon's bus address: IBUS_ADDRESS, else the address file IBus
    // writes for this machine and display.
    static std::optional<QString> findAddress();
    static bool isRunning(QDBusConnection &bus, int timeoutMs = 1000);

    QString kind() const override { return QStringLiteral("ibus"); }
    QList<InputMethod> installed() override;
    QStringList order() override;
    QString current() override;
    bool activate(const QString &name) override;
    bool applyOrder(const QStringList &names) override;

    // The preload list as gsettings prints it and takes it ("['a', 'b']").
    static QStringList parseList(const QString &text);
    static QString formatList(const QStringList &names);

private:
    std::optional<QString> gsettings(const QStringList &arguments);

    DBusCaller m_daemon;
    DBusCaller m_properties;
    int m_timeoutMs;
};

} // namespace mirelto::settings
