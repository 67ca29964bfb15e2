#include "DueListModel.h"

namespace mirelto::doses {

namespace {
constexpr int NumberColumn = 0;
constexpr int OverdueColumn = 6;
} // namespace

DueListModel::~DueListModel() = default;

void DueListModel::setList(store::Database &cards, DueEntries list, DueOrder order,
                           std::vector<quint32> rows) {
    beginResetModel();
    m_list = std::move(list);
    m_order = order;
    m_rows = std::move(rows);
    m_cards = &cards;
    m_reader = std::make_unique<DueCardReader>(cards);
    m_cache.clear();
    endResetModel();
}

bool DueListModel::sortBy(DueOrder order, store::WorkPacer *pacer, QString *error) {
    if (!m_cards)
        return true;
    // Ordered aside: while the cards are read the window repaints these rows.
    std::vector<quint32> rows;
    if (order != DueOrder{} && !dueListRows(*m_cards, m_list, order, pacer, &rows, error))
        return false;
    beginResetModel();
    m_rows = std::move(rows);
    m_order = order;
    m_cache.clear();
    endResetModel();
    return true;
}

void DueListModel::sort(int column, Qt::SortOrder order) {
    sortBy({column, order}, nullptr, nullptr);
}

DueDose DueListModel::dose(int row) const {
    QString unused;
    if (const std::optional<DueDose> read = readDose(row, &unused))
        return *read;
    if (row < 0 || row >= rowCount())
        return {};
    return dueDoseOf(m_list, m_list.entries[static_cast<size_t>(row)], {}, {}, {});
}

std::optional<DueDose> DueListModel::readDose(int row, QString *error) const {
    if (row < 0 || row >= rowCount() || !m_reader)
        return DueDose{};
    // A row that could not be read is kept as no fields at all.
    const QVariantList &fields = m_cache.row(row, rowCount(), [this](int r) {
        QVariantList read;
        if (const auto texts = m_reader->read(entryOf(r).rowid)) {
            for (const QString &field : *texts)
                read << field;
        }
        return read;
    });
    if (fields.isEmpty()) {
        *error = m_reader->error();
        m_cache.forget(row); // read again next time, not kept blank
        return std::nullopt;
    }
    const DueEntry &entry = entryOf(row);
    return dueDoseOf(m_list, entry, fields.value(0).toString(), fields.value(1).toString(),
                     fields.value(2).toString());
}

bool DueListModel::readAll(QString *error) const {
    for (int row = 0; row < rowCount(); ++row) {
        if (!readDose(row, error))
            return false;
    }
    return true;
}

const DueEntry &DueListModel::entryOf(int row) const {
    const auto place = static_cast<size_t>(row);
    return m_list.entries[m_rows.empty() ? place : m_rows[place]];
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
