#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QString>
#include <QVariantList>

namespace mirelto::settings {

// Method calls to one D-Bus object with a short timeout. A call that gets no
// answer in time makes the next calls fail at once for a few seconds, so a
// hanging framework costs one timeout, not one per focus change.
class DBusCaller {
public:
    DBusCaller(const QDBusConnection &bus, const QString &service, const QString &path,
               const QString &interface, int timeoutMs);

    // The reply's arguments, or nothing (ok false) on an error or no answer.
    QVariantList call(const QString &method, const QVariantList &arguments = {},
                      bool *ok = nullptr);
    QDBusConnection &bus() { return m_bus; }
    const QString &service() const { return m_service; }
    int timeoutMs() const { return m_timeoutMs; }

    static constexpr int QuietAfterTimeoutMs = 3000;

private:
    QDBusConnection m_bus;
    QString m_service;
    QString m_path;
    QString m_interface;
    int m_timeoutMs;
    QElapsedTimer m_sinceTimeout;
};

// Whether a service has an owner on the bus, asked with the same short timeout.
bool serviceRunning(QDBusConnection &bus, const QString &service, int timeoutMs);

} // namespace mirelto::settings
