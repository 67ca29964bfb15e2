#pragma once

#include "DueList.h"

#include <QAbstractTableModel>

namespace mirelto::cards {

// The doses of one due list as a read-only table: the columns of dueListHeader().
class DueListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setDoses(QList<DueDose> doses);
    const QList<DueDose> &doses() const { return m_doses; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    QList<DueDose> m_doses;
    QStringList m_header = dueListHeader();
};

} // namespace mirelto::cards
