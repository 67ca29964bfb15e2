/*
 * Supplies the round-robin neighbour lookup, a default order() built from installed(), and the
 * single entry of the no-framework fallback.
 */
#include "InputMethodFramework.h"

namespace mirelto::settings {

QString InputMethodFramework::neighbour(const QStringList &order, const QString &current,
                                        int step) {
    if (order.isEmpty())
        return {};
    // An unknown current gives indexOf -1, which is raised to 0 so the first entry counts as
    // current.
    const qsizetype at = qMax<qsizetype>(order.indexOf(current), 0);
    const qsizetype size = order.size();
    // The double modulo keeps negative steps in range. Example: size 3, at 0, step -1 gives (-1 %
    // 3 + 3) % 3 = 2, the last entry.
    return order.at(((at + step) % size + size) % size);
}

QStringList InputMethodFramework::order() {
    QStringList names;
    // This default costs a full installed() call; subclasses can answer more cheaply.
    for (const InputMethod &method : installed())
        names << method.name;
    return names;
}

QList<InputMethod> NoInputMethods::installed() {
    return {{QStringLiteral("keyboard-us"), QStringLiteral("English (American)"), false}};
}

} // namespace mirelto::settings
