#pragma once

#include "EditHistory.h"
#include "RowChunkCache.h"

#include <QAbstractTableModel>
#include <QPointer>

#include "store/TableBinding.h"

namespace mirelto::cards {

// The card grid's table: the current result of the card binding, one column
// per field in field order, and an empty last row in which a new card is
// typed. Rows are read in chunks around those asked for, never all at once;
// the row count is the binding's exact count. Every change is written through
// the binding at once, with the store's checks: a refused value is reported
// by writeRefused() and the cell shows the stored value again.
class CardTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit CardTableModel(store::TableBinding &cards, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // Rows holding cards; the row after them is the empty row for a new card.
    int cardRows() const { return m_cardRows; }
    bool isNewCardRow(int row) const { return m_appendRow && row == m_cardRows; }
    // The stored values of a card, in field order (empty for the new-card row).
    QVariantList card(int row) const;

    // Deletes the card of a row from the card file; false with *error when
    // the store refuses, and nothing changes then.
    bool removeCard(int row, QString *error);

    // False once the binding has closed (its window is closing).
    bool hasBinding() const;

    // Reads the binding's result again (a new query, a change by another program).
    void reload();

    const RowChunkCache &cache() const { return m_cache; }

    // Takes back the latest change written through the grid (a cell edit, or
    // a card added in the empty row), written through the binding with the
    // store's checks like an edit. A change whose card is gone, or was
    // changed again since by someone else, is dropped with a message; a
    // change the store refuses to take back stays, and *message says why.
    // True when a change was taken back.
    bool undoLatest(QString *message);
    const EditHistory &history() const { return m_history; }

signals:
    // A value was refused; the message names the field and the reason.
    void writeRefused(const QString &message);

private:
    bool writeCell(int row, int column, const QVariant &value, QString *error);
    void recordChange(int row, int column, const QVariantList &before);
    bool takeBack(const WrittenChange &change, bool *keep, QString *message);
    void resultChangedElsewhere();

    QPointer<store::TableBinding> m_binding;
    mutable RowChunkCache m_cache;
    int m_cardRows = 0;
    int m_columns = 0;
    bool m_appendRow = false;
    bool m_writing = false;
    bool m_resetPending = false;
    EditHistory m_history;
};

} // namespace mirelto::cards
