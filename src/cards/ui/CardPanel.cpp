/*
 * Builds the card panel on a given widget: a strip of two query conditions, a table view over the
 * lazy card model, and a record menu, all placed by fixed geometry. The constructor builds the
 * strip, then the grid, then the menu. Queries go through buildCardQuery into the store binding by
 * readSource, which updates the result label and hidden columns. When the grid's current cell
 * moves, the binding follows and a notice is emitted. Mouse presses, Delete and the menu keys
 * reach the panel through an event filter on the view and its viewport, and m_applyingWidths keeps
 * widths set by code out of the stored column widths.
 */
#include "CardPanel.h"

#include "CardGridAccessible.h"
#include "ColumnChoiceBox.h"
#include "cards/CardNotice.h"
#include "cards/CardQuery.h"
#include "cards/CardTableModel.h"
#include "cards/ColumnWidths.h"
#include "cards/QueryStrip.h"
#include "schedule/VaccineTable.h"
#include "store/CardInitials.h"
#include "store/Schema.h"
#include "store/TableBinding.h"
#include "widgets/BusyWork.h"
#include "widgets/Fonts.h"
#include "widgets/MessageBox.h"

#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QProxyStyle>
#include <QPushButton>
#include <QTableView>

#include <QScopedValueRollback>

#include <algorithm>
#include <set>

namespace mirelto::cards {

namespace {

using widgets::MessageBox;

// BoxGreen fills the bases and buttons of the lists, the edit boxes and the grid; ButtonBlue fills
// only the faces of the push buttons.
const QColor BoxGreen(192, 247, 175);
const QColor ButtonBlue(192, 192, 255);
// The grid's default column width: 850 twips.
constexpr int ColumnWidth = 57;
// The grid's cells in 宋体 9 pt, drawn 90% wide and with one pixel of margin
// instead of three: a full date (2029-12-31) is ten half-width characters,
// 60 pixels upright, and must fit the 57-pixel column without "…".
constexpr int GridFontStretch = 90;

// A style proxy that returns zero for the horizontal focus-frame margin and passes every other
// metric to the style it wraps; only the grid uses it.
class NarrowCellMargins : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int pixelMetric(PixelMetric metric, const QStyleOption *option,
                    const QWidget *widget) const override {
        // Item views put this metric plus one pixel on each side of a cell's text.
        if (metric == PM_FocusFrameHMargin)
            return 0;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

// Copies the widget's palette, changes one role and sets it back, so two calls with different
// roles, as makeList makes, keep both colours: the second call reads the palette the first one
// set.
void paintBackground(QWidget *widget, QPalette::ColorRole role, const QColor &colour) {
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

// Both Base and Button are painted, so the green shows whether the style draws the closed box like
// an edit field or like a button.
QComboBox *makeList(QWidget *parent, const QString &name, const QRect &place) {
    auto *list = new QComboBox(parent);
    list->setObjectName(name);
    list->setGeometry(place);
    list->setFont(widgets::songti(9));
    paintBackground(list, QPalette::Base, BoxGreen);
    paintBackground(list, QPalette::Button, BoxGreen);
    return list;
}

// Every button sits at y 36 with a size of 65 by 33, and only x differs; the callers' x values
// 304, 376 and 448 are 72 apart, which leaves 7 pixels between buttons.
QPushButton *makeButton(QWidget *parent, const QString &name, const QString &caption, int x) {
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setGeometry(x, 36, 65, 33);
    button->setFont(widgets::songti(9));
    paintBackground(button, QPalette::Button, ButtonBlue);
    return button;
}

// The label is sized to its text once. Code that changes the text later calls adjustSize again, as
// the constructor and the query handlers do.
QLabel *makeLabel(QWidget *parent, const QString &name, const QString &text, int x, int y) {
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setFont(widgets::songti(9));
    label->move(x, y);
    label->adjustSize();
    return label;
}

} // namespace

// The order of the build steps matters: buildMenu adds its actions to m_DBGView, so buildGrid must
// run first, and the check below writes to m_LabCx, which buildStrip makes. Both bindings are held
// by reference and must outlive the panel.
CardPanel::CardPanel(store::TableBinding &sjk, store::TableBinding &headEnd, QWidget *panel)
    : QObject(panel), m_sjk(sjk), m_headEnd(headEnd), m_panel(panel) {
    setObjectName(QStringLiteral("CardPanel"));
    buildStrip();
    buildGrid();
    buildMenu();
    if (!m_sjk.isOpen()) {
        // The panel stays usable; it says why it shows no cards.
        m_LabCx->setText(QStringLiteral("无法读取数据库：") + m_sjk.errorText());
        m_LabCx->adjustSize();
    }
}

// The headings sit at y 8 above the first row of controls at y 24, and each one is the buddy of
// the control under it. The second row has no headings, so its controls get accessible names
// instead.
void CardPanel::buildStrip() {
    const QStringList heads = {QStringLiteral("查询项目"), QStringLiteral("比较符"),
                               QStringLiteral("查询数据")};
    const int headX[3] = {28, 107, 180};
    for (int i = 0; i < 3; ++i)
        m_LabFind.at(static_cast<size_t>(i)) =
            makeLabel(m_panel, QStringLiteral("LabFind(%1)").arg(i), heads.at(i), headX[i], 8);

    // The comparator list is wide enough for 包含 beside its arrow.
    m_CobFind = makeList(m_panel, QStringLiteral("CobFind"), {8, 24, 89, 20});
    m_LabFind[0]->setBuddy(m_CobFind);
    m_CobBj = makeList(m_panel, QStringLiteral("CobBj"), {96, 24, 57, 20});
    m_LabFind[1]->setBuddy(m_CobBj);
    m_CobBj->addItems(comparators());
    m_CobBj->addItem(containsComparator()); // after the six, so they keep their places
    m_TxtFind = new QLineEdit(m_panel);
    m_TxtFind->setObjectName(QStringLiteral("TxtFind"));
    m_LabFind[2]->setBuddy(m_TxtFind);
    m_TxtFind->setGeometry(152, 24, 89, 20);
    m_TxtFind->setFont(widgets::songti(9));
    paintBackground(m_TxtFind, QPalette::Base, BoxGreen);

    // The joiner list sits at y 36, halfway between the first row (y 24) and the second row (y
    // 48), because it joins the two conditions.
    m_CobZh = makeList(m_panel, QStringLiteral("CobZh"), {241, 36, 57, 20});
    m_CobZh->setAccessibleName(QStringLiteral("两个条件的组合"));
    m_CobZh->addItems(joiners());

    m_CmdFind = makeButton(m_panel, QStringLiteral("CmdFind"), QStringLiteral("查询"), 304);
    // Find starts disabled; txtFindChange enables it once findEnabled accepts the joiner and the
    // texts.
    m_CmdFind->setEnabled(false);
    m_Cmdallot = makeButton(m_panel, QStringLiteral("Cmdallot"), QStringLiteral("全部数据"), 376);
    m_Command1 = makeButton(m_panel, QStringLiteral("Command1"), QStringLiteral("全部项目"), 448);

    m_CobFind2 = makeList(m_panel, QStringLiteral("CobFind2"), {8, 48, 89, 20});
    m_CobFind2->setAccessibleName(QStringLiteral("第二个查询项目"));
    m_CobBj2 = makeList(m_panel, QStringLiteral("CobBj2"), {96, 48, 57, 20});
    m_CobBj2->setAccessibleName(QStringLiteral("第二个比较符"));
    m_CobBj2->addItems(comparators());
    m_CobBj2->addItem(containsComparator());
    m_TxtFind2 = new QLineEdit(m_panel);
    m_TxtFind2->setObjectName(QStringLiteral("TxtFind2"));
    m_TxtFind2->setAccessibleName(QStringLiteral("第二个查询数据"));
    m_TxtFind2->setGeometry(152, 48, 89, 20);
    m_TxtFind2->setFont(widgets::songti(9));
    paintBackground(m_TxtFind2, QPalette::Base, BoxGreen);
    // The second condition stays disabled until cobZhClick finds a joiner that
    // secondConditionEnabled accepts.
    for (QWidget *second : {static_cast<QWidget *>(m_CobFind2), static_cast<QWidget *>(m_CobBj2),
                            static_cast<QWidget *>(m_TxtFind2)})
        second->setEnabled(false);

    // Starts empty; the constructor or a finished query fills it.
    m_LabCx = makeLabel(m_panel, QStringLiteral("LabCx"), QString(), 144, 72);

    connect(m_CmdFind, &QPushButton::clicked, this, &CardPanel::cmdFindClick);
    connect(m_Cmdallot, &QPushButton::clicked, this, &CardPanel::cmdallotClick);
    connect(m_Command1, &QPushButton::clicked, this, &CardPanel::command1Click);
    // activated fires only when the user picks an item, not when code sets the index.
    connect(m_CobZh, &QComboBox::activated, this, &CardPanel::cobZhClick);
    // Both edit boxes use one handler because findEnabled looks at both texts and at the joiner.
    connect(m_TxtFind, &QLineEdit::textChanged, this, &CardPanel::txtFindChange);
    connect(m_TxtFind2, &QLineEdit::textChanged, this, &CardPanel::txtFindChange);
}

void CardPanel::buildGrid() {
    // The model's parent is this panel object, not the view, so the view never deletes it.
    m_model = new CardTableModel(m_sjk, this);
    m_DBGView = new QTableView(m_panel);
    m_DBGView->setObjectName(QStringLiteral("DBGView"));
    m_DBGView->setAccessibleName(QStringLiteral("卡片数据"));
    m_DBGView->setGeometry(8, 88, 505, 393);
    QFont cells = widgets::songti(9);
    cells.setStretch(GridFontStretch);
    m_DBGView->setFont(cells);
    // The proxy is made with no base style, so it wraps the application style. It is parented to
    // the view so that it is deleted with it.
    auto *cellStyle = new NarrowCellMargins;
    cellStyle->setParent(m_DBGView);
    m_DBGView->setStyle(cellStyle);
    paintBackground(m_DBGView, QPalette::Base, BoxGreen);
    // AlternateBase is painted too, so rows still look the same if alternating row colours are
    // ever switched on.
    paintBackground(m_DBGView, QPalette::AlternateBase, BoxGreen);
    m_DBGView->setModel(m_model);
    // Called after setModel: adopt lets go of any interface Qt built for the view before it had
    // this model.
    CardGridAccessible::adopt(m_DBGView);
    m_DBGView->setShowGrid(true);
    m_DBGView->setEditTriggers(QAbstractItemView::DoubleClicked |
                               QAbstractItemView::EditKeyPressed |
                               QAbstractItemView::AnyKeyPressed);
    m_DBGView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_DBGView->setWordWrap(false);
    // Tab leaves the grid (the arrows move between cells), so a million cards
    // are no trap for the keyboard.
    m_DBGView->setTabKeyNavigation(false);

    QHeaderView *columns = m_DBGView->horizontalHeader();
    columns->setFont(widgets::songti(9));
    columns->setDefaultSectionSize(ColumnWidth);
    columns->setMinimumSectionSize(8);
    columns->setSectionResizeMode(QHeaderView::Interactive);
    columns->setDefaultAlignment(Qt::Alignment::fromInt(Qt::AlignCenter | Qt::TextWordWrap));
    // Two lines of heading, so longer vaccine names wrap instead of vanishing.
    columns->setFixedHeight(2 * columns->fontMetrics().lineSpacing() + 6);
    columns->setHighlightSections(false);

    // Rows keep one height, which lets the view place a million of them
    // without measuring any.
    QHeaderView *rows = m_DBGView->verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    // With Fixed mode every row is one line plus 6 pixels high, so the view finds a row's place
    // from its number alone.
    rows->setDefaultSectionSize(m_DBGView->fontMetrics().lineSpacing() + 6);
    rows->setMinimumWidth(14);
    rows->setHighlightSections(false);

    // The selection model that this connection uses exists only once setModel has run.
    connect(m_DBGView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &CardPanel::dbgViewRowColChange);
    connect(m_model, &CardTableModel::writeRefused, this, [this](const QString &message) {
        MessageBox::inform(m_panel->window(), message, MessageBox::Icon::Warning);
    });
    // A result read again keeps the operator's column choice and widths.
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        // The hidden flags and widths are taken before the reset, while the old columns still
        // exist; the modelReset handler compares them with the new column count.
        m_savedHidden = hiddenColumns();
        m_savedWidths.clear();
        for (int i = 0; i < m_model->columnCount(); ++i)
            m_savedWidths << m_DBGView->columnWidth(i);
    });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        // A different column count means another table. For example, 12 saved flags and 15 new
        // columns restore widths by field name. An equal count is taken to be the same columns, so
        // widths and hidden flags are restored by position.
        if (m_savedHidden.size() != m_model->columnCount()) {
            applyStoredWidths(); // another card table: the widths kept by field name
            return;
        }
        // While the flag is set, the sectionResized handler stores none of the widths restored
        // here.
        const QScopedValueRollback applying(m_applyingWidths, true);
        for (int i = 0; i < m_savedWidths.size(); ++i)
            m_DBGView->setColumnWidth(i, m_savedWidths.at(i));
        setHiddenColumns(m_savedHidden);
    });
    // The widths the operator drags are kept for the next start.
    connect(columns, &QHeaderView::sectionResized, this, [this](int column, int, int width) {
        // A hidden column resizes to width 0; that zero is skipped so it never replaces the
        // operator's width.
        if (!m_applyingWidths && width > 0)
            m_widths.remember(m_model->headerData(column, Qt::Horizontal).toString(), width);
    });
    // Applies the stored widths to the columns the model has when the grid is built; later resets
    // repeat this through the handlers above.
    applyStoredWidths();
    // The viewport gets the mouse presses and the view gets the key presses, so the filter watches
    // both.
    m_DBGView->viewport()->installEventFilter(this);
    m_DBGView->installEventFilter(this);
}

void CardPanel::buildMenu() {
    // The menu's parent is the panel widget; the actions connected at the end send either to
    // handlers here or straight out as signals.
    m_Pop1 = new QMenu(m_panel);
    m_Pop1->setObjectName(QStringLiteral("Pop1"));
    m_PopAdd = m_Pop1->addAction(QStringLiteral("增加(&A)"));
    m_PopAdd->setObjectName(QStringLiteral("PopAdd"));
    m_PopDel = m_Pop1->addAction(QStringLiteral("删除(&D)"));
    m_PopDel->setObjectName(QStringLiteral("PopDel"));
    m_popPrint = m_Pop1->addAction(QStringLiteral("打印(&O)"));
    m_popPrint->setObjectName(QStringLiteral("popPrint"));
    m_popDueList = m_Pop1->addAction(QStringLiteral("应种名单(&L)"));
    m_popDueList->setObjectName(QStringLiteral("popDueList"));
    m_popCatchUp = m_Pop1->addAction(QStringLiteral("需补种名单(&B)"));
    m_popCatchUp->setObjectName(QStringLiteral("popCatchUp"));
    m_popSchoolCheck = m_Pop1->addAction(QStringLiteral("入托入学查验(&K)"));
    m_popSchoolCheck->setObjectName(QStringLiteral("popSchoolCheck"));
    m_popReports = m_Pop1->addAction(QStringLiteral("报表(&R)"));
    m_popReports->setObjectName(QStringLiteral("popReports"));
    // Ctrl+R on the grid opens it without the menu.
    m_popReports->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    m_popReports->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    m_DBGView->addAction(m_popReports);
    m_popDose = m_Pop1->addAction(QStringLiteral("接种登记(&J)"));
    m_popDose->setObjectName(QStringLiteral("popDose"));
    m_popStanding = m_Pop1->addAction(QStringLiteral("接种评估(&G)"));
    m_popStanding->setObjectName(QStringLiteral("popStanding"));
    m_popStanding->setShortcut(Qt::Key_F7);
    m_popStanding->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    m_DBGView->addAction(m_popStanding);
    m_popUndo = m_Pop1->addAction(QStringLiteral("撤销(&U)"));
    m_popUndo->setObjectName(QStringLiteral("popUndo"));
    m_popUndo->setShortcut(QKeySequence::Undo);
    // Ctrl+Z works on the grid; inside an open cell editor it undoes typing.
    m_popUndo->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    m_DBGView->addAction(m_popUndo);
    // Undo shows disabled in the menu when the history is empty, and is enabled again when the
    // menu hides. Ctrl+Z therefore always reaches popUndoClick, which reports its own failure.
    connect(m_Pop1, &QMenu::aboutToShow, this,
            [this] { m_popUndo->setEnabled(!m_model->history().isEmpty()); });
    connect(m_Pop1, &QMenu::aboutToHide, this, [this] { m_popUndo->setEnabled(true); });
    connect(m_PopAdd, &QAction::triggered, this, &CardPanel::popAddClick);
    connect(m_PopDel, &QAction::triggered, this, &CardPanel::popDelClick);
    connect(m_popPrint, &QAction::triggered, this, &CardPanel::popPrintClick);
    connect(m_popDueList, &QAction::triggered, this, &CardPanel::dueListRequested);
    connect(m_popCatchUp, &QAction::triggered, this, &CardPanel::catchUpListRequested);
    connect(m_popSchoolCheck, &QAction::triggered, this, &CardPanel::schoolCheckRequested);
    connect(m_popReports, &QAction::triggered, this, &CardPanel::reportsRequested);
    connect(m_popDose, &QAction::triggered, this, &CardPanel::popDoseClick);
    connect(m_popStanding, &QAction::triggered, this, &CardPanel::popStandingClick);
    connect(m_popUndo, &QAction::triggered, this, &CardPanel::popUndoClick);
}

// --- Start-up fill and columns ---------------------------------------------

void CardPanel::fillFieldLists() {
    // Both field lists get the binding's fields in the same order, so item i of either list is
    // field i of the binding.
    for (int i = 0; i < m_sjk.fieldCount(); ++i) {
        m_CobFind->addItem(m_sjk.fieldName(i));
        m_CobFind2->addItem(m_sjk.fieldName(i));
    }
    // The search by pinyin initials comes after the fields, which keep their places.
    if (m_sjk.fieldCount() > 0) {
        m_CobFind->addItem(initialsField());
        m_CobFind2->addItem(initialsField());
    }
    // Each list starts on its first item, or on no item (-1) when it is empty, for example when
    // the binding has no fields.
    for (QComboBox *list : {m_CobBj, m_CobFind, m_CobBj2, m_CobFind2})
        list->setCurrentIndex(list->count() > 0 ? 0 : -1);
}

QStringList CardPanel::fieldNames() const {
    // Reads the names back from the first list and drops the initials entry, which fillFieldLists
    // adds last only when there are fields.
    QStringList names;
    for (int i = 0; i < m_CobFind->count(); ++i)
        names << m_CobFind->itemText(i);
    if (!names.isEmpty() && names.constLast() == initialsField())
        names.removeLast();
    return names;
}

void CardPanel::useColumnWidths(const QString &file) {
    // Replaces the width store and then applies it at once to the columns the grid shows now.
    m_widths = ColumnWidths(file);
    applyStoredWidths();
}

void CardPanel::applyStoredWidths() {
    const QScopedValueRollback applying(m_applyingWidths, true);
    // Widths are looked up by header text, and a field with no stored width gets ColumnWidth.
    const QHash<QString, int> stored = m_widths.read();
    for (int i = 0; i < m_model->columnCount(); ++i) {
        const QString field = m_model->headerData(i, Qt::Horizontal).toString();
        const bool hidden = m_DBGView->isColumnHidden(i);
        m_DBGView->setColumnWidth(i, stored.value(field, ColumnWidth));
        // Setting a width shows a hidden column again; keep it hidden.
        if (hidden)
            m_DBGView->setColumnHidden(i, true);
    }
}

QList<bool> CardPanel::ticks() const {
    // With no column-choice box the ticks are an empty list, and hiddenAfterQuery and
    // hiddenAfterWholeTable receive it as it is.
    return m_choice ? m_choice->ticks() : QList<bool>();
}

QList<bool> CardPanel::hiddenColumns() const {
    QList<bool> hidden;
    for (int i = 0; i < m_model->columnCount(); ++i)
        hidden << m_DBGView->isColumnHidden(i);
    return hidden;
}

void CardPanel::setHiddenColumns(const QList<bool> &hidden) {
    // Stops at the shorter of the flag list and the column count: extra flags are ignored, and
    // columns beyond the list keep their state.
    for (int i = 0; i < hidden.size() && i < m_model->columnCount(); ++i)
        m_DBGView->setColumnHidden(i, hidden.at(i));
}

void CardPanel::prepareGrid() {
    // Applies the same column rule that a finished query applies.
    setHiddenColumns(hiddenAfterQuery(ticks(), hiddenColumns()));
}

// --- Query strip ---------------------------------------------------------------

void CardPanel::showStoreProblem() {
    MessageBox::inform(m_panel->window(), QStringLiteral("无法读取数据库：") + m_sjk.errorText());
}

// Returns true when the binding took the new source. When the operator stops the read nothing is
// shown; any other failure shows the binding's error. The busy window closes when busy leaves
// scope.
bool CardPanel::readSource(const store::RecordSource &source, const QString &busyText) {
    // A query no index serves reads every card: the window keeps turning,
    // and the operator may stop it, which leaves the result as it was.
    widgets::BusyWork busy(m_panel->window(), busyText, widgets::BusyWork::Stop::Allowed);
    if (m_sjk.setSource(source, &busy.pacer()))
        return true;
    if (!busy.cancelled())
        MessageBox::inform(m_panel->window(), m_sjk.errorText());
    return false;
}

void CardPanel::cmdFindClick() {
    if (!m_sjk.isOpen()) {
        showStoreProblem();
        return;
    }
    CardQuery query;
    // The second condition is read only when a joiner is chosen; otherwise query.second stays as
    // CardQuery leaves it.
    query.first = {m_CobFind->currentText(), m_CobBj->currentText(), m_TxtFind->text()};
    query.joiner = m_CobZh->currentText();
    if (!query.joiner.isEmpty())
        query.second = {m_CobFind2->currentText(), m_CobBj2->currentText(), m_TxtFind2->text()};
    // The initials pseudo-field chosen in either condition in use requires the initials kept in
    // the database, which is checked before any query is built.
    const bool byInitials = query.first.field == initialsField() ||
                            (!query.joiner.isEmpty() && query.second.field == initialsField());
    if (byInitials && !store::CardInitials::kept(m_sjk.database())) {
        MessageBox::inform(m_panel->window(),
                           QStringLiteral("数据库中还没有卡片的拼音首字母，无法按拼音查找。"
                                          "Mirelto 启动时为现有的卡片建立拼音首字母；"
                                          "数据库只读时无法建立。"));
        return;
    }
    const BuiltQuery built = buildCardQuery(m_sjk.definition(), query);
    // A refused query leaves the result, the label and the columns as they were.
    if (!built.ok) {
        MessageBox::inform(m_panel->window(), built.error);
        return;
    }
    if (!readSource(built.source, QStringLiteral("正在查询，请稍候……")))
        return;
    // The label and columns change only after a read succeeds, so a stopped or failed read leaves
    // the previous result on show.
    m_LabCx->setText(queryResultText(m_sjk.recordCount()));
    m_LabCx->adjustSize();
    setHiddenColumns(hiddenAfterQuery(ticks(), hiddenColumns()));
}

void CardPanel::cmdallotClick() {
    if (!m_sjk.isOpen()) {
        showStoreProblem();
        return;
    }
    // The whole card table is read with the two other parts of the source left empty.
    if (!readSource({store::schema::CardTable, {}, {}},
                    QStringLiteral("正在读取全部数据，请稍候……")))
        return;
    m_LabCx->setText(wholeTableText());
    m_LabCx->adjustSize();
    setHiddenColumns(hiddenAfterWholeTable(ticks(), hiddenColumns()));
}

void CardPanel::command1Click() {
    // Shows every column again; stored widths and m_savedHidden are not touched.
    for (int i = 0; i < m_model->columnCount(); ++i)
        m_DBGView->setColumnHidden(i, false);
}

void CardPanel::cobZhClick() {
    // txtFindChange runs again at the end because whether Find is enabled also depends on the
    // joiner.
    const bool two = secondConditionEnabled(m_CobZh->currentText());
    m_CobFind2->setEnabled(two);
    m_CobBj2->setEnabled(two);
    m_TxtFind2->setEnabled(two);
    txtFindChange();
}

void CardPanel::txtFindChange() {
    m_CmdFind->setEnabled(
        findEnabled(m_CobZh->currentText(), m_TxtFind->text(), m_TxtFind2->text()));
}

// --- Grid ----------------------------------------------------------------------

void CardPanel::dbgViewRowColChange() {
    if (!m_model->hasBinding())
        return; // the window is closing
    const QModelIndex current = m_DBGView->currentIndex();
    // Rows at or past cardRows are not cards; popAddClick opens its editor on row cardRows. Delete
    // and dose entry are enabled only on a card row.
    const bool onCard = current.isValid() && current.row() < m_model->cardRows();
    m_PopDel->setEnabled(onCard);
    m_popDose->setEnabled(onCard);
    // When there are no records or the current cell is not on a card, the binding's position and
    // the notice stay as they were.
    if (m_sjk.recordCount() <= 0 || !onCard)
        return;
    // The binding follows the grid, so the card is the binding's current record.
    m_sjk.setPosition(current.row());
    const QVariantList card = m_model->card(current.row());
    if (card.isEmpty())
        return; // gone from the file since it was listed
    // The notice is built from the table definition, the card's values and the notice texts read
    // through the head-end binding.
    emit noticeWritten(cardNotice(m_sjk.definition(), card, schedule::readNoticeTexts(m_headEnd)));
}

// The menu key and Shift+F10 open the record menu at the current cell, as the
// right button does at the pointer; the window system may send either key as
// a context-menu request of the keyboard.
bool CardPanel::isMenuKey(QEvent *event) {
    // Only keyboard context-menu events count here; the right button opens the menu from the
    // mouse-press path in eventFilter.
    if (event->type() == QEvent::ContextMenu)
        return static_cast<QContextMenuEvent *>(event)->reason() == QContextMenuEvent::Keyboard;
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    // Modifiers must match exactly, so Ctrl+Shift+F10 or Shift+Menu opens nothing here.
    return (key->key() == Qt::Key_Menu && key->modifiers() == Qt::NoModifier) ||
           (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier);
}

void CardPanel::dbgViewMenuKey() {
    const QRect cell = m_DBGView->visualRect(m_DBGView->currentIndex());
    // With no current cell the rectangle is invalid, and the menu opens at the viewport's top-left
    // corner.
    const QPoint at = cell.isValid() ? cell.bottomLeft() : QPoint(0, 0);
    m_Pop1->popup(m_DBGView->viewport()->mapToGlobal(at));
}

std::optional<int> CardPanel::currentCardNumber() {
    const QModelIndex current = m_DBGView->currentIndex();
    // Only a current cell on a card row is read; an empty result, whether there is no cell or the
    // card is gone, shows the message and returns nullopt.
    const QVariantList card = current.isValid() && current.row() < m_model->cardRows()
                                  ? m_model->card(current.row())
                                  : QVariantList();
    if (card.isEmpty()) {
        MessageBox::inform(m_panel->window(), QStringLiteral("请先选中一张卡片。"));
        return std::nullopt;
    }
    return card.value(0).toInt(); // 编号 is the card's first field
}

void CardPanel::popDoseClick() {
    if (const std::optional<int> number = currentCardNumber())
        emit doseEntryRequested(*number);
}

void CardPanel::popStandingClick() {
    if (const std::optional<int> number = currentCardNumber())
        emit standingRequested(*number);
}

void CardPanel::dbgViewMouseDown(int button, const QPoint &globalPosition) {
    // eventFilter codes the buttons as 1 for left, 2 for right, 4 for middle and 0 for any other;
    // only 2 opens the menu at the pointer.
    if (button == 2)
        m_Pop1->popup(globalPosition);
}

bool CardPanel::deleteRow(int row) {
    // Returns false when the operator declines or the model refuses the removal, and true only
    // after the card is removed.
    if (!MessageBox::ask(m_panel->window(), deleteQuestion(m_model->card(row))))
        return false;
    QString error;
    if (!m_model->removeCard(row, &error)) {
        MessageBox::inform(m_panel->window(), QStringLiteral("无法删除这条记录：") + error,
                           MessageBox::Icon::Warning);
        return false;
    }
    // The binding and the notice follow the card the grid stands on now.
    dbgViewRowColChange();
    return true;
}

void CardPanel::dbgViewDeleteKey() {
    // std::greater orders the set from the highest row down and merges duplicates, so three
    // selected cells in row 5 give one entry. With rows {9, 4, 2}, row 9 goes first and rows 4 and
    // 2 still point at their cards. The operator is asked once per row.
    std::set<int, std::greater<>> rows;
    for (const QModelIndex &index : m_DBGView->selectionModel()->selectedIndexes())
        rows.insert(index.row());
    if (rows.empty() && m_DBGView->currentIndex().isValid())
        rows.insert(m_DBGView->currentIndex().row());
    // From the bottom up, so the rows still to go keep their places.
    for (int row : rows) {
        // Rows at or past cardRows, such as the add row, are skipped.
        if (row < m_model->cardRows())
            deleteRow(row);
    }
}

void CardPanel::popAddClick() {
    // The question comes before the store check, so the operator is asked even when the store
    // cannot take the card.
    if (!MessageBox::ask(m_panel->window(), addQuestion()))
        return;
    if (!m_sjk.isOpen() || m_model->columnCount() == 0) {
        MessageBox::inform(m_panel->window(), QStringLiteral("无法添加数据：") + m_sjk.errorText(),
                           MessageBox::Icon::Warning);
        return;
    }
    int column = 0;
    // Finds the first visible column. If every column is hidden, the loop stops at the last one,
    // because it never passes columnCount - 1.
    while (column < m_model->columnCount() - 1 && m_DBGView->isColumnHidden(column))
        ++column;
    // Row cardRows is the row just after the cards, and the editor opens there to start a new
    // card.
    const QModelIndex start = m_model->index(m_model->cardRows(), column);
    m_DBGView->setFocus();
    m_DBGView->setCurrentIndex(start);
    m_DBGView->scrollTo(start);
    m_DBGView->edit(start);
}

void CardPanel::popDelClick() {
    const QModelIndex current = m_DBGView->currentIndex();
    // Acts only on the current cell, not on the selection, unlike the Delete key, and refuses rows
    // that are not cards.
    if (!current.isValid() || current.row() >= m_model->cardRows()) {
        MessageBox::inform(m_panel->window(), QStringLiteral("没有选中要删除的记录。"));
        return;
    }
    deleteRow(current.row());
}

void CardPanel::popUndoClick() {
    QString message;
    // undoLatest fills message only for the failure it reports; after a success the notice is
    // rebuilt for the current card.
    const bool undone = m_model->undoLatest(&message);
    // A change taken back shows in its cell; only a failure speaks.
    if (!undone)
        MessageBox::inform(m_panel->window(), message, MessageBox::Icon::Warning);
    else
        dbgViewRowColChange(); // the notice shows the card as it is again
}

void CardPanel::popPrintClick() {
    // printRequested is emitted only when the operator agrees; the printing itself happens outside
    // this panel.
    if (MessageBox::ask(m_panel->window(), printQuestion()))
        emit printRequested();
}

bool CardPanel::eventFilter(QObject *watched, QEvent *event) {
    // Mouse presses are only observed: the function falls through to the base filter, so the view
    // still moves its current cell on the click.
    if (watched == m_DBGView->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // Maps Qt buttons to the codes dbgViewMouseDown expects, so 2 means the right button.
        const int code = mouse->button() == Qt::LeftButton     ? 1
                         : mouse->button() == Qt::RightButton  ? 2
                         : mouse->button() == Qt::MiddleButton ? 4
                                                               : 0;
        dbgViewMouseDown(code, mouse->globalPosition().toPoint());
    } else if (watched == m_DBGView && event->type() == QEvent::KeyPress &&
               static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
        // Keys typed into an open cell editor go to the editor, not here.
        dbgViewDeleteKey();
        // Delete and the menu keys are consumed here, so the view never handles them itself.
        return true;
    } else if (watched == m_DBGView && isMenuKey(event)) {
        dbgViewMenuKey();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace mirelto::cards
