#include "DueListModel.h"

namespace mirelto::doses {

namespace {
constexpr int NumberColumn = 0;
constexpr int OverdueColumn = 6;
} // namespace

DueListModel::~DueListModel() = default;

void DueListModel::setList(store::Database &cards, DueEntries list) {
    beginResetModel();
    m_list = std::move(list);
    m_reader = std::make_unique<DueCardReader>(cards);
    m_cache.clear();
    endResetModel();
}

DueDose DueListModel::dose(int row) const {
    if (row < 0 || row >= rowCount() || !m_reader)
        return {};
    const QVariantList &fields = m_cache.row(row, rowCount(), [this](int r) {
        QVariantList read;
        for (const QString &field : m_reader->read(m_list.entries[static_cast<size_t>(r)].rowid))
            read << field;
        return read;
    });
    const DueEntry &entry = m_list.entries[static_cast<size_t>(row)];
    return dueDoseOf(m_list, entry, fields.value(0).toString(), fields.value(1).toString(),
                     fields.value(2).toString());
}

int DueListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_list.entries.size());
}

int DueListModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_header.size());
}

QVariant DueListModel::data(const QModelIndex &index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    if (role == Qt::DisplayRole)
        return dueListRow(dose(index.row())).at(index.column());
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

} // namespace mirelto::doses
