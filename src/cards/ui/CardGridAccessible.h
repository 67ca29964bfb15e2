#pragma once

#include <QAccessibleWidget>
#include <QHash>
#include <QPair>
#include <QPointer>

#include <memory>

class QTableView;

namespace mirelto::cards {

// The card grid as a screen reader sees it. Qt's own table interface keeps
// every cell it was ever asked for and answers some questions (the focus with
// no current cell, a cell outside the table) with nothing, which readers do
// not all expect; on a result of a million cards that is a lot of cells.
// This one reads through the lazy card model only the rows asked for, keeps
// a bounded number of cells, and names the headers by the column captions
// and each row by its card's number.
//
// Children are numbered as the item views number them in their focus
// events: row -1 is the header row, column -1 the row heads, and child i is
// (i / (columns + 1) - 1, i % (columns + 1) - 1).
class CardGridAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit CardGridAccessible(QTableView *view);
    ~CardGridAccessible() override;

    // Asks Qt to use this interface for table views over the card model
    // (once is enough), and for this view from now on: an interface Qt made
    // for it while it was being built, before it had its model, is let go.
    static void adopt(QTableView *view);
    // How many cells are kept before those of earlier questions are let go.
    static constexpr int KeptCells = 1024;
    // selectedCells() lists no more than this many (a whole million selected
    // is not read out cell by cell).
    static constexpr int ListedCells = 1000;

    QTableView *view() const;

    QString text(QAccessible::Text t) const override;
    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QAccessibleInterface *focusChild() const override;
    void *interface_cast(QAccessible::InterfaceType t) override;

    QAccessibleInterface *caption() const override { return nullptr; }
    QAccessibleInterface *summary() const override { return nullptr; }
    QAccessibleInterface *cellAt(int row, int column) const override;
    int selectedCellCount() const override;
    QList<QAccessibleInterface *> selectedCells() const override;
    QString columnDescription(int column) const override;
    QString rowDescription(int row) const override;
    int selectedColumnCount() const override;
    int selectedRowCount() const override;
    int columnCount() const override;
    int rowCount() const override;
    QList<int> selectedColumns() const override;
    QList<int> selectedRows() const override;
    bool isColumnSelected(int column) const override;
    bool isRowSelected(int row) const override;
    bool selectRow(int row) override;
    bool selectColumn(int column) override;
    bool unselectRow(int row) override;
    bool unselectColumn(int column) override;
    void modelChange(QAccessibleTableModelChangeEvent *event) override;

    // The header of a column (row -1) or the head of a row (column -1)
    // answer as cells do.
    QAccessibleInterface *headerCell(int column) const { return cell(-1, column); }
    QAccessibleInterface *rowHeadCell(int row) const { return cell(row, -1); }
    // How many cell interfaces are kept now.
    int keptCells() const { return static_cast<int>(m_cells.size()); }
    // Lets go of the cells kept beyond the headers and the current cell.
    void trimCells();
    // The child index of a cell (row or column -1 for heads).
    int childIndex(int row, int column) const;

private:
    QAccessibleInterface *cell(int row, int column) const;
    void forgetCells() const;

    mutable QHash<QPair<int, int>, QAccessible::Id> m_cells;
    mutable bool m_trimQueued = false;
    // Holds the connections to the model; they end with this interface.
    std::unique_ptr<QObject> m_modelWatch;
};

// One cell, column header or row head of the card grid.
class CardGridCellAccessible : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    CardGridCellAccessible(QTableView *view, int row, int column);

    bool isValid() const override;
    QObject *object() const override { return nullptr; }
    QWindow *window() const override;
    QAccessibleInterface *parent() const override;
    QAccessibleInterface *child(int) const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void *interface_cast(QAccessible::InterfaceType t) override;

    bool isSelected() const override;
    QList<QAccessibleInterface *> columnHeaderCells() const override;
    QList<QAccessibleInterface *> rowHeaderCells() const override;
    int columnIndex() const override { return m_column; }
    int rowIndex() const override { return m_row; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface *table() const override { return parent(); }

private:
    CardGridAccessible *grid() const;

    QPointer<QTableView> m_view;
    int m_row;
    int m_column;
};

} // namespace mirelto::cards
