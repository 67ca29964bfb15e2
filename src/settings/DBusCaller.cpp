/*
 * Sends blocking method calls to one service, path and interface, each bounded by timeoutMs. After
 * a call gets no answer in time, m_sinceTimeout makes later calls return empty at once for
 * QuietAfterTimeoutMs. serviceRunning uses a caller on the bus daemon to ask NameHasOwner.
 */
#include "DBusCaller.h"

#include <QDBusError>

namespace mirelto::settings {

DBusCaller::DBusCaller(const QDBusConnection &bus, const QString &service, const QString &path,
                       const QString &interface, int timeoutMs)
    : m_bus(bus), m_service(service), m_path(path), m_interface(interface), m_timeoutMs(timeoutMs) {
}

QVariantList DBusCaller::call(const QString &method, const QVariantList &arguments, bool *ok) {
    // ok is cleared first, so every early return below reports failure.
    if (ok)
        *ok = false;
    if (!m_bus.isConnected())
        return {};
    // Example: a timeout at t=0 makes a call at t=2500 ms return empty without sending; a call at
    // t=3000 ms is sent again.
    if (m_sinceTimeout.isValid() && m_sinceTimeout.elapsed() < QuietAfterTimeoutMs)
        return {};
    QDBusMessage message = QDBusMessage::createMethodCall(m_service, m_path, m_interface, method);
    message.setArguments(arguments);
    const QDBusMessage reply = m_bus.call(message, QDBus::Block, m_timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        const QString error = reply.errorName();
        // Only no-answer errors start the quiet period; any other error reply fails just this
        // call.
        if (error == QDBusError::errorString(QDBusError::NoReply) ||
            error == QDBusError::errorString(QDBusError::Timeout) ||
            error == QDBusError::errorString(QDBusError::TimedOut))
            m_sinceTimeout.start();
        return {};
    }
    // Any real reply ends a quiet period.
    m_sinceTimeout.invalidate();
    if (ok)
        *ok = true;
    return reply.arguments();
}

bool serviceRunning(QDBusConnection &bus, const QString &service, int timeoutMs) {
    if (!bus.isConnected())
        return false;
    // A new caller for each query, so no quiet period carries over from earlier queries.
    DBusCaller daemon(bus, QStringLiteral("org.freedesktop.DBus"),
                      QStringLiteral("/org/freedesktop/DBus"),
                      QStringLiteral("org.freedesktop.DBus"), timeoutMs);
    bool ok = false;
    const QVariantList reply = daemon.call(QStringLiteral("NameHasOwner"), {service}, &ok);
    // True only when the reply arrived, has an argument and that argument is true.
    return ok && !reply.isEmpty() && reply.first().toBool();
}

} // namespace mirelto::settings
