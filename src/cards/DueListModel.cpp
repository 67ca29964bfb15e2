#include "DueListModel.h"

namespace mirelto::cards {

namespace {
constexpr int NumberColumn = 0;
constexpr int OverdueColumn = 6;
} // namespace

void DueListModel::setDoses(QList<DueDose> doses) {
    beginResetModel();
    m_doses = std::move(doses);
    endResetModel();
}

int DueListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_doses.size());
}

int DueListModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_header.size());
}

QVariant DueListModel::data(const QModelIndex &index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    if (role == Qt::DisplayRole)
        return dueListRow(m_doses.at(index.row())).at(index.column());
    if (role == Qt::TextAlignmentRole &&
        (index.column() == NumberColumn || index.column() == OverdueColumn))
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant DueListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < m_header.size())
        return m_header.at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

} // namespace mirelto::cards
