/*
 * Talks to IBus over the daemon's own bus, with two callers on the same object: the IBus interface
 * for engine lookups and switching, and the Properties interface for the global engine and the
 * preload list. The order is kept in desktop settings and read and written by running the
 * gsettings tool, whose list text parseList and formatList convert. readEngine unpacks engine
 * descriptions from both kinds of reply. applyOrder writes the new order to both settings keys and
 * also sets it on the daemon.
 */
#include "IBusInputMethods.h"

#include <QDBusArgument>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

namespace mirelto::settings {

namespace {

// The interface name is the same string as the service name.
const QString Interface = QStringLiteral("org.freedesktop.IBus");
const QString Schema = QStringLiteral("org.freedesktop.ibus.general");

// An engine description as the daemon sends it, a structure whose first
// fields are the type name, attachments, the engine's name and its long name.
struct EngineNames {
    QString name;
    QString longName;
};

// Returns the engine's name and long name; only the first four fields of the structure are read.
std::optional<EngineNames> readEngine(const QVariant &value) {
    // The global engine comes as a variant property holding a variant.
    QVariant inner = value;
    // The loop unwraps any number of nested variant layers.
    while (inner.metaType() == QMetaType::fromType<QDBusVariant>())
        inner = qvariant_cast<QDBusVariant>(inner).variant();
    if (!inner.canConvert<QDBusArgument>())
        return std::nullopt;
    const QDBusArgument argument = inner.value<QDBusArgument>();
    if (argument.currentType() != QDBusArgument::StructureType)
        return std::nullopt;
    QString typeName;
    QVariantMap attachments;
    EngineNames names;
    argument.beginStructure();
    argument >> typeName >> attachments >> names.name >> names.longName;
    argument.endStructure();
    return names;
}

// Returns the trimmed contents of the first of the two files that opens, or an empty string if
// neither does.
QString machineId() {
    for (const char *path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        QFile file(QString::fromLatin1(path));
        if (file.open(QIODevice::ReadOnly))
            return QString::fromLatin1(file.readAll()).trimmed();
    }
    return {};
}

} // namespace

const QString IBusInputMethods::Service = QStringLiteral("org.freedesktop.IBus");

IBusInputMethods::IBusInputMethods(const QDBusConnection &bus, int timeoutMs)
    : m_daemon(bus, Service, QStringLiteral("/org/freedesktop/IBus"), Interface, timeoutMs),
      m_properties(bus, Service, QStringLiteral("/org/freedesktop/IBus"),
                   QStringLiteral("org.freedesktop.DBus.Properties"), timeoutMs),
      m_timeoutMs(timeoutMs) {}

// Example: with DISPLAY ":0", host stays "unix" and display becomes "0". With DISPLAY "box:1.0",
// host is "box" and display is "1", because the pattern stops after the digits. A set
// WAYLAND_DISPLAY is used whole, with host "unix".
std::optional<QString> IBusInputMethods::findAddress() {
    const QString fromEnvironment = qEnvironmentVariable("IBUS_ADDRESS");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    // ~/.config/ibus/bus/<machine id>-<host>-<display number>
    QString display = qEnvironmentVariable("WAYLAND_DISPLAY");
    QString host = QStringLiteral("unix");
    if (display.isEmpty()) {
        const QString x = qEnvironmentVariable("DISPLAY");
        static const QRegularExpression form(QStringLiteral("^([^:]*):(\\d+)"));
        const QRegularExpressionMatch match = form.match(x);
        // With neither display variable usable, no file name can be formed.
        if (!match.hasMatch())
            return std::nullopt;
        if (!match.captured(1).isEmpty())
            host = match.captured(1);
        display = match.captured(2);
    }
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty())
        config = QDir::home().filePath(QStringLiteral(".config"));
    QFile file(
        QDir(config).filePath(QStringLiteral("ibus/bus/%1-%2-%3").arg(machineId(), host, display)));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray &line : file.readAll().split('\n')) {
        // 13 is the length of "IBUS_ADDRESS="; the first such line wins.
        if (line.startsWith("IBUS_ADDRESS="))
            return QString::fromUtf8(line.mid(13)).trimmed();
    }
    return std::nullopt;
}

bool IBusInputMethods::isRunning(QDBusConnection &bus, int timeoutMs) {
    return serviceRunning(bus, Service, timeoutMs);
}

// The wait is at least 1000 ms. A tool that fails to start, times out, crashes or exits nonzero is
// killed and given 100 ms to end, and the result is nullopt. Otherwise the trimmed standard output
// is returned.
std::optional<QString> IBusInputMethods::gsettings(const QStringList &arguments) {
    QProcess process;
    process.start(QStringLiteral("gsettings"), arguments);
    if (!process.waitForFinished(qMax(m_timeoutMs, 1000)) ||
        process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        process.kill();
        process.waitForFinished(100);
        return std::nullopt;
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QStringList IBusInputMethods::parseList(const QString &text) {
    QStringList names;
    // Captures each single-quoted item and allows backslash escapes inside it. Example:
    // "['xkb:us::eng', 'pinyin']" gives [xkb:us::eng, pinyin]. Text outside quotes is ignored, so
    // "[]" gives an empty list.
    static const QRegularExpression quoted(QStringLiteral("'((?:[^'\\\\]|\\\\.)*)'"));
    auto it = quoted.globalMatch(text);
    while (it.hasNext()) {
        QString name = it.next().captured(1);
        name.replace(QStringLiteral("\\'"), QStringLiteral("'"));
        name.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
        names << name;
    }
    return names;
}

QString IBusInputMethods::formatList(const QStringList &names) {
    QStringList quoted;
    for (QString name : names) {
        // Backslashes are doubled before quotes are escaped; otherwise the backslash added before
        // a quote would be doubled too. Example: it's becomes 'it\'s'.
        name.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
        name.replace(QStringLiteral("'"), QStringLiteral("\\'"));
        quoted << QLatin1Char('\'') + name + QLatin1Char('\'');
    }
    // Example: [a, b] gives "['a', 'b']"; an empty list gives "[]".
    return QLatin1Char('[') + quoted.join(QStringLiteral(", ")) + QLatin1Char(']');
}

QStringList IBusInputMethods::order() {
    const auto text = gsettings({QStringLiteral("get"), Schema, QStringLiteral("preload-engines")});
    // If gsettings fails, the result is an empty order.
    return text ? parseList(*text) : QStringList();
}

QList<InputMethod> IBusInputMethods::installed() {
    const QStringList names = order();
    // With no preload entries, the daemon is not asked at all.
    if (names.isEmpty())
        return {};
    QHash<QString, QString> longNames;
    bool ok = false;
    // All names go as one string-array argument.
    const QVariantList reply = m_daemon.call(QStringLiteral("GetEnginesByNames"), {names}, &ok);
    if (ok && !reply.isEmpty() && reply.first().canConvert<QDBusArgument>()) {
        const QDBusArgument list = reply.first().value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd()) {
            QDBusVariant element;
            list >> element;
            // Elements that are not engine structures are skipped.
            if (const auto engine = readEngine(QVariant::fromValue(element)))
                longNames.insert(engine->name, engine->longName);
        }
        list.endArray();
    }
    QList<InputMethod> methods;
    for (const QString &name : names) {
        // Plain layouts are the daemon's own keyboard engines.
        const bool plain = name.startsWith(QStringLiteral("xkb:"));
        methods.append({name, longNames.value(name, name), !plain});
    }
    return methods;
}

QString IBusInputMethods::current() {
    bool ok = false;
    const QVariantList reply =
        m_properties.call(QStringLiteral("Get"), {Interface, QStringLiteral("GlobalEngine")}, &ok);
    if (!ok || reply.isEmpty())
        return {};
    const auto engine = readEngine(reply.first());
    return engine ? engine->name : QString();
}

bool IBusInputMethods::activate(const QString &name) {
    bool ok = false;
    m_daemon.call(QStringLiteral("SetGlobalEngine"), {name}, &ok);
    return ok;
}

bool IBusInputMethods::applyOrder(const QStringList &names) {
    // The caller's names come first, unknown ones included, and the current preload entries not
    // listed follow in their present order. Example: preload [a, b, c] with names [c] gives [c, a,
    // b].
    QStringList ordered = names;
    for (const QString &name : order()) {
        if (!ordered.contains(name))
            ordered << name;
    }
    const QString list = formatList(ordered);
    // The && short-circuits, so engines-order is written only after preload-engines was written
    // successfully.
    const bool stored =
        gsettings({QStringLiteral("set"), Schema, QStringLiteral("preload-engines"), list}) &&
        gsettings({QStringLiteral("set"), Schema, QStringLiteral("engines-order"), list});
    bool told = false;
    // The daemon is told even when gsettings failed; true is returned only when both the settings
    // and the daemon took the order.
    m_properties.call(
        QStringLiteral("Set"),
        {Interface, QStringLiteral("PreloadEngines"), QVariant::fromValue(QDBusVariant(ordered))},
        &told);
    return stored && told;
}

} // namespace mirelto::settings
