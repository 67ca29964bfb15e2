#pragma once

#include "DueList.h"
#include "cards/RowChunkCache.h"

#include <QAbstractTableModel>

#include <memory>

namespace mirelto::doses {

// The doses of one due list as a read-only table: the columns of
// dueListHeader(). It keeps a few numbers per dose and reads the names and
// the address of the rows shown, in chunks, like the card grid, so a list of
// millions of overdue doses costs what its screens cost.
class DueListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    ~DueListModel() override;

    // The list, and the card file its rows' names are read from.
    void setList(store::Database &cards, DueEntries list);
    const DueEntries &list() const { return m_list; }
    // Every field of the dose of a row.
    DueDose dose(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    DueEntries m_list;
    std::unique_ptr<DueCardReader> m_reader;
    mutable cards::RowChunkCache m_cache;
    QStringList m_header = dueListHeader();
};

} // namespace mirelto::doses
