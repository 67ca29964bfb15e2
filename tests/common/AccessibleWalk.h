#pragma once

// Walks a window's accessible tree as a screen reader does, through
// QAccessibleInterface alone, and lists what a reader could not name.

#include <QAccessible>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace accessiblewalk {

struct Findings {
    QStringList unnamed; // focusable, shown controls without a name
    QStringList broken;  // children the tree announces but does not give
    int focusable = 0;   // focusable, shown controls met
    int visited = 0;     // interfaces met
};

inline QString describe(QAccessibleInterface *iface) {
    QObject *object = iface->object();
    const QString name = object ? object->objectName() : QString();
    return QStringLiteral("%1 \"%2\" (role %3)")
        .arg(object ? QString::fromLatin1(object->metaObject()->className())
                    : QStringLiteral("(no object)"),
             name)
        .arg(static_cast<int>(iface->role()));
}

// Cells and list entries may be empty (an empty date is a blank cell); their
// names are what they show. Everything else a reader can land on is checked.
inline bool isItem(QAccessible::Role role) {
    switch (role) {
    case QAccessible::Cell:
    case QAccessible::ListItem:
    case QAccessible::TreeItem:
    case QAccessible::Row:
    case QAccessible::RowHeader:
        return true;
    default:
        return false;
    }
}

inline void walk(QAccessibleInterface *iface, const QString &path, Findings *findings,
                 QSet<QAccessible::Id> *seen, int depth = 0) {
    if (!iface || !iface->isValid() || depth > 40)
        return;
    const QAccessible::Id id = QAccessible::uniqueId(iface);
    if (seen->contains(id))
        return;
    seen->insert(id);
    ++findings->visited;

    const QAccessible::State state = iface->state();
    const QString here = path + QStringLiteral(" > ") + describe(iface);
    const bool shown = !state.invisible && !state.offscreen;
    const QString name = iface->text(QAccessible::Name).trimmed();
    // A list named by the entry it shows is not named: the reader says "编号"
    // for the query's field list and never what the list is for.
    const bool echoesValue = iface->role() == QAccessible::ComboBox && !name.isEmpty() &&
                             name == iface->text(QAccessible::Value).trimmed();
    if (shown && iface->role() == QAccessible::ColumnHeader && name.isEmpty())
        findings->unnamed << here;
    else if (shown && state.focusable && !isItem(iface->role())) {
        ++findings->focusable;
        if (name.isEmpty() || echoesValue)
            findings->unnamed << here + QStringLiteral(" name \"%1\"").arg(name);
    }
    // Hidden controls' children stay unread, as a reader leaves them.
    if (state.invisible)
        return;
    const int count = iface->childCount();
    for (int i = 0; i < count; ++i) {
        QAccessibleInterface *child = iface->child(i);
        if (!child) {
            findings->broken << QStringLiteral("%1 child %2 of %3").arg(here).arg(i).arg(count);
            continue;
        }
        walk(child, here, findings, seen, depth + 1);
    }
}

inline Findings walkWindow(QWidget *window) {
    Findings findings;
    QSet<QAccessible::Id> seen;
    walk(QAccessible::queryAccessibleInterface(window), window->objectName(), &findings, &seen);
    return findings;
}

} // namespace accessiblewalk
