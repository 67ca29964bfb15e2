/*
 * Presents a card table view to screen readers as an accessible table whose header and data cells
 * are made only when asked for. The grid maps flat child indices to (row, column) places, with -1
 * standing for the header row and the row-head column, and keeps the registered id of each made
 * cell in m_cells by place. The cells are forgotten whenever the model's rows or columns change,
 * and cut back to the headers and the current cell once too many build up, on a later turn of the
 * event loop. Each cell looks the grid up again through its view for names and header cells, and
 * the selection queries and changes go straight to the view's selection model.
 */
#include "CardGridAccessible.h"

#include "cards/CardTableModel.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace mirelto::cards {

namespace {

// Only a QTableView whose model is a CardTableModel gets the grid interface; for any other class
// or model this returns null and is left to other factories.
QAccessibleInterface *cardGridFactory(const QString &className, QObject *object) {
    if (className != QLatin1String("QTableView"))
        return nullptr;
    auto *view = qobject_cast<QTableView *>(object);
    if (!view || !qobject_cast<const CardTableModel *>(view->model()))
        return nullptr;
    return new CardGridAccessible(view);
}

// Accessibility rectangles are in screen coordinates: the rectangle keeps its size and only its
// corner is moved from widget to global coordinates.
QRect onScreen(const QWidget *widget, const QRect &local) {
    return QRect(widget->mapToGlobal(local.topLeft()), local.size());
}

} // namespace

void CardGridAccessible::adopt(QTableView *view) {
    // The factory list ignores a factory it already holds.
    QAccessible::installFactory(cardGridFactory);
    // An interface made for the view before the factory was installed stays cached; deleting it
    // makes the next query build a CardGridAccessible through the factory.
    QAccessibleInterface *made = QAccessible::queryAccessibleInterface(view);
    if (made && !dynamic_cast<CardGridAccessible *>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

CardGridAccessible::CardGridAccessible(QTableView *view)
    : QAccessibleWidget(view, QAccessible::Table), m_modelWatch(std::make_unique<QObject>()) {
    // Any change of rows or columns moves cells to other places: they are
    // made again when next asked for. The view tells only a listening
    // reader's bridge of such changes; the model tells always.
    const QAbstractItemModel *model = view->model();
    const auto forget = [this] { forgetCells(); };
    // The connections hang on m_modelWatch, which this interface owns, so they end with it and
    // forget never runs on a destroyed grid.
    QObject *watch = m_modelWatch.get();
    QObject::connect(model, &QAbstractItemModel::modelReset, watch, forget);
    QObject::connect(model, &QAbstractItemModel::layoutChanged, watch, forget);
    QObject::connect(model, &QAbstractItemModel::rowsInserted, watch, forget);
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, watch, forget);
    QObject::connect(model, &QAbstractItemModel::columnsInserted, watch, forget);
    QObject::connect(model, &QAbstractItemModel::columnsRemoved, watch, forget);
}

// Every cell interface this grid registered is deleted with it.
CardGridAccessible::~CardGridAccessible() {
    forgetCells();
}

QTableView *CardGridAccessible::view() const {
    return static_cast<QTableView *>(object());
}

void CardGridAccessible::forgetCells() const {
    // The ids are taken out of m_cells before any interface is deleted, so the map never names a
    // deleted interface while the loop runs.
    const auto kept = m_cells;
    m_cells.clear();
    for (QAccessible::Id id : kept)
        QAccessible::deleteAccessibleInterface(id);
}

// Keeps the headers and the current cell, which a reader comes back to.
void CardGridAccessible::trimCells() {
    // Cleared first, so that a cell made after this trim can queue the next one.
    m_trimQueued = false;
    const QModelIndex current = view()->currentIndex();
    for (auto it = m_cells.begin(); it != m_cells.end();) {
        const QPair<int, int> place = it.key();
        const bool header = place.first == -1;
        const bool focus =
            current.isValid() && place.first == current.row() && place.second == current.column();
        if (header || focus) {
            ++it;
            continue;
        }
        QAccessible::deleteAccessibleInterface(it.value());
        // erase gives the next entry, so the walk goes on without skipping one.
        it = m_cells.erase(it);
    }
}

// --- Tree ----------------------------------------------------------------------

QString CardGridAccessible::text(QAccessible::Text t) const {
    if (t != QAccessible::Description)
        return QAccessibleWidget::text(t);
    // The card the grid stands on, named by its number.
    const QModelIndex current = view()->currentIndex();
    if (!current.isValid())
        return QAccessibleWidget::text(t);
    return QStringLiteral("当前卡片：") + rowDescription(current.row());
}

int CardGridAccessible::childIndex(int row, int column) const {
    // Header row and row-head column shift every place by one. With 3 columns, row 0 column 1
    // gives (0 + 1) * 4 + (1 + 1) = 6; an index beyond int gives -1.
    const qint64 index = qint64(row + 1) * (columnCount() + 1) + (column + 1);
    return index > std::numeric_limits<int>::max() ? -1 : static_cast<int>(index);
}

int CardGridAccessible::childCount() const {
    // The count includes the header row and the row-head column, clamped to int for a very large
    // model.
    const qint64 count = qint64(rowCount() + 1) * (columnCount() + 1);
    return static_cast<int>(std::min<qint64>(count, std::numeric_limits<int>::max()));
}

QAccessibleInterface *CardGridAccessible::child(int index) const {
    if (index < 0 || index >= childCount())
        return nullptr;
    const int width = columnCount() + 1;
    // The inverse of childIndex: index 6 with width 4 gives row 6 / 4 - 1 = 0 and column 6 % 4 - 1
    // = 1; index 0 is the corner (-1, -1).
    return cell(index / width - 1, index % width - 1);
}

int CardGridAccessible::indexOfChild(const QAccessibleInterface *child) const {
    // A cell's parent is whatever interface the view has now, so a cell of an earlier grid is
    // refused here.
    if (!child || child->parent() != this)
        return -1;
    auto *cellInterface = const_cast<QAccessibleInterface *>(child)->tableCellInterface();
    if (!cellInterface)
        return -1;
    return childIndex(cellInterface->rowIndex(), cellInterface->columnIndex());
}

QAccessibleInterface *CardGridAccessible::childAt(int x, int y) const {
    const QPoint global(x, y);
    QHeaderView *columns = view()->horizontalHeader();
    const QPoint onColumns = columns->mapFromGlobal(global);
    // The headers lie outside the viewport, so they are tested before the viewport cells.
    if (columns->isVisible() && columns->rect().contains(onColumns))
        return headerCell(columns->logicalIndexAt(onColumns));
    QHeaderView *rows = view()->verticalHeader();
    const QPoint onRows = rows->mapFromGlobal(global);
    if (rows->isVisible() && rows->rect().contains(onRows))
        return rowHeadCell(rows->logicalIndexAt(onRows));
    // indexAt takes viewport coordinates, not those of the view.
    const QModelIndex index = view()->indexAt(view()->viewport()->mapFromGlobal(global));
    return index.isValid() ? cell(index.row(), index.column()) : nullptr;
}

QAccessibleInterface *CardGridAccessible::focusChild() const {
    const QModelIndex current = view()->currentIndex();
    return current.isValid() ? cell(current.row(), current.column()) : nullptr;
}

void *CardGridAccessible::interface_cast(QAccessible::InterfaceType t) {
    if (t == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface *>(this);
    return QAccessibleWidget::interface_cast(t);
}

QAccessibleInterface *CardGridAccessible::cell(int row, int column) const {
    // -1 is allowed in either place for the headers and the corner; anything below or past the
    // model's bounds has no cell.
    if (row < -1 || column < -1 || row >= rowCount() || column >= columnCount())
        return nullptr;
    const QPair<int, int> key(row, column);
    // An id of zero, the value for a place not in m_cells, means the cell has yet to be made.
    if (const QAccessible::Id id = m_cells.value(key))
        return QAccessible::accessibleInterface(id);
    // A reader walking a million rows leaves no million interfaces behind.
    // The cells are let go on the next turn of the event loop, not now: the
    // caller may still hold cells of this same question.
    if (m_cells.size() >= KeptCells && !m_trimQueued) {
        m_trimQueued = true;
        // The lambda captures the view, not this: by the time it runs, the grid may have been
        // replaced, and the current one is found through the view; with the view as context the
        // timer does not fire once the view is gone.
        QTimer::singleShot(0, view(), [view = view()] {
            if (auto *grid =
                    dynamic_cast<CardGridAccessible *>(QAccessible::queryAccessibleInterface(view)))
                grid->trimCells();
        });
    }
    auto *made = new CardGridCellAccessible(view(), row, column);
    // Registered so the cell has an id that forgetCells and trimCells can delete later.
    m_cells.insert(key, QAccessible::registerAccessibleInterface(made));
    return made;
}

// --- Table -----------------------------------------------------------------------

QAccessibleInterface *CardGridAccessible::cellAt(int row, int column) const {
    // The table interface asks for data cells only; headers are reached through child and childAt.
    if (row < 0 || column < 0)
        return nullptr;
    return cell(row, column);
}

int CardGridAccessible::columnCount() const {
    return view()->model() ? view()->model()->columnCount() : 0;
}

int CardGridAccessible::rowCount() const {
    return view()->model() ? view()->model()->rowCount() : 0;
}

QString CardGridAccessible::columnDescription(int column) const {
    if (!view()->model() || column < 0 || column >= columnCount())
        return {};
    // The caption comes from the model's horizontal header data, whatever the view shows.
    return view()->model()->headerData(column, Qt::Horizontal).toString();
}

// A card is named by its number (the first field); the empty last row is
// where a new card is typed.
QString CardGridAccessible::rowDescription(int row) const {
    const auto *model = qobject_cast<const CardTableModel *>(view()->model());
    if (!model || row < 0 || row >= rowCount())
        return {};
    // The new-card row has no number yet, so it is named by a fixed text instead of its first
    // field.
    if (model->isNewCardRow(row))
        return QStringLiteral("新卡片");
    if (columnCount() == 0)
        return {};
    // Column 0's caption, a space, then that card's trimmed first field.
    return QStringLiteral("%1 %2").arg(columnDescription(0),
                                       model->index(row, 0).data().toString().trimmed());
}

int CardGridAccessible::selectedCellCount() const {
    const QItemSelectionModel *selection = view()->selectionModel();
    if (!selection)
        return 0;
    qint64 count = 0;
    // Each range's area is added in 64 bits and the sum clamped, so a selection of every cell of a
    // large table does not overflow.
    for (const QItemSelectionRange &range : selection->selection())
        count += qint64(range.width()) * range.height();
    return static_cast<int>(std::min<qint64>(count, std::numeric_limits<int>::max()));
}

QList<QAccessibleInterface *> CardGridAccessible::selectedCells() const {
    QList<QAccessibleInterface *> cells;
    const QItemSelectionModel *selection = view()->selectionModel();
    if (!selection)
        return cells;
    // Walked range by range, so a selection of every card costs only the
    // cells listed.
    for (const QItemSelectionRange &range : selection->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row) {
            for (int column = range.left(); column <= range.right(); ++column) {
                // The list stops at ListedCells entries, so a reader asking for a huge selection
                // gets a bounded list and a bounded number of new cells.
                if (cells.size() >= ListedCells)
                    return cells;
                if (QAccessibleInterface *selected = cell(row, column))
                    cells << selected;
            }
        }
    }
    return cells;
}

int CardGridAccessible::selectedColumnCount() const {
    return static_cast<int>(selectedColumns().size());
}

int CardGridAccessible::selectedRowCount() const {
    return static_cast<int>(selectedRows().size());
}

QList<int> CardGridAccessible::selectedColumns() const {
    QList<int> columns;
    if (const QItemSelectionModel *selection = view()->selectionModel()) {
        // selectedColumns lists only columns selected in every row.
        for (const QModelIndex &index : selection->selectedColumns())
            columns << index.column();
    }
    return columns;
}

QList<int> CardGridAccessible::selectedRows() const {
    QList<int> rows;
    if (const QItemSelectionModel *selection = view()->selectionModel()) {
        for (const QModelIndex &index : selection->selectedRows())
            rows << index.row();
    }
    return rows;
}

bool CardGridAccessible::isColumnSelected(int column) const {
    const QItemSelectionModel *selection = view()->selectionModel();
    return selection && selection->isColumnSelected(column, view()->rootIndex());
}

bool CardGridAccessible::isRowSelected(int row) const {
    const QItemSelectionModel *selection = view()->selectionModel();
    return selection && selection->isRowSelected(row, view()->rootIndex());
}

namespace {

// One index of the row or column, with the Rows or Columns flag, selects or deselects the whole
// line; an out-of-range index or a missing selection model gives false.
bool selectLine(QTableView *view, int row, int column, QItemSelectionModel::SelectionFlags how) {
    QItemSelectionModel *selection = view->selectionModel();
    const QModelIndex index = view->model() ? view->model()->index(row, column) : QModelIndex();
    if (!selection || !index.isValid())
        return false;
    selection->select(index, how);
    return true;
}

} // namespace

bool CardGridAccessible::selectRow(int row) {
    // Column 0 stands for the row; any valid column would do.
    return selectLine(view(), row, 0, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

bool CardGridAccessible::selectColumn(int column) {
    return selectLine(view(), 0, column,
                      QItemSelectionModel::Select | QItemSelectionModel::Columns);
}

bool CardGridAccessible::unselectRow(int row) {
    return selectLine(view(), row, 0, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
}

bool CardGridAccessible::unselectColumn(int column) {
    return selectLine(view(), 0, column,
                      QItemSelectionModel::Deselect | QItemSelectionModel::Columns);
}

// Any change the table bridge reports moves cells, so all of them are made again when next asked
// for.
void CardGridAccessible::modelChange(QAccessibleTableModelChangeEvent *) {
    forgetCells();
}

// --- Cells ---------------------------------------------------------------------

CardGridCellAccessible::CardGridCellAccessible(QTableView *view, int row, int column)
    : m_view(view), m_row(row), m_column(column) {}

bool CardGridCellAccessible::isValid() const {
    if (!m_view || !m_view->model())
        return false;
    const QAbstractItemModel *model = m_view->model();
    // Only upper bounds are checked, since -1 marks a header; a cell made before rows or columns
    // were removed turns invalid here.
    return m_row < model->rowCount() && m_column < model->columnCount();
}

QWindow *CardGridCellAccessible::window() const {
    return m_view ? m_view->window()->windowHandle() : nullptr;
}

CardGridAccessible *CardGridCellAccessible::grid() const {
    // Looked up anew each time, since the view's grid interface may have been replaced since this
    // cell was made.
    if (!m_view)
        return nullptr;
    return dynamic_cast<CardGridAccessible *>(QAccessible::queryAccessibleInterface(m_view));
}

QAccessibleInterface *CardGridCellAccessible::parent() const {
    return m_view ? QAccessible::queryAccessibleInterface(m_view) : nullptr;
}

// The corner above the row heads counts with the row heads.
QAccessible::Role CardGridCellAccessible::role() const {
    // The corner (-1, -1) has column -1 and so is a row header.
    if (m_column == -1)
        return QAccessible::RowHeader;
    return m_row == -1 ? QAccessible::ColumnHeader : QAccessible::Cell;
}

QString CardGridCellAccessible::text(QAccessible::Text t) const {
    CardGridAccessible *table = grid();
    if (!isValid() || !table)
        return {};
    // A header cell has only a name; other texts are empty.
    if (m_row == -1)
        return t == QAccessible::Name ? table->columnDescription(m_column) : QString();
    if (m_column == -1)
        return t == QAccessible::Name ? table->rowDescription(m_row) : QString();
    switch (t) {
    case QAccessible::Name:
    case QAccessible::Value:
        return m_view->model()->index(m_row, m_column).data().toString();
    case QAccessible::Description:
        // The column's caption, for readers that do not follow the header.
        return table->columnDescription(m_column);
    default:
        return {};
    }
}

QRect CardGridCellAccessible::rect() const {
    if (!isValid())
        return {};
    if (m_row == -1) {
        const QHeaderView *header = m_view->horizontalHeader();
        return onScreen(header, QRect(header->sectionViewportPosition(m_column), 0,
                                      header->sectionSize(m_column), header->height()));
    }
    if (m_column == -1) {
        const QHeaderView *header = m_view->verticalHeader();
        return onScreen(header, QRect(0, header->sectionViewportPosition(m_row), header->width(),
                                      header->sectionSize(m_row)));
    }
    return onScreen(m_view->viewport(),
                    m_view->visualRect(m_view->model()->index(m_row, m_column)));
}

QAccessible::State CardGridCellAccessible::state() const {
    QAccessible::State state;
    if (!isValid()) {
        state.invalid = true;
        return state;
    }
    // A hidden row or column makes the cell invisible and gives no other flags.
    if ((m_column >= 0 && m_view->isColumnHidden(m_column)) ||
        (m_row >= 0 && m_view->isRowHidden(m_row))) {
        state.invisible = true;
        return state;
    }
    const QRect place = rect();
    const QRect shown = onScreen(m_view, m_view->rect());
    // Off screen when the cell's global rectangle misses the view's global rectangle, as after
    // scrolling.
    state.offscreen = !place.intersects(shown);
    // Headers get only the visibility flags; focus, selection and editing belong to data cells.
    if (role() != QAccessible::Cell)
        return state;
    const QModelIndex index = m_view->model()->index(m_row, m_column);
    state.focusable = true;
    state.selectable = true;
    state.selected = isSelected();
    state.focused = m_view->hasFocus() && m_view->currentIndex() == index;
    state.editable = (m_view->model()->flags(index) & Qt::ItemIsEditable) != 0;
    return state;
}

void *CardGridCellAccessible::interface_cast(QAccessible::InterfaceType t) {
    // Other interface types give null rather than the base class's answer.
    if (t == QAccessible::TableCellInterface)
        return static_cast<QAccessibleTableCellInterface *>(this);
    return nullptr;
}

bool CardGridCellAccessible::isSelected() const {
    if (!isValid() || m_row < 0 || m_column < 0 || !m_view->selectionModel())
        return false;
    return m_view->selectionModel()->isSelected(m_view->model()->index(m_row, m_column));
}

QList<QAccessibleInterface *> CardGridCellAccessible::columnHeaderCells() const {
    CardGridAccessible *table = grid();
    // Header cells have no header cells of their own; a data cell has exactly one column header
    // and one row head.
    if (!table || m_row < 0 || m_column < 0)
        return {};
    return {table->headerCell(m_column)};
}

QList<QAccessibleInterface *> CardGridCellAccessible::rowHeaderCells() const {
    CardGridAccessible *table = grid();
    if (!table || m_row < 0 || m_column < 0)
        return {};
    return {table->rowHeadCell(m_row)};
}

} // namespace mirelto::cards
