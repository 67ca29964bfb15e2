// The card grid under a screen reader: its table interface answers for the
// first and the last of 100,000 cards and for its headers by reading only
// the rows asked for, never answers for a card with a cell of another, and
// keeps a bounded number of cells however far a reader walks.
#include "TempFolder.h"

#include "cards/CardTableModel.h"
#include "cards/ui/CardGridAccessible.h"
#include "cards/ui/CardPanel.h"
#include "store/CardFile.h"
#include "store/DataFiles.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "store/TableBinding.h"
#include "widgets/Fonts.h"
#include "widgets/MessageBox.h"

#include <QAccessible>
#include <QTableView>
#include <QtTest>

#include <memory>

using namespace mirelto;
using cards::CardGridAccessible;

namespace {

constexpr int Cards = 100000;

} // namespace

class TstCardGridAccessible : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void firstAndLastCardAndHeadersReadOnlyTheirRows();
    void currentCardIsNamedAndFocusEventsFindIt();
    void questionsOutsideTheTableAnswerNothing();
    void cellsOfAReadAgainResultAreDropped();
    void aLongWalkKeepsFewCells();
    void selectionOfEveryCardListsABoundedNumber();
    void hiddenColumnsAreNotShown();

private:
    QAccessibleInterface *grid() const;
    QAccessibleTableInterface *table() const { return grid()->tableInterface(); }
    long long chunksRead() const { return m_panel->model()->cache().chunksRead(); }

    TempFolder m_folder;
    store::DataFiles m_files;
    std::unique_ptr<store::TableBinding> m_sjk;
    std::unique_ptr<store::TableBinding> m_headEnd;
    std::unique_ptr<QWidget> m_page;
    cards::CardPanel *m_panel = nullptr;
};

void TstCardGridAccessible::initTestCase() {
    widgets::installFontSubstitutes();
    widgets::MessageBox::setHeadless(true);
    QAccessible::setActive(true);
    QString error;
    QVERIFY2(store::createCardFile(m_folder.file(QStringLiteral("New.mdb")),
                                   {QStringLiteral("卡介苗"), QStringLiteral("乙肝1")}, &error),
             qPrintable(error));
    QStringList errors;
    QVERIFY2(store::DataFileSetup::prepare(m_folder.path(), &m_files, &errors),
             qPrintable(errors.join(QLatin1Char('\n'))));
    // 100,000 cards in one statement: card n is numbered n, its child 小n.
    QVERIFY(m_files.cards->exec(
        QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
            "INSERT INTO \"儿童建卡数据库\" (\"编号\", \"父名\", \"姓名\") "
            "SELECT i, '张' || i, '小' || i FROM n")
            .arg(Cards)));
}

void TstCardGridAccessible::cleanupTestCase() {
    m_files = store::DataFiles{};
}

// A fresh panel per test, with accessibility on from before the grid is made.
void TstCardGridAccessible::init() {
    m_sjk = std::make_unique<store::TableBinding>(*m_files.cards, store::schema::CardTable);
    m_headEnd = std::make_unique<store::TableBinding>(*m_files.start, store::schema::NoticeTable);
    m_page = std::make_unique<QWidget>();
    m_page->resize(521, 489);
    m_panel = new cards::CardPanel(*m_sjk, *m_headEnd, m_page.get());
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    QCOMPARE(m_panel->model()->cardRows(), Cards);
}

void TstCardGridAccessible::cleanup() {
    m_page.reset();
    m_headEnd.reset();
    m_sjk.reset();
}

QAccessibleInterface *TstCardGridAccessible::grid() const {
    return QAccessible::queryAccessibleInterface(m_panel->DBGView());
}

void TstCardGridAccessible::firstAndLastCardAndHeadersReadOnlyTheirRows() {
    QVERIFY(dynamic_cast<CardGridAccessible *>(grid()));
    QCOMPARE(grid()->role(), QAccessible::Table);
    QCOMPARE(grid()->text(QAccessible::Name), QStringLiteral("卡片数据"));
    QVERIFY(table());
    QCOMPARE(table()->rowCount(), Cards + 1); // and the empty row for a new card
    QCOMPARE(table()->columnCount(), m_sjk->fieldCount());

    const long long before = chunksRead();
    QAccessibleInterface *first = table()->cellAt(0, 0);
    QVERIFY(first);
    QCOMPARE(first->role(), QAccessible::Cell);
    QCOMPARE(first->text(QAccessible::Name).trimmed(), QStringLiteral("1"));
    QAccessibleInterface *lastName = table()->cellAt(Cards - 1, 2);
    QVERIFY(lastName);
    QCOMPARE(lastName->text(QAccessible::Name), QStringLiteral("小%1").arg(Cards));
    QCOMPARE(lastName->text(QAccessible::Description), QStringLiteral("姓名"));

    // The headers: the column captions; the row head: the card's number.
    QAccessibleTableCellInterface *lastCell = lastName->tableCellInterface();
    QVERIFY(lastCell);
    QCOMPARE(lastCell->rowIndex(), Cards - 1);
    QCOMPARE(lastCell->columnIndex(), 2);
    QCOMPARE(lastCell->columnHeaderCells().size(), 1);
    QCOMPARE(lastCell->columnHeaderCells().at(0)->role(), QAccessible::ColumnHeader);
    QCOMPARE(lastCell->columnHeaderCells().at(0)->text(QAccessible::Name), QStringLiteral("姓名"));
    QCOMPARE(lastCell->rowHeaderCells().at(0)->text(QAccessible::Name),
             QStringLiteral("编号 %1").arg(Cards));
    for (int column = 0; column < table()->columnCount(); ++column) {
        auto *cardGrid = dynamic_cast<CardGridAccessible *>(grid());
        QCOMPARE(cardGrid->headerCell(column)->text(QAccessible::Name), m_sjk->fieldName(column));
        QCOMPARE(table()->columnDescription(column), m_sjk->fieldName(column));
    }
    // The empty last row is where a new card is typed.
    QCOMPARE(table()->rowDescription(Cards), QStringLiteral("新卡片"));
    QCOMPARE(table()->cellAt(Cards, 2)->text(QAccessible::Name), QString());

    // The first chunk and the last, nothing between.
    QVERIFY2(chunksRead() - before <= 2, qPrintable(QString::number(chunksRead() - before)));
}

void TstCardGridAccessible::currentCardIsNamedAndFocusEventsFindIt() {
    // No current cell yet: no focus child, and nothing breaks.
    QVERIFY(!grid()->focusChild());
    QVERIFY(grid()->text(QAccessible::Description).isEmpty());

    QTableView *view = m_panel->DBGView();
    view->setFocus();
    view->setCurrentIndex(view->model()->index(Cards - 1, 2));
    QAccessibleInterface *focus = grid()->focusChild();
    QVERIFY(focus);
    QCOMPARE(focus->text(QAccessible::Name), QStringLiteral("小%1").arg(Cards));
    QVERIFY(focus->state().focused);
    QVERIFY(focus->state().selected);
    QCOMPARE(grid()->text(QAccessible::Description),
             QStringLiteral("当前卡片：编号 %1").arg(Cards));

    // The view's focus event names the cell by the item views' numbering
    // (header row and row heads counted); that number finds the same cell.
    const int columns = table()->columnCount();
    const int index = Cards * (columns + 1) + 2 + 1;
    QCOMPARE(grid()->child(index), focus);
    QCOMPARE(grid()->indexOfChild(focus), index);
    QCOMPARE(grid()->childCount(), (Cards + 2) * (columns + 1));
}

void TstCardGridAccessible::questionsOutsideTheTableAnswerNothing() {
    const int rows = table()->rowCount();
    const int columns = table()->columnCount();
    const std::pair<int, int> outside[] = {{-1, 0}, {0, -1}, {rows, 0}, {0, columns}, {-5, -5}};
    for (const auto &[row, column] : outside)
        QVERIFY(!table()->cellAt(row, column));
    QVERIFY(!grid()->child(-1));
    QVERIFY(!grid()->child(grid()->childCount()));
    QCOMPARE(grid()->indexOfChild(nullptr), -1);
    QCOMPARE(table()->columnDescription(columns), QString());
    QCOMPARE(table()->rowDescription(rows), QString());
}

// A result read again (a new query) puts other cards in the rows: a cell
// asked for before must not answer for the card now in its place.
void TstCardGridAccessible::cellsOfAReadAgainResultAreDropped() {
    QAccessibleInterface *last = table()->cellAt(Cards - 1, 0);
    const QAccessible::Id lastId = QAccessible::uniqueId(last);
    QVERIFY(QAccessible::accessibleInterface(lastId));

    m_sjk->setSource({store::schema::CardTable, QStringLiteral("\"编号\" <= ?"), {10}});
    QCOMPARE(m_panel->model()->cardRows(), 10);
    QVERIFY(!QAccessible::accessibleInterface(lastId));
    QCOMPARE(table()->rowCount(), 11);
    QVERIFY(!table()->cellAt(Cards - 1, 0));
    QCOMPARE(table()->cellAt(9, 0)->text(QAccessible::Name).trimmed(), QStringLiteral("10"));
}

void TstCardGridAccessible::aLongWalkKeepsFewCells() {
    auto *cardGrid = dynamic_cast<CardGridAccessible *>(grid());
    QVERIFY(cardGrid);
    QTableView *view = m_panel->DBGView();
    view->setCurrentIndex(view->model()->index(0, 0));
    const QAccessible::Id header = QAccessible::uniqueId(cardGrid->headerCell(0));
    const QAccessible::Id current = QAccessible::uniqueId(grid()->focusChild());
    // A reader going down the first column, a screenful at a time.
    for (int row = 0; row < 5 * CardGridAccessible::KeptCells; ++row) {
        QVERIFY(table()->cellAt(row, 0));
        if (row % 50 == 0)
            QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
    QVERIFY2(cardGrid->keptCells() <= CardGridAccessible::KeptCells + 50,
             qPrintable(QString::number(cardGrid->keptCells())));
    // What a reader comes back to stays.
    QVERIFY(QAccessible::accessibleInterface(header));
    QVERIFY(QAccessible::accessibleInterface(current));
}

void TstCardGridAccessible::selectionOfEveryCardListsABoundedNumber() {
    QVERIFY(table()->selectRow(Cards - 1));
    QVERIFY(table()->isRowSelected(Cards - 1));
    QCOMPARE(table()->selectedRows(), QList<int>{Cards - 1});
    QCOMPARE(table()->selectedCellCount(), table()->columnCount());
    QVERIFY(table()->unselectRow(Cards - 1));
    QCOMPARE(table()->selectedCellCount(), 0);

    const long long before = chunksRead();
    m_panel->DBGView()->selectAll();
    QCOMPARE(table()->selectedCellCount(), (Cards + 1) * table()->columnCount());
    QCOMPARE(table()->selectedCells().size(), CardGridAccessible::ListedCells);
    QVERIFY(chunksRead() - before <= 1);
}

void TstCardGridAccessible::hiddenColumnsAreNotShown() {
    auto *cardGrid = dynamic_cast<CardGridAccessible *>(grid());
    m_panel->DBGView()->setColumnHidden(1, true);
    QVERIFY(cardGrid->headerCell(1)->state().invisible);
    QVERIFY(table()->cellAt(0, 1)->state().invisible);
    QVERIFY(!cardGrid->headerCell(0)->state().invisible);
    QVERIFY(!table()->cellAt(0, 0)->state().invisible);
    QVERIFY(table()->cellAt(0, 0)->state().focusable);
}

QTEST_MAIN(TstCardGridAccessible)
#include "tst_cardgridaccessible.moc"
