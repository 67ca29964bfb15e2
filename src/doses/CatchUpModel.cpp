#include "CatchUpModel.h"

#include "store/WorkPacer.h"
#include "text/ChineseOrder.h"


#include <algorithm>
#include <memory>
#include <numeric>

namespace mirelto::doses {

namespace {

constexpr int NumberColumn = 0;
constexpr int ChildColumn = 1;
constexpr int SexColumn = 2;
constexpr int BirthColumn = 3;
constexpr int FatherColumn = 4;
constexpr int AddressColumn = 5;
constexpr int VaccineColumn = 6;
constexpr int DoseColumn = 7;
constexpr int EarliestColumn = 8;
constexpr int OverdueColumn = 9;

// The kept number a column sorts by; the text columns have none.
qint64 keyOf(const CatchUpEntry &e, int column) {
    switch (column) {
    case NumberColumn:
        return e.number;
    case SexColumn:
        return e.sex;
    case BirthColumn:
        return e.birthDay;
    case VaccineColumn:
        return e.group;
    case DoseColumn:
        return e.dose;
    case EarliestColumn:
        return e.earliestDay;
    case OverdueColumn:
        return e.overdueDay;
    default:
        return 0;
    }
}

// Where a text column's field is among those DueCardReader reads.
int fieldOf(int column) {
    return column == ChildColumn ? 0 : column == FatherColumn ? 1 : 2;
}

} // namespace

CatchUpModel::~CatchUpModel() = default;

void CatchUpModel::start(store::Database &cards) {
    CatchUpEntries empty;
    empty.ok = true;
    setList(cards, std::move(empty));
}

void CatchUpModel::add(std::vector<CatchUpEntry> found) {
    if (found.empty())
        return;
    const int first = rowCount();
    beginInsertRows({}, first, first + int(found.size()) - 1);
    m_list.entries.insert(m_list.entries.end(), found.begin(), found.end());
    if (!m_rows.empty()) {
        for (size_t i = m_rows.size(); i < m_list.entries.size(); ++i)
            m_rows.push_back(quint32(i));
    }
    // A chunk read when the list was shorter would miss its new rows.
    m_cache.clear();
    endInsertRows();
}

void CatchUpModel::setList(store::Database &cards, CatchUpEntries list) {
    beginResetModel();
    m_list = std::move(list);
    m_rows.clear();
    m_sortColumn = -1;
    m_direction = Qt::AscendingOrder;
    m_cards = &cards;
    m_reader = std::make_unique<DueCardReader>(cards);
    m_cache.clear();
    endResetModel();
}

bool CatchUpModel::sortBy(int column, Qt::SortOrder direction, store::WorkPacer *pacer,
                          QString *error) {
    if (!m_cards)
        return true;
    const auto &entries = m_list.entries;
    std::vector<quint32> rows;
    if (column >= 0 && column < columnCount()) {
        rows.resize(entries.size());
        std::iota(rows.begin(), rows.end(), 0u);
        const bool text =
            column == ChildColumn || column == FatherColumn || column == AddressColumn;
        std::vector<QByteArray> keys;
        if (text) {
            // The field of each row's card once, as Chinese sorts it (by pinyin).
            const text::ChineseOrder order;
            if (!order.ok()) {
                *error = order.error();
                return false;
            }
            keys.resize(entries.size());
            qint64 lastRowid = -1;
            QByteArray lastKey;
            for (size_t i = 0; i < entries.size(); ++i) {
                if (entries[i].rowid != lastRowid) {
                    const std::optional<QStringList> fields = m_reader->read(entries[i].rowid);
                    if (!fields) {
                        *error = m_reader->error();
                        return false;
                    }
                    lastRowid = entries[i].rowid;
                    lastKey = order.key(fields->at(fieldOf(column)));
                }
                keys[i] = lastKey;
                if (i % 512 == 0 && pacer && !pacer->tick()) {
                    *error = QStringLiteral("已取消。");
                    return false;
                }
            }
        }
        const auto less = [&](quint32 a, quint32 b) {
            if (text)
                return keys[a] < keys[b];
            return keyOf(entries[a], column) < keyOf(entries[b], column);
        };
        // Stable, so rows equal in the column keep the list's own order.
        if (direction == Qt::AscendingOrder)
            std::stable_sort(rows.begin(), rows.end(), less);
        else
            std::stable_sort(rows.begin(), rows.end(),
                             [&](quint32 a, quint32 b) { return less(b, a); });
        if (pacer && !pacer->tick()) {
            *error = QStringLiteral("已取消。");
            return false;
        }
    } else {
        column = -1;
    }
    beginResetModel();
    m_rows = std::move(rows);
    m_sortColumn = column;
    m_direction = direction;
    m_cache.clear();
    endResetModel();
    return true;
}

void CatchUpModel::sort(int column, Qt::SortOrder order) {
    QString unused;
    sortBy(column, order, nullptr, &unused);
}

CatchUpDose CatchUpModel::dose(int row) const {
    QString unused;
    if (const std::optional<CatchUpDose> read = readDose(row, &unused))
        return *read;
    if (row < 0 || row >= rowCount())
        return {};
    return catchUpDoseOf(entryOf(row), {});
}

std::optional<CatchUpDose> CatchUpModel::readDose(int row, QString *error) const {
    if (row < 0 || row >= rowCount() || !m_reader)
        return CatchUpDose{};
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
    return catchUpDoseOf(entryOf(row), {fields.value(0).toString(), fields.value(1).toString(),
                                        fields.value(2).toString()});
}

const CatchUpEntry &CatchUpModel::entryOf(int row) const {
    const auto place = static_cast<size_t>(row);
    return m_list.entries[m_rows.empty() ? place : m_rows[place]];
}

int CatchUpModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_list.entries.size());
}

int CatchUpModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_header.size());
}

QVariant CatchUpModel::data(const QModelIndex &index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    if (role == Qt::DisplayRole)
        return catchUpRow(dose(index.row())).at(index.column());
    if (role == Qt::TextAlignmentRole &&
        (index.column() == NumberColumn || index.column() == DoseColumn))
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant CatchUpModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < m_header.size())
        return m_header.at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

} // namespace mirelto::doses
