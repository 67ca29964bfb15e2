#pragma once

#include "InputMethodFramework.h"

#include <QStringList>

namespace mirelto::settings {

// The order the operator puts the input methods in: the shown texts and,
// beside them, the framework's names, which always move together.
class InputMethodList {
public:
    static constexpr int MaxEntries = 25;

    // A plain layout shows as "English (American)", an input method by its description.
    static QString shownText(const InputMethod &method);

    // Takes at most MaxEntries entries, in the framework's order.
    void fill(const QList<InputMethod> &methods);
    bool isEmpty() const { return m_names.isEmpty(); }
    int size() const { return static_cast<int>(m_names.size()); }
    const QStringList &shown() const { return m_shown; }
    const QStringList &names() const { return m_names; }

    // The arrow rule for entry k.
    bool canMoveUp(int k) const { return k > 0 && k < size(); }
    bool canMoveDown(int k) const { return k >= 0 && k < size() - 1; }
    // Swap entry k with its neighbour; return the entry to select afterwards
    // (k itself when nothing moved).
    int moveUp(int k);
    int moveDown(int k);

private:
    void swap(int a, int b);

    QStringList m_shown;
    QStringList m_names;
};

} // namespace mirelto::settings
