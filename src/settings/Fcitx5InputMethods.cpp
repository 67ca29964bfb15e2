/*
 * Reads and rewrites Fcitx5's current input-method group through its controller object. readGroup
 * makes two calls: one for the current group's name, then one for that group's info, which holds
 * the layout and the list of (input method, layout) entries, decoded through GroupItem. installed
 * joins those entries with the names from AvailableInputMethods. applyOrder reorders the entries
 * and sends the group back under the same name and layout. Apart from m_controller's quiet timer,
 * no state is kept between calls.
 */
#include "Fcitx5InputMethods.h"

#include <QDBusArgument>
#include <QDBusMetaType>

namespace mirelto::settings {

namespace {

// One entry of a group as the controller sends and takes it: a(ss).
struct GroupItem {
    QString name;
    QString layout;
};

// These operators let qdbus_cast and QVariant::fromValue convert QList<GroupItem> to and from the
// a(ss) wire type.
QDBusArgument &operator<<(QDBusArgument &argument, const GroupItem &item) {
    argument.beginStructure();
    argument << item.name << item.layout;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, GroupItem &item) {
    argument.beginStructure();
    argument >> item.name >> item.layout;
    argument.endStructure();
    return argument;
}

} // namespace
} // namespace mirelto::settings

// The metatype declaration is needed for qDBusRegisterMetaType and QVariant::fromValue on
// GroupItem.
Q_DECLARE_METATYPE(mirelto::settings::GroupItem)

namespace mirelto::settings {

const QString Fcitx5InputMethods::Service = QStringLiteral("org.fcitx.Fcitx5");

Fcitx5InputMethods::Fcitx5InputMethods(const QDBusConnection &bus, int timeoutMs)
    : m_controller(bus, Service, QStringLiteral("/controller"),
                   QStringLiteral("org.fcitx.Fcitx.Controller1"), timeoutMs) {
    // Registered in the constructor, before any call can decode or send a group.
    qDBusRegisterMetaType<GroupItem>();
    qDBusRegisterMetaType<QList<GroupItem>>();
}

bool Fcitx5InputMethods::isRunning(QDBusConnection &bus, int timeoutMs) {
    return serviceRunning(bus, Service, timeoutMs);
}

bool Fcitx5InputMethods::readGroup(Group *group) {
    bool ok = false;
    QVariantList reply = m_controller.call(QStringLiteral("CurrentInputMethodGroup"), {}, &ok);
    // If the group name cannot be read, the info call is never made.
    if (!ok || reply.isEmpty())
        return false;
    group->name = reply.first().toString();
    reply = m_controller.call(QStringLiteral("InputMethodGroupInfo"), {group->name}, &ok);
    // The info reply must carry the layout first and the entry array second.
    if (!ok || reply.size() < 2)
        return false;
    group->layout = reply.at(0).toString();
    const auto items = qdbus_cast<QList<GroupItem>>(reply.at(1));
    // Cleared so that a reused Group never keeps entries from an earlier read.
    group->items.clear();
    for (const GroupItem &item : items)
        group->items.append({item.name, item.layout});
    return true;
}

QHash<QString, QString> Fcitx5InputMethods::descriptions() {
    QHash<QString, QString> names;
    bool ok = false;
    const QVariantList reply = m_controller.call(QStringLiteral("AvailableInputMethods"), {}, &ok);
    if (!ok || reply.isEmpty())
        return names;
    // a(ssssssb): unique name, name, native name, icon, label, language, configurable.
    const QDBusArgument argument = reply.first().value<QDBusArgument>();
    // Every field of each structure is read in order, even the ones that are discarded, because
    // the argument is consumed sequentially.
    argument.beginArray();
    while (!argument.atEnd()) {
        QString unique, name, native, icon, label, language;
        bool configurable = false;
        argument.beginStructure();
        argument >> unique >> name >> native >> icon >> label >> language >> configurable;
        argument.endStructure();
        // Keyed by the unique name, which is the name the group entries use.
        names.insert(unique, name);
    }
    argument.endArray();
    return names;
}

QList<InputMethod> Fcitx5InputMethods::installed() {
    Group group;
    if (!readGroup(&group))
        return {};
    // If descriptions fails, the hash is empty and each entry falls back to its own name below.
    const QHash<QString, QString> names = descriptions();
    QList<InputMethod> methods;
    for (const auto &[name, layout] : group.items) {
        Q_UNUSED(layout)
        // Plain layouts come from the keyboard addon and are named after it.
        const bool plain = name.startsWith(QStringLiteral("keyboard-"));
        // Example: "keyboard-us" becomes a plain layout (isInputMethod false); "pinyin" becomes an
        // input method with its description.
        methods.append({name, names.value(name, name), !plain});
    }
    return methods;
}

QStringList Fcitx5InputMethods::order() {
    Group group;
    QStringList names;
    // If the group cannot be read, the result is an empty list.
    if (readGroup(&group)) {
        for (const auto &item : group.items)
            names << item.first;
    }
    return names;
}

QString Fcitx5InputMethods::current() {
    bool ok = false;
    const QVariantList reply = m_controller.call(QStringLiteral("CurrentInputMethod"), {}, &ok);
    return ok && !reply.isEmpty() ? reply.first().toString() : QString();
}

bool Fcitx5InputMethods::activate(const QString &name) {
    bool ok = false;
    // The reply has no content of interest; only whether it arrived matters.
    m_controller.call(QStringLiteral("SetCurrentIM"), {name}, &ok);
    return ok;
}

bool Fcitx5InputMethods::applyOrder(const QStringList &names) {
    Group group;
    if (!readGroup(&group))
        return false;
    QList<GroupItem> ordered;
    // The outer loop follows the caller's order. Unknown names are dropped, and a name listed
    // twice is appended twice. Example: for entries [a, b, c] and names [c, a], the result starts
    // with c, a.
    for (const QString &name : names) {
        for (const auto &[item, layout] : group.items) {
            if (item == name)
                ordered.append({item, layout});
        }
    }
    // Entries past the listed ones keep their places after them.
    for (const auto &[item, layout] : group.items) {
        // Continuing the example, b is appended last, giving [c, a, b].
        if (!names.contains(item))
            ordered.append({item, layout});
    }
    bool ok = false;
    // The group's name and layout are sent back unchanged; only the entry order differs.
    m_controller.call(QStringLiteral("SetInputMethodGroupInfo"),
                      {group.name, group.layout, QVariant::fromValue(ordered)}, &ok);
    return ok;
}

} // namespace mirelto::settings
