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
        const QVariantList before = card(row);
        const QScopedValueRollback writing(m_writing, true);
        written = writeCell(row, index.column(), value, &error);
        if (written)
            recordChange(row, index.column(), before);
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

void CardTableModel::recordChange(int row, int column, const QVariantList &before) {
    WrittenChange change;
    change.rowId = m_binding->currentRowId();
    if (change.rowId < 0)
        return;
    change.number = m_binding->text(0);
    if (row >= m_cardRows) {
        change.kind = WrittenChange::Kind::CardAdded;
        for (int i = 0; i < m_binding->fieldCount(); ++i)
            change.card << m_binding->value(i);
    } else {
        change.field = column;
        change.before = before.value(column);
        change.after = m_binding->value(column);
    }
    m_history.record(change);
}

namespace {

// Values as the binding gives them; an empty text and no value are the same
// to the operator.
bool sameValue(const QVariant &a, const QVariant &b) {
    const bool aEmpty = a.isNull() || (a.typeId() == QMetaType::QString && a.toString().isEmpty());
    const bool bEmpty = b.isNull() || (b.typeId() == QMetaType::QString && b.toString().isEmpty());
    if (aEmpty || bEmpty)
        return aEmpty == bEmpty;
    return a == b;
}

} // namespace

bool CardTableModel::undoLatest(QString *message) {
    if (m_history.isEmpty()) {
        *message = QStringLiteral("没有可以撤销的修改。");
        return false;
    }
    if (!hasBinding() || !m_binding->isOpen()) {
        *message = QStringLiteral("无法读取数据库，没有撤销。");
        return false;
    }
    bool keep = false;
    bool undone = false;
    {
        // The binding may read other results meanwhile: the grid is read
        // again once, at the end.
        const QScopedValueRollback writing(m_writing, true);
        undone = takeBack(m_history.latest(), &keep, message);
    }
    if (m_resetPending)
        reload();
    if (!keep)
        m_history.dropLatest();
    return undone;
}

bool CardTableModel::takeBack(const WrittenChange &change, bool *keep, QString *message) {
    store::TableBinding &binding = *m_binding;
    // A card outside the current result is reached through a result of its
    // own, and the operator's result is read again afterwards.
    int row = binding.rowOf(change.rowId);
    const store::RecordSource shown = binding.source();
    const bool elsewhere = row < 0;
    if (elsewhere) {
        if (!binding.setSource({shown.table, QStringLiteral("rowid = ?"), {change.rowId}})) {
            *keep = true;
            *message = binding.errorText();
            return false;
        }
        row = binding.recordCount() > 0 ? 0 : -1;
    }
    auto backToShown = [&] {
        if (elsewhere)
            binding.setSource(shown);
    };
    if (row < 0) {
        *message = change.number.isEmpty()
                       ? QStringLiteral("这张卡片已经被删除，无法撤销对它的修改。")
                       : QStringLiteral("编号 %1 的卡片已经被删除，无法撤销对它的修改。")
                             .arg(change.number);
        backToShown();
        return false;
    }
    binding.setPosition(row);
    const QString cardName = binding.text(0);

    bool done = false;
    if (change.kind == WrittenChange::Kind::CellEdit) {
        const QVariant now = binding.value(change.field);
        if (!sameValue(now, change.after)) {
            *message = QStringLiteral("编号 %1 的卡片的“%2”在修改后又被改动过（现在是“%3”），"
                                      "没有撤销。")
                           .arg(cardName, binding.fieldName(change.field), binding.text(change.field));
            backToShown();
            return false;
        }
        done = binding.setValue(change.field, change.before) && binding.update();
        if (!done) {
            *message = QStringLiteral("无法撤销：") + binding.errorText();
            binding.cancelUpdate();
            *keep = true;
        } else if (!elsewhere) {
            m_cache.forget(row);
            emit dataChanged(index(row, 0), index(row, m_columns - 1));
        }
    } else {
        for (int i = 0; i < binding.fieldCount(); ++i) {
            if (!sameValue(binding.value(i), change.card.value(i))) {
                *message = QStringLiteral("编号 %1 的卡片在添加后又被改动过，没有撤销添加。")
                               .arg(cardName);
                backToShown();
                return false;
            }
        }
        QString error;
        if (elsewhere) {
            done = binding.remove();
            error = binding.errorText();
        } else {
            done = removeCard(row, &error);
        }
        if (!done) {
            *message = QStringLiteral("无法撤销添加：") + error;
            *keep = true;
        }
    }
    backToShown();
    return done;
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
