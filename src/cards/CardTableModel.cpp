#include "CardTableModel.h"

#include "store/TableBinding.h"

#include <QPointer>
#include <QScopedValueRollback>
#include <QTimer>

namespace mirelto::cards {

CardTableModel::CardTableModel(store::TableBinding &cards, QObject *parent)
    : QAbstractTableModel(parent), m_binding(&cards) {
    m_cardRows = cards.isOpen() ? cards.recordCount() : 0;
    m_columns = cards.isOpen() ? cards.fieldCount() : 0;
    m_appendRow = cards.isOpen();
    connect(&cards, &store::TableBinding::resultChanged, this,
            &CardTableModel::resultChangedElsewhere);
}

bool CardTableModel::hasBinding() const {
    // The window's bindings close before its grid does; a closing grid that
    // commits an open editor must find nothing to write to.
    return !m_binding.isNull();
}

int CardTableModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : m_cardRows + (m_appendRow ? 1 : 0);
}

int CardTableModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : m_columns;
}

QVariantList CardTableModel::card(int row) const {
    if (row < 0 || row >= m_cardRows || !hasBinding())
        return {};
    return m_cache.row(row, m_cardRows, [this](int r) { return m_binding->recordAt(r); });
}

QVariant CardTableModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || !checkIndex(index) || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    if (index.row() >= m_cardRows || !hasBinding())
        return QString();
    const QVariantList &values =
        m_cache.row(index.row(), m_cardRows, [this](int r) { return m_binding->recordAt(r); });
    const int column = index.column();
    if (column >= values.size() || column >= m_binding->fieldCount())
        return QString();
    return store::TableBinding::asText(m_binding->definition().fields.at(column),
                                       values.at(column));
}

QVariant CardTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < m_columns && hasBinding() ? m_binding->fieldName(section)
                                                                   : QVariant();
    // Row heads stay blank; the row for a new card is marked as grids mark it.
    return section == m_cardRows && m_appendRow ? QStringLiteral("*") : QString();
}

Qt::ItemFlags CardTableModel::flags(const QModelIndex &index) const {
    if (!index.isValid() || !checkIndex(index))
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

bool CardTableModel::setData(const QModelIndex &index, const QVariant &value, int role) {
    if (role != Qt::EditRole || !index.isValid() || !checkIndex(index) || !hasBinding())
        return false;
    const int row = index.row();
    // Leaving a cell unchanged writes nothing (nor adds an empty card).
    if (value.toString() == data(index, Qt::EditRole).toString())
        return true;

    QString error;
    bool written = false;
    {
        const QScopedValueRollback writing(m_writing, true);
        written = writeCell(row, index.column(), value, &error);
    }
    if (m_resetPending) {
        // The binding read its query again: the rows may stand elsewhere now.
        // Reset once the view has finished with the editor.
        QTimer::singleShot(0, this, [this] {
            if (m_resetPending)
                reload();
        });
    } else if (written && row == m_cardRows) {
        // The new card takes the new-card row, and a fresh one follows it.
        m_appendRow = false;
        ++m_cardRows;
        m_cache.forget(row);
        emit dataChanged(this->index(row, 0), this->index(row, m_columns - 1));
        beginInsertRows({}, m_cardRows, m_cardRows);
        m_appendRow = true;
        endInsertRows();
    } else {
        m_cache.forget(row);
        emit dataChanged(this->index(row, 0), this->index(row, m_columns - 1));
    }
    if (!written)
        emit writeRefused(error);
    return written;
}

bool CardTableModel::writeCell(int row, int column, const QVariant &value, QString *error) {
    if (row < m_cardRows) {
        if (!m_binding->setPosition(row)) {
            *error = QStringLiteral("这条记录已经不在数据库中。");
            return false;
        }
    } else {
        m_binding->addNew();
    }
    if (!m_binding->setValue(column, value) || !m_binding->update()) {
        *error = m_binding->errorText();
        m_binding->cancelUpdate();
        return false;
    }
    return true;
}

bool CardTableModel::removeCard(int row, QString *error) {
    if (row < 0 || row >= m_cardRows || !hasBinding()) {
        if (error)
            *error = QStringLiteral("没有选中要删除的记录。");
        return false;
    }
    // Views move their current row off the card as the removal is announced,
    // and may move the binding with it: stand on the card only afterwards.
    beginRemoveRows({}, row, row);
    bool removed = false;
    {
        const QScopedValueRollback writing(m_writing, true);
        removed = m_binding->setPosition(row) && m_binding->remove();
    }
    --m_cardRows;
    m_cache.clear();
    endRemoveRows();
    if (!removed) {
        // The card is still there: show the result as the file holds it.
        if (error)
            *error = m_binding->errorText();
        reload();
    }
    return removed;
}

void CardTableModel::reload() {
    beginResetModel();
    m_resetPending = false;
    m_cache.clear();
    const bool open = hasBinding() && m_binding->isOpen();
    m_cardRows = open ? m_binding->recordCount() : 0;
    m_columns = open ? m_binding->fieldCount() : 0;
    m_appendRow = open;
    endResetModel();
}

void CardTableModel::resultChangedElsewhere() {
    if (m_writing)
        m_resetPending = true;
    else
        reload();
}

} // namespace mirelto::cards
