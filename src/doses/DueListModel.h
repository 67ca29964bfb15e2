#pragma once

#include "DueList.h"
#include "DueListOrder.h"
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

    // The list, and the card file its rows' names are read from; `rows`,
    // when given, are its entries' places in `order` (dueListRows()).
    void setList(store::Database &cards, DueEntries list, DueOrder order = {},
                 std::vector<quint32> rows = {});
    // Shows the list in another order. False with a Chinese *error, the
    // rows and their order kept, when the cards cannot be read or the pacer
    // said stop.
    bool sortBy(DueOrder order, store::WorkPacer *pacer, QString *error);
    DueOrder order() const { return m_order; }
    const DueEntries &list() const { return m_list; }
    // Every field of the dose of a row; the names and address empty when
    // they could not be read (read again when next asked for).
    DueDose dose(int row) const;
    // The same for what is printed or exported: nothing, with *error,
    // when the card file could not be read.
    std::optional<DueDose> readDose(int row, QString *error) const;
    // Reads every row, before a print: false (with *error) when the card
    // file could not be read, so no list is printed with blank names.
    bool readAll(QString *error) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    const DueEntry &entryOf(int row) const;

    DueEntries m_list;
    DueOrder m_order;
    std::vector<quint32> m_rows; // the entries' places in m_order; empty for the list's own
    store::Database *m_cards = nullptr;
    std::unique_ptr<DueCardReader> m_reader;
    mutable cards::RowChunkCache m_cache;
    QStringList m_header = dueListHeader();
};

} // namespace mirelto::doses
