/*
 * Keeps the shown texts and the framework names in two parallel lists, filled together and swapped
 * together, so an index picks the same entry in both.
 */
#include "InputMethodList.h"

namespace mirelto::settings {

QString InputMethodList::shownText(const InputMethod &method) {
    // Every plain layout shows the same text, whatever its name.
    return method.isInputMethod ? method.description : QStringLiteral("English (American)");
}

void InputMethodList::fill(const QList<InputMethod> &methods) {
    m_shown.clear();
    m_names.clear();
    for (const InputMethod &method : methods) {
        // Entries beyond MaxEntries (25) are dropped.
        if (m_names.size() == MaxEntries)
            break;
        m_shown << shownText(method);
        m_names << method.name;
    }
}

void InputMethodList::swap(int a, int b) {
    // Both lists are swapped together so that index k still names the same entry in each.
    m_shown.swapItemsAt(a, b);
    m_names.swapItemsAt(a, b);
}

int InputMethodList::moveUp(int k) {
    // Out-of-range moves, such as moveUp(0), return k unchanged.
    if (!canMoveUp(k))
        return k;
    swap(k, k - 1);
    return k - 1;
}

int InputMethodList::moveDown(int k) {
    if (!canMoveDown(k))
        return k;
    swap(k, k + 1);
    return k + 1;
}

} // namespace mirelto::settings
