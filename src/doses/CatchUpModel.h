#pragma once

#include "CatchUpList.h"
#include "DueList.h"
#include "cards/RowChunkCache.h"

#include <QAbstractTableModel>

#include <memory>
#include <optional>

namespace mirelto::doses {

// The missing doses of one catch-up list as a read-only table: the columns of
// catchUpHeader(). It keeps a few numbers per dose and reads the names and
// the address of the rows shown, in chunks, so a list of a million rows
// costs what its screens cost. While the cards are read, the rows found so
// far are added at its end; the whole list then comes in its own order.
class CatchUpModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    ~CatchUpModel() override;

    // Starts an empty list on the card file, to be filled by add().
    void start(store::Database &cards);
    // Adds the rows found so far at the end.
    void add(std::vector<CatchUpEntry> found);
    // The whole list, in its own order.
    void setList(store::Database &cards, CatchUpEntries list);
    const CatchUpEntries &list() const { return m_list; }

    // Shows the list sorted by a column (-1: its own order). The name and
    // address columns read those fields of every row first. False with a
    // Chinese *error, the order kept, when the cards cannot be read or the
    // pacer said stop.
    bool sortBy(int column, Qt::SortOrder direction, store::WorkPacer *pacer, QString *error);
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortDirection() const { return m_direction; }

    // Every field of the row's dose; the names and address empty when they
    // could not be read.
    CatchUpDose dose(int row) const;
    // The same for what is exported: nothing, with *error, when the card
    // file could not be read.
    std::optional<CatchUpDose> readDose(int row, QString *error) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    const CatchUpEntry &entryOf(int row) const;

    CatchUpEntries m_list;
    std::vector<quint32> m_rows; // the entries' places in the order shown; empty for the list's own
    int m_sortColumn = -1;
    Qt::SortOrder m_direction = Qt::AscendingOrder;
    store::Database *m_cards = nullptr;
    std::unique_ptr<DueCardReader> m_reader;
    mutable cards::RowChunkCache m_cache;
    QStringList m_header = catchUpHeader();
};

} // namespace mirelto::doses
