#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>

namespace mirelto::cards {

// One change the grid wrote to the card file: a cell of a card rewritten, or a
// card added from the grid's empty last row. Cards are named by their row id,
// so a change is found again after a new query or a reordered result.
struct WrittenChange {
    enum class Kind { CellEdit, CardAdded };
    Kind kind = Kind::CellEdit;
    qint64 rowId = -1;
    QString number;    // the card's 编号 as text, for messages
    int field = -1;    // CellEdit: the field rewritten
    QVariant before;   // CellEdit: the value it held
    QVariant after;    // CellEdit: the value written
    QVariantList card; // CardAdded: the card as it was written
};

// The changes written since the program started, the latest last, so they can
// be taken back one at a time. Free of widgets and of the store.
class EditHistory {
public:
    void record(const WrittenChange &change) { m_changes.append(change); }
    bool isEmpty() const { return m_changes.isEmpty(); }
    int size() const { return static_cast<int>(m_changes.size()); }
    const WrittenChange &latest() const { return m_changes.constLast(); }
    void dropLatest() {
        if (!m_changes.isEmpty())
            m_changes.removeLast();
    }

private:
    QList<WrittenChange> m_changes;
};

} // namespace mirelto::cards
