#include "VaccineTableModel.h"

#include "setup/VaccineEditor.h"

namespace mirelto::setup {

VaccineTableModel::VaccineTableModel(VaccineEditor &editor, QObject *parent)
    : QAbstractTableModel(parent), m_editor(editor) {
    for (int i = 0; i < 4; ++i)
        m_headings << editor.binding().fieldName(i);
    m_rows = m_editor.rows();
}

void VaccineTableModel::reload() {
    beginResetModel();
    m_rows = m_editor.rows();
    endResetModel();
}

int VaccineTableModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int VaccineTableModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_headings.size());
}

QVariant VaccineTableModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size() ||
        (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    const schedule::VaccineRow &row = m_rows.at(index.row());
    switch (index.column()) {
    case 0:
        return row.name;
    case 1:
        return row.reference;
    case 2:
        return row.interval;
    case 3:
        return row.day;
    default:
        return {};
    }
}

QVariant VaccineTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section < m_headings.size() ? QVariant(m_headings.at(section)) : QVariant();
    return QVariant(); // record selectors carry no numbers
}

Qt::ItemFlags VaccineTableModel::flags(const QModelIndex &index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

} // namespace mirelto::setup
