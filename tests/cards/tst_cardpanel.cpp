// The card database panel driven as an operator drives it: the query strip,
// the grid with its in-place edits, the record menu and the Delete key, the
// notice of the current card on the main panel, and the column choice.
#include "ScannerKeys.h"
#include "TempFolder.h"

#include "cards/CardTableModel.h"
#include "cards/ui/CardPanel.h"
#include "cards/ui/CardTablePrintSource.h"
#include "cards/ui/ColumnChoiceBox.h"
#include "doses/ui/DoseEntryDialog.h"
#include "schedule/ui/MainPanel.h"
#include "shell/ui/FrmGen.h"
#include "store/CardFile.h"
#include "store/CardInitials.h"
#include "store/DataFiles.h"
#include "store/Engine.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "store/TableBinding.h"
#include "widgets/BusyWork.h"
#include "widgets/Fonts.h"
#include "widgets/MessageBox.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QFontInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace mirelto;
using shell::FrmGen;
using widgets::MessageBox;

namespace {

// A card as the tests store it; vaccine dates by vaccine (卡介苗, 乙肝1, 脊灰1).
struct Card {
    int number;
    // Stored in field 1, and with 儿 appended in field 2 as the child's name, so a father 李建国 gives
    // the child 李建国儿, as the notice and delete questions expect.
    QString father;
    QString sex;
    QDate born;
    // Date i goes to field 6 + 2 * i and 否 to field 7 + 2 * i; an empty list leaves all six
    // vaccine fields unset.
    QList<QDate> vaccines;
};

// Passed to createCardFile: six fixed fields plus two per vaccine give the 12 columns that
// stripAtCreation counts, with 卡介苗 at column 6.
const QStringList Vaccines = {QStringLiteral("卡介苗"), QStringLiteral("乙肝1"),
                              QStringLiteral("脊灰1")};

} // namespace

// The print job's preview is modal; here the window only records the job it
// would start.
class PrintingFrmGen : public FrmGen {
public:
    using FrmGen::FrmGen;
    // Counts printCardTable calls; one Yes to the print question should leave exactly 1.
    int jobs = 0;
    // What printSourceOf built from the grid at the moment of printing; later changes to the grid
    // do not reach this copy.
    cards::CardTablePrintJob::Source source;

protected:
    // Takes the place of the modal preview, so a print request records its source and returns at
    // once.
    void printCardTable() override {
        ++jobs;
        source = cards::printSourceOf(*cardDatabase()->DBGView(), Sjk());
    }
};

// Each slot runs against a card file made fresh in init and removed in cleanup, so cards written
// by one test never reach the next; the private helpers write cards and drive the panel through
// its widgets.
class TstCardPanel : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void stripAtCreation();
    // Each _data slot adds named rows; the slot of the same name runs once per row and reads its
    // values with QFETCH.
    void queryResultLabel_data();
    void queryResultLabel();
    void findEnabling_data();
    void findEnabling();
    void secondConditionIgnoredWithoutJoiner();
    void refusedQueryKeepsEverything_data();
    void refusedQueryKeepsEverything();
    void everyColumnThenWholeTable();
    void gridPreparationAppliesCurrentTicks();
    void noticeFromCard_data();
    void noticeFromCard();
    void noticeLeftAloneOnEmptyResult();
    void deleteQuestion_data();
    void deleteQuestion();
    void deleteKeyAsksForEachSelectedCard();
    void rightButtonOpensRecordMenu();
    void printAsksItsQuestion();
    void storingTicksAndStartingAgain();
    void fewerColumnRecordsThanFields();
    void inPlaceEditRefused_data();
    void inPlaceEditRefused();
    void inPlaceEditWritten();
    void cardAddedThroughMenu();
    void changeByAnotherProgramReadOnNextQuery();
    void longQueryShowsProgressAndCanBeStopped();
    void modelPassesTester();
    void withoutCardTable();
    void gridShowsWholeDatesAndNumbers();
    void draggedWidthsKeptForNextStart();
    void escapeRestoresTheCell();
    void aScanOnTheGridOpensTheDoseEntry();
    void undoWritesBackCardByCard();
    void undoOfAddedCard();
    void undoAfterCardDeleted();
    void undoRefusedByTheStore();
    void undoOfCardOutsideTheResult();
    void findByPartOfName();
    void findByInitials_data();
    void findByInitials();
    void initialsOfCardEditedInTheGrid();
    // Skipped unless MIRELTO_GRAB_DIR names a folder for the pictures.
    void grabs();

private:
    // Writes each card through a TableBinding on the card table, one record per card.
    void addCards(const QList<Card> &cards);
    // Writes count cards numbered from 20050001 with fathers, sexes and birth dates derived from
    // the index.
    void addNumberedCards(int count);
    // Opens the main window on the card panel with the print preview replaced.
    std::unique_ptr<FrmGen> openPanel();
    // Fills the first condition and clicks 查找; the joiner and the second condition keep whatever
    // an earlier step set.
    void runQuery(FrmGen &frm, const QString &field, const QString &comparator,
                  const QString &value);
    // Returns the editor the grid opened, or null when none took the focus.
    QLineEdit *typeIntoCell(FrmGen &frm, int row, int column, const QString &text);
    // Counts cards in the file itself, not in the grid.
    qint64 storedCount();

    // Held by pointer so init can make a new folder for every test and cleanup can remove it.
    std::unique_ptr<TempFolder> m_folder;
    // The open data files; cleanup empties them before the folder goes.
    store::DataFiles m_files;
};

void TstCardPanel::initTestCase() {
    // Dragged column widths go to a configuration folder of the tests.
    QStandardPaths::setTestModeEnabled(true);
    // Fonts are substituted so the grid's font and widths come out alike on every machine the
    // tests run on.
    widgets::installFontSubstitutes();
    // Message boxes are recorded in MessageBox::shown() and answered from setNextAnswer instead of
    // waiting for a click.
    MessageBox::setHeadless(true);
    // Every box's caption is compared against this title.
    MessageBox::setProgramTitle(QStringLiteral("Mirelto"));
}

void TstCardPanel::init() {
    // A new folder per test, so no card file or stored column widths survive from one test to
    // another.
    m_folder = std::make_unique<TempFolder>();
    QString error;
    // The card file with the three vaccines; a failure stops the test with the error text.
    QVERIFY2(store::createCardFile(m_folder->file(QStringLiteral("New.mdb")), Vaccines, &error),
             qPrintable(error));
    QStringList errors;
    // Opens the card, start and adjust files into m_files; every error found is joined into the
    // failure message.
    QVERIFY2(store::DataFileSetup::prepare(m_folder->path(), &m_files, &errors),
             qPrintable(errors.join(QLatin1Char('\n'))));
    // Boxes from an earlier test are dropped so each test counts only its own.
    MessageBox::clear();
}

void TstCardPanel::cleanup() {
    // The files are let go first, then the folder that holds them is removed.
    m_files = {};
    m_folder.reset();
}

// A failed update marks the test failed and returns from this helper, leaving the later cards
// unwritten, while the calling test goes on.
void TstCardPanel::addCards(const QList<Card> &cards) {
    store::TableBinding binding(*m_files.cards, store::schema::CardTable);
    for (const Card &card : cards) {
        // Field layout: 0 编号, 1 父名, 2 姓名, 3 住址, 4 性别, 5 出生日期, then two fields per vaccine.
        binding.addNew();
        binding.setValue(0, card.number);
        binding.setValue(1, card.father);
        binding.setValue(2, card.father + QStringLiteral("儿"));
        binding.setValue(3, QStringLiteral("城关镇"));
        binding.setValue(4, card.sex);
        binding.setValue(5, card.born);
        for (int v = 0; v < card.vaccines.size(); ++v) {
            binding.setValue(6 + 2 * v, card.vaccines.at(v));
            binding.setValue(7 + 2 * v, QStringLiteral("否"));
        }
        // An update that the store refuses reports its errorText in the failure.
        QVERIFY2(binding.update(), qPrintable(binding.errorText()));
    }
}

// Card i is numbered 20050000 + i, its father cycles with i % 4 and its sex with i % 2; card 2,
// for example, is 20050002, father 李明, a girl, born 2005-1-3.
void TstCardPanel::addNumberedCards(int count) {
    static const QStringList fathers = {QStringLiteral("张伟"), QStringLiteral("王强"),
                                        QStringLiteral("李明"), QStringLiteral("刘洋")};
    QList<Card> cards;
    for (int i = 1; i <= count; ++i) {
        // Birth dates repeat every 40 cards: card 40 is born 2005-1-1 and card 2 on 2005-1-3, so
        // among 40 cards each date is held by just one card.
        const QDate born = QDate(2005, 1, 1).addDays(i % 40);
        // Odd i gives 男, even i gives 女; fathers run 王强, 李明, 刘洋, 张伟 for i % 4 = 1, 2, 3, 0.
        cards << Card{20050000 + i,
                      fathers.at(i % fathers.size()),
                      i % 2 ? QStringLiteral("男") : QStringLiteral("女"),
                      born,
                      {born, born.addMonths(1), born.addMonths(2)}};
    }
    // The whole batch is written in one transaction and committed once, however many cards there
    // are.
    m_files.cards->transaction();
    addCards(cards);
    m_files.cards->commit();
}

std::unique_ptr<FrmGen> TstCardPanel::openPanel() {
    // The recording subclass, so 打印 never opens the modal preview.
    std::unique_ptr<FrmGen> frm = std::make_unique<PrintingFrmGen>(m_files);
    // Stopped before the window is shown, so it cannot fire in the middle of a test.
    frm->Timer1()->stop();
    frm->show();
    // A window that is not exposed only logs a warning; the test still goes on.
    if (!QTest::qWaitForWindowExposed(frm.get()))
        qWarning("window not exposed");
    // Brings up the card panel; the tests use 2 for the column choice and 0 for the notice page.
    frm->labSelClick(1);
    return frm;
}

void TstCardPanel::runQuery(FrmGen &frm, const QString &field, const QString &comparator,
                            const QString &value) {
    cards::CardPanel *panel = frm.cardDatabase();
    // The field is chosen by its caption, as the operator sees it in the list.
    panel->CobFind()->setCurrentText(field);
    panel->CobBj()->setCurrentText(comparator);
    panel->TxtFind()->setText(value);
    // A disabled 查找 ignores the click, so a query that the enabling rules forbid runs nothing.
    QTest::mouseClick(panel->CmdFind(), Qt::LeftButton);
}

qint64 TstCardPanel::storedCount() {
    // -1 when the count cannot be read, which no expected count matches.
    return m_files.cards->count(store::schema::CardTable).value_or(-1);
}

// Opens the cell's editor, types the text over what it holds and presses Enter.
QLineEdit *TstCardPanel::typeIntoCell(FrmGen &frm, int row, int column, const QString &text) {
    QCoreApplication::processEvents(); // a result read again after the last edit
    QTableView *grid = frm.cardDatabase()->DBGView();
    const QModelIndex index = grid->model()->index(row, column);
    grid->setFocus();
    grid->setCurrentIndex(index);
    // Opens the cell's editor; the editor then takes the focus, which is how it is found below.
    grid->edit(index);
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    if (!editor)
        return nullptr;
    // Selecting first makes the insert replace the old value instead of adding to it.
    editor->selectAll();
    editor->insert(text);
    // Return ends the edit; a refused value shows its box from here.
    QTest::keyClick(editor, Qt::Key_Return);
    // The grid takes the value once the editor has seen the key.
    QCoreApplication::processEvents();
    return editor;
}

// --- Query strip ---------------------------------------------------------------

void TstCardPanel::stripAtCreation() {
    addNumberedCards(3);
    auto frm = openPanel();
    cards::CardPanel *panel = frm->cardDatabase();
    // The fields, then the search by pinyin initials.
    QCOMPARE(panel->CobFind()->count(), 13);
    QCOMPARE(panel->CobFind()->itemText(12), QStringLiteral("拼音"));
    QCOMPARE(panel->CobFind()->currentText(), QStringLiteral("编号"));
    // The second field list ends with the last field, the third vaccine's 接种 column.
    QCOMPARE(panel->CobFind2()->itemText(11), QStringLiteral("接种(3)"));
    QCOMPARE(panel->CobBj()->currentText(), QStringLiteral("="));
    // The six comparators, then "包含".
    QCOMPARE(panel->CobBj2()->count(), 7);
    QCOMPARE(panel->CobBj2()->itemText(6), QStringLiteral("包含"));
    // An empty first joiner means no second condition; index 1 is AND and index 2 OR.
    QCOMPARE(panel->CobZh()->itemText(0), QString());
    QCOMPARE(panel->CobZh()->itemText(2), QStringLiteral("OR"));
    // 查找 stays off until a value is typed, while 全部数据 works at once.
    QVERIFY(!panel->CmdFind()->isEnabled());
    QVERIFY(panel->Cmdallot()->isEnabled());
    QVERIFY(!panel->CobFind2()->isEnabled() && !panel->TxtFind2()->isEnabled());
    // Positions are fixed pixels on the 521 by 489 page.
    QCOMPARE(panel->CmdFind()->geometry(), QRect(304, 36, 65, 33));
    QCOMPARE(panel->DBGView()->geometry(), QRect(8, 88, 505, 393));
    QCOMPARE(panel->DBGView()->horizontalHeader()->defaultSectionSize(), 57);
    // The main window's count of all cards in the file.
    QCOMPARE(frm->LabAll()->text(), QStringLiteral("共有 3个记录。"));
    QCOMPARE(panel->LabCx()->text(), QString());
    // One column per field, captioned with its name, and the empty row for a new card.
    QCOMPARE(panel->model()->columnCount(), 12);
    QCOMPARE(panel->model()->headerData(6, Qt::Horizontal).toString(), QStringLiteral("卡介苗"));
    // Three cards plus the empty row where a new card is typed.
    QCOMPARE(panel->model()->rowCount(), 4);
    // Dates show without leading zeros: card 2 was born 2005-1-3.
    QCOMPARE(panel->model()->index(1, 5).data().toString(), QStringLiteral("2005-1-3"));
}

void TstCardPanel::queryResultLabel_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("comparator");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("rows");
    // A query that finds nothing uses another wording, with no space before the 0 and 记录 instead
    // of 数据.
    QTest::newRow("none") << "编号"
                          << "="
                          << "17"
                          << "查询结果共有0个符合条件的记录。" << 0;
    QTest::newRow("one") << "编号"
                         << "="
                         << "20050007"
                         << "查询结果共有 1个符合条件的数据。" << 1;
    // Numbers 20050001 up to 20050012 give twelve cards.
    QTest::newRow("twelve") << "编号"
                            << "<="
                            << "20050012"
                            << "查询结果共有 12个符合条件的数据。" << 12;
    // Father 王强 is card i with i % 4 = 1: 1, 5, up to 37, ten of the 40.
    QTest::newRow("text") << "父名"
                          << "="
                          << "王强"
                          << "查询结果共有 10个符合条件的数据。" << 10;
    // The date spellings below, with dashes, zeros, slashes or 年月日, all read as the same kind of
    // date.
    QTest::newRow("date dashes") << "出生日期"
                                 << "="
                                 << "2005-1-3"
                                 << "查询结果共有 1个符合条件的数据。" << 1;
    QTest::newRow("date zeros") << "出生日期"
                                << "="
                                << "2005-01-04"
                                << "查询结果共有 1个符合条件的数据。" << 1;
    // Birth days 0 to 3 after 2005-1-1 belong to cards 40, 1, 2 and 3: four cards.
    QTest::newRow("date slashes") << "出生日期"
                                  << "<"
                                  << "2005/1/5"
                                  << "查询结果共有 4个符合条件的数据。" << 4;
    // Every card but card 2: 39.
    QTest::newRow("date in words") << "出生日期"
                                   << "<>"
                                   << "2005年1月3日"
                                   << "查询结果共有 39个符合条件的数据。" << 39;
}

void TstCardPanel::queryResultLabel() {
    QFETCH(QString, field);
    QFETCH(QString, comparator);
    QFETCH(QString, value);
    QFETCH(QString, label);
    QFETCH(int, rows);
    // Forty cards, so each father occurs ten times and each birth date once.
    addNumberedCards(40);
    auto frm = openPanel();
    runQuery(*frm, field, comparator, value);
    cards::CardPanel *panel = frm->cardDatabase();
    QVERIFY(MessageBox::shown().isEmpty());
    QCOMPARE(panel->LabCx()->text(), label);
    QCOMPARE(panel->model()->cardRows(), rows);
    // The bound table follows the result, not only the grid.
    QCOMPARE(frm->Sjk().recordCount(), rows);
    // The label is sized to its new text.
    QCOMPARE(panel->LabCx()->size(), panel->LabCx()->sizeHint());

    // 全部数据 brings every card back whatever the last query was.
    QTest::mouseClick(panel->Cmdallot(), Qt::LeftButton);
    QCOMPARE(panel->LabCx()->text(), QStringLiteral("全部数据库显示。"));
    QCOMPARE(panel->model()->cardRows(), 40);
}

void TstCardPanel::findEnabling_data() {
    QTest::addColumn<int>("joiner");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("find");
    QTest::addColumn<bool>("secondEnabled");
    // Joiner 0 is none, 1 AND, 2 OR. With no joiner only the first value counts; with a joiner
    // both values must be typed before 查找 turns on.
    QTest::newRow("no joiner, empty") << 0 << ""
                                      << "" << false << false;
    QTest::newRow("no joiner, first") << 0 << "1"
                                      << "" << true << false;
    QTest::newRow("no joiner, second only") << 0 << ""
                                            << "2" << false << false;
    QTest::newRow("AND, first only") << 1 << "1"
                                     << "" << false << true;
    QTest::newRow("AND, both") << 1 << "1"
                               << "2" << true << true;
    QTest::newRow("OR, first only") << 2 << "1"
                                    << "" << false << true;
    // With OR a second value alone is still not enough.
    QTest::newRow("OR, second only") << 2 << ""
                                     << "2" << false << true;
    QTest::newRow("OR, both") << 2 << "1"
                              << "2" << true << true;
}

void TstCardPanel::findEnabling() {
    QFETCH(int, joiner);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, find);
    QFETCH(bool, secondEnabled);
    auto frm = openPanel();
    cards::CardPanel *panel = frm->cardDatabase();
    // The joiner chosen first, then the values typed.
    panel->CobZh()->setCurrentIndex(joiner);
    // The joiner's handler is called after changing the index; the enabling of the second
    // condition is checked after it.
    panel->cobZhClick();
    QTest::keyClicks(panel->TxtFind(), first);
    // A disabled box ignores typed keys, so the text is set directly; it still must not turn 查找
    // on.
    if (panel->TxtFind2()->isEnabled())
        QTest::keyClicks(panel->TxtFind2(), second);
    else
        panel->TxtFind2()->setText(second);
    QCOMPARE(panel->CmdFind()->isEnabled(), find);
    QCOMPARE(panel->CobFind2()->isEnabled(), secondEnabled);
    QCOMPARE(panel->CobBj2()->isEnabled(), secondEnabled);
    QCOMPARE(panel->TxtFind2()->isEnabled(), secondEnabled);

    // Back to no joiner: one value is enough and the second condition is off.
    panel->CobZh()->setCurrentIndex(0);
    panel->cobZhClick();
    // With no joiner, 查找 depends only on the first value.
    QCOMPARE(panel->CmdFind()->isEnabled(), !first.isEmpty());
    QVERIFY(!panel->TxtFind2()->isEnabled());
}

void TstCardPanel::secondConditionIgnoredWithoutJoiner() {
    addNumberedCards(20);
    auto frm = openPanel();
    cards::CardPanel *panel = frm->cardDatabase();
    // OR with 编号 = 20050003 as the second condition.
    panel->CobZh()->setCurrentIndex(2);
    panel->cobZhClick();
    panel->CobFind2()->setCurrentText(QStringLiteral("编号"));
    panel->TxtFind2()->setText(QStringLiteral("20050003"));
    // 20050001 or 20050003: two cards.
    runQuery(*frm, QStringLiteral("编号"), QStringLiteral("="), QStringLiteral("20050001"));
    QCOMPARE(panel->LabCx()->text(), QStringLiteral("查询结果共有 2个符合条件的数据。"));
    // The empty joiner again: TxtFind2 still holds text but takes no part.
    panel->CobZh()->setCurrentIndex(0);
    panel->cobZhClick();
    QTest::mouseClick(panel->CmdFind(), Qt::LeftButton);
    QCOMPARE(panel->LabCx()->text(), QStringLiteral("查询结果共有 1个符合条件的数据。"));
    // AND of two conditions.
    panel->CobZh()->setCurrentIndex(1);
    panel->cobZhClick();
    panel->CobFind2()->setCurrentText(QStringLiteral("性别"));
    panel->TxtFind2()->setText(QStringLiteral("女"));
    runQuery(*frm, QStringLiteral("编号"), QStringLiteral("<="), QStringLiteral("20050010"));
    QCOMPARE(panel->LabCx()->text(), QStringLiteral("查询结果共有 5个符合条件的数据。"));
}

void TstCardPanel::refusedQueryKeepsEverything_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");
    // Each refusal names the field, what kind of field it is, and what kind of value was typed.
    QTest::newRow("number against text")
        << "姓名"
        << "12"
        << "查询条件中的数据类型不匹配：“姓名”是文本字段，不能与数字“12”比较。";
    QTest::newRow("text against date")
        << "出生日期"
        << "男"
        << "查询条件中的数据类型不匹配：“出生日期”是日期字段，不能与文字“男”比较。";
    // An apostrophe in the value still gives the type message and no other error.
    QTest::newRow("apostrophe against number")
        << "编号"
        << "O'Brien"
        << "查询条件中的数据类型不匹配：“编号”是数字字段，不能与文字“O'Brien”比较。";
}

void TstCardPanel::refusedQueryKeepsEverything() {
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, message);
    addNumberedCards(30);
    auto frm = openPanel();
    cards::CardPanel *panel = frm->cardDatabase();
    // Above 20050020 among 30 cards: ten.
    runQuery(*frm, QStringLiteral("编号"), QStringLiteral(">"), QStringLiteral("20050020"));
    QCOMPARE(panel->LabCx()->text(), QStringLiteral("查询结果共有 10个符合条件的数据。"));
    // A column hidden by hand must still be hidden after the refused query.
    panel->DBGView()->setColumnHidden(3, true);

    runQuery(*frm, field, QStringLiteral("="), value);
    // Exactly one box, with no icon.
    QCOMPARE(MessageBox::shown().size(), 1);
    const MessageBox::Shown box = MessageBox::shown().first();
    QCOMPARE(box.text, message);
    QCOMPARE(box.caption, QStringLiteral("Mirelto"));
    QCOMPARE(box.icon, MessageBox::Icon::None);
    QCOMPARE(panel->LabCx()->text(), QStringLiteral("查询结果共有 10个符合条件的数据。"));
    QCOMPARE(panel->model()->cardRows(), 10);
    // The earlier result is still shown, starting with card 21.
    QCOMPARE(panel->model()->index(0, 0).data().toString(), QStringLiteral("20050021"));
    QVERIFY(panel->DBGView()->isColumnHidden(3));
    QVERIFY(!panel->DBGView()->isColumnHidden(4));
}

void TstCardPanel::everyColumnThenWholeTable() {
    addNumberedCards(5);
    auto frm = openPanel();
    cards::CardPanel *panel = frm->cardDatabase();
    QListWidget *ticks = frm->columnChoice()->ListSjkP();
    // Unticks 姓名 and a vaccine's second field, columns 2 and 7.
    ticks->item(2)->setCheckState(Qt::Unchecked);
    ticks->item(7)->setCheckState(Qt::Unchecked);
    QTableView *grid = panel->DBGView();
    // A query shows exactly the ticked columns.
    runQuery(*frm, QStringLiteral("编号"), QStringLiteral(">"), QStringLiteral("0"));
    QVERIFY(grid->isColumnHidden(2) && grid->isColumnHidden(7) && !grid->isColumnHidden(3));

    // 显示所有列 shows every column but keeps the result and leaves the ticks as they were.
    QTest::mouseClick(panel->Command1(), Qt::LeftButton);
    for (int i = 0; i < 12; ++i)
        QVERIFY2(!grid->isColumnHidden(i), qPrintable(QString::number(i)));
    QCOMPARE(panel->LabCx()->text(), QStringLiteral("查询结果共有 5个符合条件的数据。"));
    QCOMPARE(ticks->item(2)->checkState(), Qt::Unchecked);

    // 全部数据 hides the unticked columns again.
    QTest::mouseClick(panel->Cmdallot(), Qt::LeftButton);
    QVERIFY(grid->isColumnHidden(2) && grid->isColumnHidden(7));
    QCOMPARE(grid->horizontalHeader()->hiddenSectionCount(), 2);
    // "全部数据" hides, it never shows: a column hidden by hand stays hidden.
    grid->setColumnHidden(5, true);
    QTest::mouseClick(panel->Cmdallot(), Qt::LeftButton);
    QVERIFY(grid->isColumnHidden(5));
}

void TstCardPanel::gridPreparationAppliesCurrentTicks() {
    addNumberedCards(2);
    auto frm = openPanel();
    QTableView *grid = frm->cardDatabase()->DBGView();
    // The stored DBview shows every column at first.
    QCOMPARE(grid->horizontalHeader()->hiddenSectionCount(), 0);
    frm->labSelClick(2);
    QListWidget *ticks = frm->columnChoice()->ListSjkP();
    // Only 父名 stays ticked: 11 of 12 columns hidden once the card panel comes back.
    for (int i = 0; i < ticks->count(); ++i)
        ticks->item(i)->setCheckState(Qt::Unchecked);
    ticks->item(1)->setCheckState(Qt::Checked);
    frm->labSelClick(1);
    QCOMPARE(grid->horizontalHeader()->hiddenSectionCount(), 11);
    QVERIFY(!grid->isColumnHidden(1));
    // Nothing was stored: DBview still shows every column.
    store::TableBinding view(*m_files.adjust, store::schema::ColumnViewTable);
    QCOMPARE(view.recordAt(0).at(1).toBool(), true);
}

void TstCardPanel::noticeFromCard_data() {
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("footer");
    QTest::addColumn<QList<QDate>>("vaccines");
    QTest::addColumn<QString>("notice");
    // The card's fixed fields, one per line, joined by carriage return and line feed.
    const QString fixed = QStringLiteral("编号：17\r\n父名：李建国\r\n姓名：李建国儿\r\n"
                                         "住址：城关镇\r\n性别：男\r\n出生日期：2005-3-1\r\n");
    // Vaccines are listed by date, each with the vaccine whose field holds it.
    QTest::newRow("out of order")
        << "通知"
        << "请按时接种" << QList<QDate>{QDate(2005, 5, 1), QDate(2005, 3, 21), QDate(2005, 4, 21)}
        << "通知\r\n" + fixed +
               "\r\n2005年3月21日：乙肝1\r\n2005年4月21日：脊灰1\r\n2005年5月1日：卡介苗"
               "\r\n\r\n请按时接种";
    // Equal dates keep the order of their fields: 乙肝1 before 脊灰1.
    QTest::newRow("equal dates in field order")
        << "通知"
        << "请按时接种" << QList<QDate>{QDate(2005, 4, 1), QDate(2005, 3, 21), QDate(2005, 3, 21)}
        << "通知\r\n" + fixed +
               "\r\n2005年3月21日：乙肝1\r\n2005年3月21日：脊灰1\r\n2005年4月1日：卡介苗"
               "\r\n\r\n请按时接种";
    // Empty header and footer still leave their line breaks.
    QTest::newRow("empty header and footer")
        << ""
        << "" << QList<QDate>{QDate(2005, 3, 21), QDate(2005, 3, 22), QDate(2005, 3, 23)}
        << "\r\n" + fixed +
               "\r\n2005年3月21日：卡介苗\r\n2005年3月22日：乙肝1\r\n2005年3月23日：脊灰1"
               "\r\n\r\n";
    // A vaccine with no date comes last, marked 未填日期.
    QTest::newRow("empty date listed last")
        << "通知"
        << "完" << QList<QDate>{QDate(), QDate(2005, 6, 1), QDate(2005, 3, 21)}
        << "通知\r\n" + fixed +
               "\r\n2005年3月21日：脊灰1\r\n2005年6月1日：乙肝1\r\n未填日期：卡介苗\r\n\r\n完";
}

void TstCardPanel::noticeFromCard() {
    QFETCH(QString, header);
    QFETCH(QString, footer);
    QFETCH(QList<QDate>, vaccines);
    QFETCH(QString, notice);
    {
        // The notice's header and footer fields, written before the panel opens.
        store::TableBinding texts(*m_files.start, store::schema::NoticeTable);
        texts.setValue(0, header);
        texts.setValue(1, footer);
        QVERIFY(texts.update());
    }
    // Card 16 goes first, so card 17 sits in row 1.
    addCards({{16, QStringLiteral("王强"), QStringLiteral("女"), QDate(2005, 1, 1), {}},
              {17, QStringLiteral("李建国"), QStringLiteral("男"), QDate(2005, 3, 1), vaccines}});
    auto frm = openPanel();
    QTableView *grid = frm->cardDatabase()->DBGView();
    // Clicking a cell makes its card the current one, which rewrites the notice.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(grid->model()->index(1, 2)).center());
    QCOMPARE(grid->currentIndex().row(), 1);
    QCOMPARE(frm->mainPanel()->noticeText(), notice);
    // The bound table stands on the clicked card too.
    QCOMPARE(frm->Sjk().value(0).toInt(), 17);
    QVERIFY(frm->mainPanel()->CmdPrint()->isEnabled());
    QVERIFY(frm->cardDatabase()->PopDel()->isEnabled());
}

void TstCardPanel::noticeLeftAloneOnEmptyResult() {
    addNumberedCards(3);
    auto frm = openPanel();
    cards::CardPanel *panel = frm->cardDatabase();
    // A notice written by hand, which a query with no card must not replace.
    frm->mainPanel()->setNoticeText(QStringLiteral("手写的通知"));
    // Numbers start at 20050001, so 编号 = 5 finds nothing.
    runQuery(*frm, QStringLiteral("编号"), QStringLiteral("="), QStringLiteral("5"));
    QTableView *grid = panel->DBGView();
    // Only the row for a new card is left: 删除 is off and the notice stays.
    grid->setCurrentIndex(grid->model()->index(0, 1));
    QVERIFY(!panel->PopDel()->isEnabled());
    QCOMPARE(frm->mainPanel()->noticeText(), QStringLiteral("手写的通知"));
}

void TstCardPanel::deleteQuestion_data() {
    QTest::addColumn<QString>("sex");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QString>("question");
    // 男 gives 之子; any other sex here, empty included, gives 之女.
    QTest::newRow("boy, yes") << "男" << true << "确实要删除17号；\r\n李建国之子的记录吗？";
    QTest::newRow("girl, yes") << "女" << true << "确实要删除17号；\r\n李建国之女的记录吗？";
    // No leaves all three cards in the file and in the grid.
    QTest::newRow("empty sex, no") << "" << false << "确实要删除17号；\r\n李建国之女的记录吗？";
}

void TstCardPanel::deleteQuestion() {
    QFETCH(QString, sex);
    QFETCH(bool, yes);
    QFETCH(QString, question);
    addCards({{16, QStringLiteral("王强"), QStringLiteral("女"), QDate(2005, 1, 1), {}},
              {17, QStringLiteral("李建国"), sex, QDate(2005, 3, 1), {}},
              {18, QStringLiteral("刘洋"), QStringLiteral("男"), QDate(2005, 3, 2), {}}});
    auto frm = openPanel();
    cards::CardPanel *panel = frm->cardDatabase();
    QTableView *grid = panel->DBGView();
    // Row 1 is card 17.
    grid->setCurrentIndex(grid->model()->index(1, 0));
    // The answer queued for the next question box.
    MessageBox::setNextAnswer(yes);
    panel->PopDel()->trigger();
    QCOMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(MessageBox::shown().first().text, question);
    QCOMPARE(MessageBox::shown().first().icon, MessageBox::Icon::Question);
    QCOMPARE(MessageBox::shown().first().caption, QStringLiteral("Mirelto"));
    QCOMPARE(storedCount(), yes ? 2 : 3);
    QCOMPARE(panel->model()->cardRows(), yes ? 2 : 3);
    // The grid stands on the card after the deleted one.
    QCOMPARE(grid->model()->index(1, 0).data().toString(),
             yes ? QStringLiteral("18") : QStringLiteral("17"));
}

void TstCardPanel::deleteKeyAsksForEachSelectedCard() {
    addNumberedCards(6);
    auto frm = openPanel();
    cards::CardPanel *panel = frm->cardDatabase();
    QTableView *grid = panel->DBGView();
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(1, 0));
    // Row 1 is current and a cell of row 3 is added to the selection: two cards for Delete.
    grid->selectionModel()->select(grid->model()->index(3, 2), QItemSelectionModel::Select);
    // Yes for the lower card (asked first), No for the upper one.
    MessageBox::setNextAnswer(true);
    MessageBox::setNextAnswer(false);
    QTest::keyClick(grid, Qt::Key_Delete);
    QCOMPARE(MessageBox::shown().size(), 2);
    QCOMPARE(MessageBox::shown().at(0).text,
             QStringLiteral("确实要删除20050004号；\r\n张伟之女的记录吗？"));
    QCOMPARE(MessageBox::shown().at(1).text,
             QStringLiteral("确实要删除20050002号；\r\n李明之女的记录吗？"));
    // Only card 20050004 went: five left, row 3 now card 5 and row 1 still card 2.
    QCOMPARE(storedCount(), 5);
    QCOMPARE(panel->model()->index(3, 0).data().toString(), QStringLiteral("20050005"));
    QCOMPARE(panel->model()->index(1, 0).data().toString(), QStringLiteral("20050002"));
}

void TstCardPanel::rightButtonOpensRecordMenu() {
    addNumberedCards(3);
    auto frm = openPanel();
    cards::CardPanel *panel = frm->cardDatabase();
    QTableView *grid = panel->DBGView();
    const QPoint at = grid->visualRect(grid->model()->index(1, 1)).center();
    // The menu opens on the press, before any release.
    QTest::mousePress(grid->viewport(), Qt::RightButton, {}, at);
    QTRY_VERIFY(panel->Pop1()->isVisible());
    // The menu stands at the pressed point in screen coordinates.
    QCOMPARE(panel->Pop1()->pos(), grid->viewport()->mapToGlobal(at));
    QStringList entries;
    for (QAction *action : panel->Pop1()->actions())
        entries << action->text();
    // Ten entries in this order, with their accelerators.
    QCOMPARE(entries,
             (QStringList{QStringLiteral("增加(&A)"), QStringLiteral("删除(&D)"),
                          QStringLiteral("打印(&O)"), QStringLiteral("应种名单(&L)"),
                          QStringLiteral("需补种名单(&B)"), QStringLiteral("入托入学查验(&K)"),
                          QStringLiteral("报表(&R)"), QStringLiteral("接种登记(&J)"),
                          QStringLiteral("接种评估(&G)"), QStringLiteral("撤销(&U)")}));
    // Closed first, then the release is sent, so no press is left pending for later tests.
    panel->Pop1()->close();
    QTest::mouseRelease(grid->viewport(), Qt::RightButton, {}, at);
}

void TstCardPanel::printAsksItsQuestion() {
    addNumberedCards(1);
    auto frm = openPanel();
    cards::CardPanel *panel = frm->cardDatabase();
    QSignalSpy printing(panel, &cards::CardPanel::printRequested);
    // The first question is answered No and nothing is printed.
    MessageBox::setNextAnswer(false);
    panel->popPrint()->trigger();
    QCOMPARE(printing.size(), 0);
    // With no answer queued this second question is answered Yes, as the spy count then shows.
    panel->popPrint()->trigger();
    QCOMPARE(printing.size(), 1);
    QCOMPARE(MessageBox::shown().size(), 2);
    QCOMPARE(MessageBox::shown().at(0).text, QStringLiteral("确实要打印以上记录吗？"));
    QCOMPARE(MessageBox::shown().at(0).icon, MessageBox::Icon::Question);

    // Yes starts the table printing over the grid as the operator sees it.
    auto *printingWindow = static_cast<PrintingFrmGen *>(frm.get());
    // One Yes gave one print job.
    QCOMPARE(printingWindow->jobs, 1);
    const cards::CardTablePrintJob::Source &source = printingWindow->source;
    QCOMPARE(source.columns.size(), panel->model()->columnCount());
    QCOMPARE(source.columns.at(0).caption, QStringLiteral("编号"));
    // 15 twips to a pixel: a 57-pixel column prints 855 twips wide.
    QCOMPARE(source.columns.at(0).widthTwips, panel->DBGView()->columnWidth(0) * 15.0);
    panel->DBGView()->setColumnHidden(2, true);
    // A column hidden afterwards is marked not shown in a source built now; the stored source is
    // not touched.
    QCOMPARE(cards::printSourceOf(*panel->DBGView(), frm->Sjk()).columns.at(2).shown, false);
    QCOMPARE(source.rowCount, 1);
    QCOMPARE(source.row(0).at(0), QStringLiteral("20050001"));
}

// --- Column choice -------------------------------------------------------------

void TstCardPanel::storingTicksAndStartingAgain() {
    {
        // Scoped, so this window is destroyed before the next one reads the stored ticks.
        auto frm = openPanel();
        frm->labSelClick(2);
        cards::ColumnChoiceBox *choice = frm->columnChoice();
        QCOMPARE(choice->ListSjkP()->geometry(), QRect(320, 240, 185, 130));
        QCOMPARE(choice->ListSjkP()->count(), 12);
        QCOMPARE(choice->ListSjkP()->item(6)->text(), QStringLiteral("卡介苗"));
        QCOMPARE(choice->ListSjkP()->currentRow(), 0);
        QCOMPARE(choice->LabSjkP(0)->text(), QStringLiteral("数据库显示调整："));
        // Unticks 编号, 住址 and a vaccine's second field, then stores them with 确定.
        for (int i : {0, 3, 7})
            choice->ListSjkP()->item(i)->setCheckState(Qt::Unchecked);
        QTest::mouseClick(choice->CmdSjkP(), Qt::LeftButton);
        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(MessageBox::shown().first().text, QStringLiteral("数据库显示调整成功！"));
        QCOMPARE(MessageBox::shown().first().icon, MessageBox::Icon::None);
        // The stored view's cursor is back at its first record.
        QCOMPARE(frm->DatsjkP().position(), 0);
        // Storing does not touch the grid.
        QCOMPARE(frm->cardDatabase()->DBGView()->horizontalHeader()->hiddenSectionCount(), 0);
    }
    // A new window reads the stored DBview: exactly those three columns start hidden.
    auto again = openPanel();
    QList<bool> expected(12, true);
    expected[0] = expected[3] = expected[7] = false;
    QCOMPARE(again->columnChoice()->ticks(), expected);
    QTableView *grid = again->cardDatabase()->DBGView();
    QVERIFY(grid->isColumnHidden(0) && grid->isColumnHidden(3) && grid->isColumnHidden(7));
    QCOMPARE(grid->horizontalHeader()->hiddenSectionCount(), 3);
}

void TstCardPanel::fewerColumnRecordsThanFields() {
    // A DBview that lost its last records: those columns count as shown.
    QVERIFY(m_files.adjust->exec(QStringLiteral("DELETE FROM \"DBview\" WHERE rowid > 9")));
    QVERIFY(
        m_files.adjust->exec(QStringLiteral("UPDATE \"DBview\" SET \"显示\" = 0 WHERE rowid = 2")));
    auto frm = openPanel();
    cards::ColumnChoiceBox *choice = frm->columnChoice();
    QList<bool> expected(12, true);
    expected[1] = false;
    QCOMPARE(choice->ticks(), expected);
    choice->ListSjkP()->item(10)->setCheckState(Qt::Unchecked);
    // Storing writes all 12 records back, the missing ones included.
    choice->cmdSjkPClick();
    QCOMPARE(MessageBox::shown().last().text, QStringLiteral("数据库显示调整成功！"));
    store::TableBinding view(*m_files.adjust, store::schema::ColumnViewTable);
    QCOMPARE(view.recordCount(), 12);
    // A record holds the field's name and whether it is shown.
    QCOMPARE(view.recordAt(10), (QVariantList{QStringLiteral("脊灰1"), false}));
    QCOMPARE(view.recordAt(11), (QVariantList{QStringLiteral("接种(3)"), true}));
    QCOMPARE(view.recordAt(1).at(1), QVariant(false));
}

// --- Editing in place ------------------------------------------------------------

void TstCardPanel::inPlaceEditRefused_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    // Card 2 is edited; the last column gives the value it must keep.
    QTest::newRow("not a number") << 0 << "abc"
                                  << "“编号”只能保存整数。"
                                  << "20050002";
    // Ten letters against a limit of eight.
    QTest::newRow("too long") << 1 << "ABCDEFGHIJ"
                              << "“父名”只能保存最多8个字符的文本。"
                              << "李明";
    // February 30 is no date.
    QTest::newRow("not a date") << 5 << "2005-2-30"
                                << "“出生日期”只能保存日期。"
                                << "2005-1-3";
    // Card 3 already holds this number.
    QTest::newRow("number taken") << 0 << "20050003"
                                  << "“编号”为 20050003 的记录已经存在，不能重复。"
                                  << "20050002";
}

void TstCardPanel::inPlaceEditRefused() {
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(QString, shown);
    addNumberedCards(4);
    auto frm = openPanel();
    QVERIFY(typeIntoCell(*frm, 1, column, typed));
    QCOMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(MessageBox::shown().first().text, message);
    QAbstractItemModel *model = frm->cardDatabase()->DBGView()->model();
    QCOMPARE(model->index(1, column).data().toString(), shown);
    // Nothing else changed, in the grid or in the file.
    QCOMPARE(model->rowCount(), 5);
    store::TableBinding stored(*m_files.cards, store::schema::CardTable);
    QCOMPARE(stored.recordAt(1).at(0).toInt(), 20050002);
    QCOMPARE(stored.recordAt(1).at(1).toString(), QStringLiteral("李明"));
    QCOMPARE(stored.recordAt(1).at(5).toDate(), QDate(2005, 1, 3));
}

void TstCardPanel::inPlaceEditWritten() {
    addNumberedCards(4);
    auto frm = openPanel();
    // Slashes are accepted, shown with dashes and stored as a date.
    QVERIFY(typeIntoCell(*frm, 2, 5, QStringLiteral("2004/12/31")));
    QVERIFY(MessageBox::shown().isEmpty());
    QAbstractItemModel *model = frm->cardDatabase()->DBGView()->model();
    QCOMPARE(model->index(2, 5).data().toString(), QStringLiteral("2004-12-31"));
    store::TableBinding stored(*m_files.cards, store::schema::CardTable);
    QCOMPARE(stored.recordAt(2).at(5).toDate(), QDate(2004, 12, 31));
    // The rest of the card stays as it was.
    QCOMPARE(stored.recordAt(2).at(0).toInt(), 20050003);
}

void TstCardPanel::cardAddedThroughMenu() {
    addNumberedCards(3);
    auto frm = openPanel();
    cards::CardPanel *panel = frm->cardDatabase();
    QTableView *grid = panel->DBGView();
    // No leaves the grid without a current cell.
    MessageBox::setNextAnswer(false);
    panel->PopAdd()->trigger();
    QCOMPARE(MessageBox::shown().first().text, QStringLiteral("确实要人工添加一条数据吗？"));
    QCOMPARE(grid->currentIndex().row(), -1);

    // Yes puts the cursor in the new-card row with its editor open.
    panel->PopAdd()->trigger();
    QCOMPARE(grid->currentIndex(), grid->model()->index(3, 0));
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    QTest::keyClicks(editor, QStringLiteral("99"));
    // Tab leaves the cell, which writes the card.
    QTest::keyClick(editor, Qt::Key_Tab);
    QCoreApplication::processEvents();
    // The card is written and a fresh empty row follows it; typing goes on in it.
    QCOMPARE(storedCount(), 4);
    QCOMPARE(grid->model()->rowCount(), 5);
    // The new-card row is marked * in the row header.
    QCOMPARE(grid->model()->headerData(4, Qt::Vertical).toString(), QStringLiteral("*"));
    // Row 3 is the card just written; this edit goes to it.
    QVERIFY(typeIntoCell(*frm, 3, 3, QStringLiteral("East Street 5")));
    store::TableBinding stored(*m_files.cards, store::schema::CardTable);
    QCOMPARE(stored.recordAt(3).at(0).toInt(), 99);
    QCOMPARE(stored.recordAt(3).at(3).toString(), QStringLiteral("East Street 5"));
    // A field never typed is stored empty, not as an empty text.
    QCOMPARE(stored.recordAt(3).at(1), QVariant());
    // Both boxes were the two questions, no error.
    QVERIFY(MessageBox::shown().size() == 2);
}

void TstCardPanel::changeByAnotherProgramReadOnNextQuery() {
    addNumberedCards(3);
    auto frm = openPanel();
    cards::CardPanel *panel = frm->cardDatabase();
    QCOMPARE(panel->model()->index(0, 1).data().toString(), QStringLiteral("王强"));
    {
        // A second copy of the program, on its own connection.
        QString error;
        // Scoped, so the other connection closes before the panel reads again.
        auto other = store::Database::open(m_files.cards->path(), &error);
        QVERIFY(other->exec(
            QStringLiteral("UPDATE \"儿童建卡数据库\" SET \"父名\" = ? WHERE \"编号\" = ?"),
            {QStringLiteral("赵六"), 20050001}));
        QVERIFY(other->exec(QStringLiteral("INSERT INTO \"儿童建卡数据库\" (\"编号\") VALUES (?)"),
                            {77}));
    }
    // 全部数据 reads the file again, so both the change and the new card appear.
    QTest::mouseClick(panel->Cmdallot(), Qt::LeftButton);
    QCOMPARE(panel->model()->cardRows(), 4);
    QCOMPARE(panel->model()->index(0, 1).data().toString(), QStringLiteral("赵六"));
    QCOMPARE(panel->model()->index(3, 0).data().toString(), QStringLiteral("77"));
}

// A query no index serves reads every card: the window keeps turning, a
// progress window comes up (here at once), and 取消 stops the query with the
// result, the label and the grid as they were and nothing to read.
void TstCardPanel::longQueryShowsProgressAndCanBeStopped() {
    // Every card lives at 城关镇, so both queries below match many cards.
    addNumberedCards(3000);
    auto frm = openPanel();
    cards::CardPanel *panel = frm->cardDatabase();
    // Both delays at zero: the progress window shows on the first turn of the event loop.
    widgets::BusyWork::setProgressAfterMs(0);
    widgets::BusyWork::setTurnEveryMs(0);
    // The visible progress window, or null when none is up.
    const auto progress = [] {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (auto *dialog = qobject_cast<QProgressDialog *>(window);
                dialog && dialog->isVisible())
                return dialog;
        }
        return static_cast<QProgressDialog *>(nullptr);
    };

    QString shownText;
    QTimer watch;
    // Fires on each turn of the event loop that the query keeps running, recording the progress
    // text.
    connect(&watch, &QTimer::timeout, this, [&] {
        if (QProgressDialog *dialog = progress())
            shownText = dialog->labelText();
    });
    watch.start(0);
    // 3000 matches, all read while the watch looks on.
    runQuery(*frm, QStringLiteral("住址"), QStringLiteral("="), QStringLiteral("城关镇"));
    watch.stop();
    QCOMPARE(shownText, QStringLiteral("正在查询，请稍候……"));
    QCOMPARE(panel->LabCx()->text(), QStringLiteral("查询结果共有 3000个符合条件的数据。"));
    QCOMPARE(panel->model()->cardRows(), 3000);
    // No busy cursor or progress window is left once the query ends.
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(!progress());

    QTimer stopper;
    // Clicks the progress window's button as soon as it appears.
    connect(&stopper, &QTimer::timeout, this, [&] {
        if (QProgressDialog *dialog = progress()) {
            if (auto *cancel = dialog->findChild<QPushButton *>())
                QTest::mouseClick(cancel, Qt::LeftButton);
        }
    });
    stopper.start(0);
    // Half the cards are 男, yet stopping keeps the earlier 3000.
    runQuery(*frm, QStringLiteral("性别"), QStringLiteral("="), QStringLiteral("男"));
    stopper.stop();
    // Set back before the checks below, so none of their failures leaves zero delays for later
    // tests.
    widgets::BusyWork::setProgressAfterMs(1000);
    widgets::BusyWork::setTurnEveryMs(40);
    QCOMPARE(panel->LabCx()->text(), QStringLiteral("查询结果共有 3000个符合条件的数据。"));
    QCOMPARE(panel->model()->cardRows(), 3000);
    QCOMPARE(frm->Sjk().recordCount(), 3000);
    QVERIFY(MessageBox::shown().isEmpty());
    QVERIFY(!QApplication::overrideCursor());
}

void TstCardPanel::modelPassesTester() {
    addNumberedCards(300);
    auto frm = openPanel();
    cards::CardPanel *panel = frm->cardDatabase();
    // The tester checks the model's answers and signals throughout every step below.
    QAbstractItemModelTester tester(panel->model(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    QTableView *grid = panel->DBGView();
    // Scrolling to the end makes the last of 300 cards readable: row 299 is card 300.
    grid->scrollToBottom();
    QCOMPARE(panel->model()->index(299, 0).data().toString(), QStringLiteral("20050300"));
    runQuery(*frm, QStringLiteral("父名"), QStringLiteral("="), QStringLiteral("王强"));
    // 王强 is every fourth card: 75 of 300.
    QCOMPARE(panel->model()->cardRows(), 75);
    // Row 75 is the result's new-card row.
    QVERIFY(typeIntoCell(*frm, 75, 0, QStringLiteral("5")));   // a card added to a query result
    QVERIFY(typeIntoCell(*frm, 2, 2, QStringLiteral("Wang"))); // an edit
    QCOMPARE(panel->model()->index(2, 2).data().toString(), QStringLiteral("Wang"));
    grid->setCurrentIndex(grid->model()->index(4, 0));
    // With no answer queued, the question is answered Yes; QTRY waits for the count to drop.
    panel->PopDel()->trigger(); // a delete
    QTRY_COMPARE(panel->model()->cardRows(), 74);
    QTest::mouseClick(panel->Cmdallot(), Qt::LeftButton);
    QCOMPARE(panel->model()->cardRows(), 300);
    QVERIFY(typeIntoCell(*frm, 300, 1, QStringLiteral("Li"))); // a card added to the table
    // 301 cards and the new-card row.
    QCOMPARE(panel->model()->rowCount(), 302);
}

void TstCardPanel::withoutCardTable() {
    // The card file of another program: no card table in it.
    TempFolder other;
    QString error;
    // An empty database with no card table.
    auto foreign = store::Database::create(other.file(QStringLiteral("New.mdb")), &error);
    QVERIFY(foreign);
    store::TableBinding sjk(*foreign, store::schema::CardTable);
    store::TableBinding headEnd(*m_files.start, store::schema::NoticeTable);
    QWidget page;
    page.resize(521, 489);
    // A panel built without the main window, so its field lists are filled by hand.
    cards::CardPanel panel(sjk, headEnd, &page);
    panel.fillFieldLists();
    // The failure to read shows in the label with the table's name.
    QVERIFY(panel.LabCx()->text().startsWith(QStringLiteral("无法读取数据库：")));
    QVERIFY(panel.LabCx()->text().contains(QStringLiteral("儿童建卡数据库")));
    QCOMPARE(panel.model()->rowCount(), 0);
    panel.TxtFind()->setText(QStringLiteral("1"));
    QTest::mouseClick(panel.CmdFind(), Qt::LeftButton);
    QTest::mouseClick(panel.Cmdallot(), Qt::LeftButton);
    QTest::mouseClick(panel.Command1(), Qt::LeftButton);
    // The three clicks leave two boxes, the second giving why the table cannot be read.
    QCOMPARE(MessageBox::shown().size(), 2);
    QVERIFY(MessageBox::shown().at(1).text.startsWith(QStringLiteral("无法读取数据库：")));
    panel.popAddClick();
    QCOMPARE(MessageBox::shown().size(), 4); // the question, then why nothing can be added
}

// --- A readable grid ---------------------------------------------------------

void TstCardPanel::gridShowsWholeDatesAndNumbers() {
    // An eight-digit number and a ten-character date, the widest these columns hold.
    addCards({{20260001, QStringLiteral("王强"), QStringLiteral("男"), QDate(2029, 12, 31), {}}});
    auto frm = openPanel();
    QTableView *grid = frm->cardDatabase()->DBGView();
    // Both columns keep the 57-pixel default; the text must fit that.
    QCOMPARE(grid->columnWidth(0), 57);
    QCOMPARE(grid->columnWidth(5), 57);
    const QFontInfo face(grid->font());
    QVERIFY2(face.family() == QStringLiteral("AR PL UMing CN"), qPrintable(face.family()));
    QCOMPARE(face.pixelSize(), 12); // 9 pt at 96 dpi
    // The room the grid's style leaves for a cell's text, measured as it paints.
    for (int column : {0, 5}) {
        const QModelIndex cell = grid->model()->index(0, column);
        QStyleOptionViewItem option;
        option.initFrom(grid->viewport());
        option.rect = grid->visualRect(cell);
        option.font = grid->font();
        option.features = QStyleOptionViewItem::HasDisplay;
        option.text = cell.data().toString();
        QStyle *style = grid->style();
        const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &option, grid);
        // A focus-frame margin plus one on each side of the text.
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
        const int room = textRect.width() - 2 * margin;
        const QFontMetricsF metrics(grid->font());
        QVERIFY2(metrics.horizontalAdvance(option.text) <= room,
                 qPrintable(QStringLiteral("%1: %2 > %3")
                                .arg(option.text)
                                .arg(metrics.horizontalAdvance(option.text))
                                .arg(room)));
    }
    QCOMPARE(grid->model()->index(0, 0).data().toString(), QStringLiteral("20260001"));
    QCOMPARE(grid->model()->index(0, 5).data().toString(), QStringLiteral("2029-12-31"));
}

void TstCardPanel::draggedWidthsKeptForNextStart() {
    addNumberedCards(3);
    const QString widths = m_folder->file(QStringLiteral("grid.conf"));
    {
        auto frm = openPanel();
        cards::CardPanel *panel = frm->cardDatabase();
        // Widths are read from and written to this file.
        panel->useColumnWidths(widths);
        QHeaderView *header = panel->DBGView()->horizontalHeader();
        // Drag the right edge of 父名 (column 1) 40 pixels to the right.
        const int edge = header->sectionViewportPosition(1) + header->sectionSize(1) - 1;
        const QPoint from(edge, header->height() / 2);
        QTest::mousePress(header->viewport(), Qt::LeftButton, {}, from);
        // Two moves, so the header sees a drag and not a click.
        QTest::mouseMove(header->viewport(), from + QPoint(20, 0));
        QTest::mouseMove(header->viewport(), from + QPoint(40, 0));
        QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, from + QPoint(40, 0));
        // 57 plus 40 pixels.
        QCOMPARE(panel->DBGView()->columnWidth(1), 97);
        panel->DBGView()->setColumnHidden(3, true); // hiding is no width
    }
    auto frm = openPanel();
    cards::CardPanel *panel = frm->cardDatabase();
    panel->useColumnWidths(widths);
    QCOMPARE(panel->DBGView()->columnWidth(1), 97);
    // Hiding saved no width: column 3 comes back at the default.
    QCOMPARE(panel->DBGView()->columnWidth(3), 57);
    QCOMPARE(panel->DBGView()->columnWidth(0), 57);
    // A new result keeps them too.
    runQuery(*frm, QStringLiteral("父名"), QStringLiteral("="), QStringLiteral("王强"));
    QCOMPARE(panel->DBGView()->columnWidth(1), 97);
}

// --- Safe edits ----------------------------------------------------------------

// A scanner's burst while the grid stands on a card's 编号: the dose entry
// opens for that card with the code in its box, and the cell keeps its number.
void TstCardPanel::aScanOnTheGridOpensTheDoseEntry() {
    addNumberedCards(3);
    // Its 卡介苗 not yet given.
    QVERIFY(m_files.cards->exec(QStringLiteral(
        "UPDATE \"儿童建卡数据库\" SET \"接种(1)\" = NULL WHERE \"编号\" = 20050002")));
    auto frm = openPanel();
    // The window is made active so the scanner's keys reach the grid.
    frm->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(frm.get()));
    QTableView *grid = frm->cardDatabase()->DBGView();
    grid->setFocus();
    const QModelIndex cell = grid->model()->index(1, 0);
    grid->setCurrentIndex(cell);
    QCOMPARE(cell.data().toString(), QStringLiteral("20050002"));
    QString codeSeen;
    QString doseSeen;
    QTimer watch;
    // Polls for the dose entry, records what it shows once its code box is filled, and closes it.
    connect(&watch, &QTimer::timeout, this, [&] {
        auto *entry = qobject_cast<doses::DoseEntryDialog *>(QApplication::activeModalWidget());
        if (!entry || entry->TxtCode()->text().isEmpty())
            return;
        codeSeen = entry->TxtCode()->text();
        doseSeen = entry->LabDose()->text();
        entry->reject();
    });
    watch.start(10);
    const QString code = QStringLiteral("81234561234567890123");
    scannerkeys::type(code, 3);
    // Waits until the dose entry has shown the whole code.
    QTRY_COMPARE(codeSeen, code);
    QVERIFY2(doseSeen.startsWith(QStringLiteral("编号 20050002")), qPrintable(doseSeen));
    // The burst was not typed into the cell: neither the grid nor the file holds anything but the
    // number.
    QCOMPARE(cell.data().toString(), QStringLiteral("20050002"));
    store::TableBinding stored(*m_files.cards, store::schema::CardTable);
    QCOMPARE(stored.recordAt(1).at(0).toString(), QStringLiteral("20050002"));
    QVERIFY(MessageBox::shown().isEmpty());
}

void TstCardPanel::escapeRestoresTheCell() {
    addNumberedCards(3);
    auto frm = openPanel();
    QTableView *grid = frm->cardDatabase()->DBGView();
    const QModelIndex cell = grid->model()->index(1, 1);
    grid->setFocus();
    grid->setCurrentIndex(cell);
    QTest::keyClick(grid, Qt::Key_X); // a stray key opens the editor with it
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    // The key opens the editor holding it in lower case.
    QCOMPARE(editor->text(), QStringLiteral("x"));
    QTest::keyClick(editor, Qt::Key_Escape);
    QCoreApplication::processEvents();
    QCOMPARE(cell.data().toString(), QStringLiteral("李明"));
    // Moving on afterwards writes nothing either.
    grid->setCurrentIndex(grid->model()->index(2, 2));
    store::TableBinding stored(*m_files.cards, store::schema::CardTable);
    QCOMPARE(stored.recordAt(1).at(1).toString(), QStringLiteral("李明"));
    QVERIFY(MessageBox::shown().isEmpty());
    // No change went into the undo history.
    QVERIFY(frm->cardDatabase()->model()->history().isEmpty());
}

void TstCardPanel::undoWritesBackCardByCard() {
    addNumberedCards(4);
    auto frm = openPanel();
    frm->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(frm.get()));
    cards::CardPanel *panel = frm->cardDatabase();
    QTableView *grid = panel->DBGView();
    // Card 2's father and birth date, then card 4's father.
    QVERIFY(typeIntoCell(*frm, 1, 1, QStringLiteral("X")));
    QVERIFY(typeIntoCell(*frm, 1, 5, QStringLiteral("2004-2-2")));
    QVERIFY(typeIntoCell(*frm, 3, 1, QStringLiteral("Y")));
    store::TableBinding stored(*m_files.cards, store::schema::CardTable);
    QCOMPARE(stored.recordAt(3).at(1).toString(), QStringLiteral("Y"));

    // Ctrl+Z on the grid: the latest change first.
    grid->setFocus();
    // Undoes the latest change: card 4 gets back 张伟.
    QTest::keyClick(grid, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(stored.recordAt(3).at(1).toString(), QStringLiteral("张伟"));
    QCOMPARE(grid->model()->index(3, 1).data().toString(), QStringLiteral("张伟"));
    QCOMPARE(stored.recordAt(1).at(1).toString(), QStringLiteral("X"));
    // The menu's entry does the same, change by change.
    panel->popUndo()->trigger();
    QCOMPARE(stored.recordAt(1).at(5).toDate(), QDate(2005, 1, 3));
    QCOMPARE(stored.recordAt(1).at(1).toString(), QStringLiteral("X"));
    QTest::keyClick(grid, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(stored.recordAt(1).at(1).toString(), QStringLiteral("李明"));
    QCOMPARE(grid->model()->index(1, 1).data().toString(), QStringLiteral("李明"));
    QVERIFY(MessageBox::shown().isEmpty());
    // Nothing left: said so, and the file is as it was.
    QTest::keyClick(grid, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(MessageBox::shown().first().text, QStringLiteral("没有可以撤销的修改。"));
    QCOMPARE(storedCount(), 4);
    // The menu offers it only when there is something to take back.
    QTimer::singleShot(0, panel->Pop1(), [panel] {
        QVERIFY(!panel->popUndo()->isEnabled());
        panel->Pop1()->close();
    });
    panel->Pop1()->exec(grid->mapToGlobal(QPoint(20, 40)));
    // Once the menu is closed the entry reads as enabled again; it is off only while the menu
    // shows.
    QVERIFY(panel->popUndo()->isEnabled());
}

void TstCardPanel::undoOfAddedCard() {
    addNumberedCards(2);
    auto frm = openPanel();
    cards::CardPanel *panel = frm->cardDatabase();
    // Typing in the new-card row writes a card at once.
    QVERIFY(typeIntoCell(*frm, 2, 1, QStringLiteral("k"))); // a stray key in the new-card row
    QCOMPARE(storedCount(), 3);
    QVERIFY(typeIntoCell(*frm, 2, 0, QStringLiteral("31")));
    // The first undo empties the number typed second.
    panel->popUndo()->trigger();
    store::TableBinding stored(*m_files.cards, store::schema::CardTable);
    QCOMPARE(stored.recordAt(2).at(0), QVariant());
    // The second removes the added card itself.
    panel->popUndo()->trigger();
    QCOMPARE(storedCount(), 2);
    QCOMPARE(panel->model()->cardRows(), 2);
    QVERIFY(MessageBox::shown().isEmpty());
}

void TstCardPanel::undoAfterCardDeleted() {
    addNumberedCards(4);
    auto frm = openPanel();
    cards::CardPanel *panel = frm->cardDatabase();
    QTableView *grid = panel->DBGView();
    // Addresses of card 1 and card 3 changed, in that order.
    QVERIFY(typeIntoCell(*frm, 0, 3, QStringLiteral("南街")));
    QVERIFY(typeIntoCell(*frm, 2, 3, QStringLiteral("北街")));
    // Card 3, which holds the latest change, is deleted.
    grid->setCurrentIndex(grid->model()->index(2, 0));
    MessageBox::setNextAnswer(true);
    panel->PopDel()->trigger();
    QCOMPARE(storedCount(), 3);
    MessageBox::clear();
    // The change to a deleted card cannot be undone: a warning, and the change leaves the history.
    panel->popUndo()->trigger();
    QCOMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(MessageBox::shown().first().text,
             QStringLiteral("编号 20050003 的卡片已经被删除，无法撤销对它的修改。"));
    QCOMPARE(MessageBox::shown().first().icon, MessageBox::Icon::Warning);
    // The change before it is still there to take back.
    panel->popUndo()->trigger();
    QCOMPARE(MessageBox::shown().size(), 1);
    store::TableBinding stored(*m_files.cards, store::schema::CardTable);
    QCOMPARE(stored.recordAt(0).at(3).toString(), QStringLiteral("城关镇"));
    // The deleted card is not brought back.
    QCOMPARE(storedCount(), 3);
}

void TstCardPanel::undoRefusedByTheStore() {
    addNumberedCards(3);
    auto frm = openPanel();
    cards::CardPanel *panel = frm->cardDatabase();
    // Card 1 is renumbered 99, which frees 20050001.
    QVERIFY(typeIntoCell(*frm, 0, 0, QStringLiteral("99")));
    // Another desk gives the freed number to another card meanwhile.
    QVERIFY(m_files.cards->exec(
        QStringLiteral("UPDATE \"儿童建卡数据库\" SET \"编号\" = ? WHERE \"编号\" = ?"),
        {20050001, 20050003}));
    // Undoing would make a second 20050001: refused, and 99 stays in the file and the grid.
    panel->popUndo()->trigger();
    QCOMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(MessageBox::shown().first().text,
             QStringLiteral("无法撤销：“编号”为 20050001 的记录已经存在，不能重复。"));
    store::TableBinding stored(*m_files.cards, store::schema::CardTable);
    QCOMPARE(stored.recordAt(0).at(0).toInt(), 99);
    QCOMPARE(panel->model()->index(0, 0).data().toString(), QStringLiteral("99"));
    // Once the number is free again the same change can be taken back.
    QVERIFY(m_files.cards->exec(
        QStringLiteral("UPDATE \"儿童建卡数据库\" SET \"编号\" = ? WHERE \"编号\" = ?"),
        {20050003, 20050001}));
    // The refused change stayed in the history and now goes through.
    panel->popUndo()->trigger();
    QCOMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(stored.recordAt(0).at(0).toInt(), 20050001);
}

void TstCardPanel::undoOfCardOutsideTheResult() {
    addNumberedCards(8);
    auto frm = openPanel();
    cards::CardPanel *panel = frm->cardDatabase();
    // Card 1's father becomes 赵六 before a query hides card 1.
    QVERIFY(typeIntoCell(*frm, 0, 1, QStringLiteral("赵六")));
    // 李明 is cards 2 and 6.
    runQuery(*frm, QStringLiteral("父名"), QStringLiteral("="), QStringLiteral("李明"));
    QCOMPARE(panel->model()->cardRows(), 2);
    // Undo writes card 1 back even though the result no longer shows it.
    panel->popUndo()->trigger();
    QVERIFY(MessageBox::shown().isEmpty());
    store::TableBinding stored(*m_files.cards, store::schema::CardTable);
    QCOMPARE(stored.recordAt(0).at(1).toString(), QStringLiteral("王强"));
    // The operator's result is the query's still.
    QCOMPARE(panel->model()->cardRows(), 2);
    QCOMPARE(panel->model()->index(0, 1).data().toString(), QStringLiteral("李明"));
}

// --- Finding a child fast ------------------------------------------------------

void TstCardPanel::findByPartOfName() {
    addCards({{1, QStringLiteral("王大力"), QStringLiteral("男"), QDate(2005, 1, 1), {}},
              {2, QStringLiteral("李_明"), QStringLiteral("男"), QDate(2005, 1, 1), {}},
              {3, QStringLiteral("50%张"), QStringLiteral("女"), QDate(2005, 1, 1), {}}});
    auto frm = openPanel();
    cards::CardPanel *panel = frm->cardDatabase();
    // An underscore is matched as itself, not as any character: only 李_明.
    runQuery(*frm, QStringLiteral("父名"), QStringLiteral("包含"), QStringLiteral("_"));
    QCOMPARE(panel->LabCx()->text(), QStringLiteral("查询结果共有 1个符合条件的数据。"));
    QCOMPARE(panel->model()->index(0, 0).data().toString(), QStringLiteral("2"));
    // The percent sign is matched as itself too; only the child 50%张儿 matches.
    runQuery(*frm, QStringLiteral("姓名"), QStringLiteral("包含"), QStringLiteral("%张儿"));
    QCOMPARE(panel->model()->cardRows(), 1);
    QCOMPARE(panel->model()->index(0, 0).data().toString(), QStringLiteral("3"));
    runQuery(*frm, QStringLiteral("父名"), QStringLiteral("包含"), QStringLiteral("大"));
    QCOMPARE(panel->model()->index(0, 0).data().toString(), QStringLiteral("1"));
    QVERIFY(MessageBox::shown().isEmpty());
    // A date field holds no text to search.
    runQuery(*frm, QStringLiteral("出生日期"), QStringLiteral("包含"), QStringLiteral("2005"));
    QCOMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(MessageBox::shown().first().text,
             QStringLiteral("“出生日期”不是文本字段，不能用“包含”查找。"));
    QCOMPARE(panel->model()->cardRows(), 1);
}

void TstCardPanel::findByInitials_data() {
    QTest::addColumn<QString>("comparator");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("found");
    // 王强's children, cards 1 and 5, have the initials wqe.
    QTest::newRow("child") << "=" << "wqe" << QStringList{"20050001", "20050005"};
    // Capital letters find 李明, card 2.
    QTest::newRow("father") << "=" << "LM" << QStringList{"20050002"};
    // 刘洋儿, card 3, is the only name among five whose initials hold a y.
    QTest::newRow("part") << "包含" << "y" << QStringList{"20050003"};
    QTest::newRow("none") << "=" << "zz" << QStringList{};
}

void TstCardPanel::findByInitials() {
    QFETCH(QString, comparator);
    QFETCH(QString, typed);
    QFETCH(QStringList, found);
    addNumberedCards(5);
    QString error;
    // Initials are built after the cards are written and before the panel opens.
    QVERIFY2(store::CardInitials::build(*m_files.cards, {}, &error), qPrintable(error));
    auto frm = openPanel();
    cards::CardPanel *panel = frm->cardDatabase();
    runQuery(*frm, QStringLiteral("拼音"), comparator, typed);
    QVERIFY(MessageBox::shown().isEmpty());
    QStringList numbers;
    for (int row = 0; row < panel->model()->cardRows(); ++row)
        numbers << panel->model()->index(row, 0).data().toString();
    QCOMPARE(numbers, found);
}

void TstCardPanel::initialsOfCardEditedInTheGrid() {
    addNumberedCards(3);
    auto frm = openPanel();
    cards::CardPanel *panel = frm->cardDatabase();
    // A file without initials says why it cannot search by them.
    runQuery(*frm, QStringLiteral("拼音"), QStringLiteral("="), QStringLiteral("wq"));
    QCOMPARE(MessageBox::shown().size(), 1);
    QVERIFY(MessageBox::shown().first().text.startsWith(
        QStringLiteral("数据库中还没有卡片的拼音首字母")));
    QCOMPARE(panel->model()->cardRows(), 3);
    MessageBox::clear();
    QString error;
    QVERIFY2(store::CardInitials::build(*m_files.cards, {}, &error), qPrintable(error));
    // The grid is read again after the initials are built.
    QTest::mouseClick(panel->Cmdallot(), Qt::LeftButton);
    // Card 2's child becomes Sun; the edit's initials are found by sun.
    QVERIFY(typeIntoCell(*frm, 1, 2, QStringLiteral("Sun")));
    runQuery(*frm, QStringLiteral("拼音"), QStringLiteral("="), QStringLiteral("sun"));
    QCOMPARE(panel->model()->cardRows(), 1);
    QCOMPARE(panel->model()->index(0, 0).data().toString(), QStringLiteral("20050002"));
    // The undo is written like an edit: the initials follow it back.
    panel->popUndo()->trigger();
    runQuery(*frm, QStringLiteral("拼音"), QStringLiteral("="), QStringLiteral("sun"));
    QCOMPARE(panel->model()->cardRows(), 0);
    runQuery(*frm, QStringLiteral("拼音"), QStringLiteral("="), QStringLiteral("lme"));
    QCOMPARE(panel->model()->cardRows(), 1);
    QVERIFY(MessageBox::shown().isEmpty());
}

void TstCardPanel::grabs() {
    const QString out = qEnvironmentVariable("MIRELTO_GRAB_DIR");
    if (out.isEmpty())
        QSKIP("set MIRELTO_GRAB_DIR to write the panel's pictures");
    addNumberedCards(300);
    auto frm = openPanel();
    // One column unticked, so the picture shows the column choice at work.
    frm->columnChoice()->ListSjkP()->item(7)->setCheckState(Qt::Unchecked);
    runQuery(*frm, QStringLiteral("出生日期"), QStringLiteral(">="), QStringLiteral("2005-1-20"));
    QTableView *grid = frm->cardDatabase()->DBGView();
    grid->setCurrentIndex(grid->model()->index(2, 1));
    frm->grab().save(out + QStringLiteral("/cardpanel.png"));
    // Time to take a picture of the whole screen, frame and all.
    QTest::qWait(qEnvironmentVariableIntValue("MIRELTO_GRAB_WAIT"));
    // The column choice page, then the notice page.
    frm->labSelClick(2);
    frm->grab().save(out + QStringLiteral("/columnchoice.png"));
    frm->labSelClick(0);
    frm->grab().save(out + QStringLiteral("/cardnotice.png"));
}

QTEST_MAIN(TstCardPanel)
#include "tst_cardpanel.moc"
