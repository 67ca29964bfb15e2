// The desk's tasks done with the keyboard alone, on the real windows: the menu
// by Alt+1 to Alt+5 and Tab, a child's notice and card, a card found, its
// notice and the table printed, the due list marked and exported, a reminder
// changed, the login. Every step is a key; the tests look at where the focus
// went and at what was written. Tab walks each panel in reading order and
// comes back round to the start.
#include "MainWindow.h"
#include "PrintOperator.h"
#include "TempFolder.h"
#include "WindowTests.h"

#include "cards/CardTableModel.h"
#include "cards/ui/CardPanel.h"
#include "doses/DeskSession.h"
#include "doses/DueListModel.h"
#include "doses/ui/DoseEntryDialog.h"
#include "doses/ui/DueListDialog.h"
#include "schedule/VaccineTable.h"
#include "schedule/ui/MainPanel.h"
#include "schedule/ui/NoticePrinter.h"
#include "shell/ui/FrmGen.h"
#include "shell/ui/FrmLogin.h"
#include "shell/ui/LunarConverter.h"
#include "store/DataFiles.h"
#include "store/Database.h"
#include "store/FieldDef.h"
#include "store/Schema.h"
#include "store/TableBinding.h"
#include "text/DateForms.h"
#include "widgets/Fonts.h"
#include "widgets/MessageBox.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace mirelto;
using shell::FrmGen;
using widgets::MessageBox;

namespace {

using windowtests::focusName;
using windowtests::press;

void closePopup() {
    if (QApplication::activePopupWidget())
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
}

// Tab (or Shift+Tab) until the focus is back where it started; the names met.
QStringList walk(bool back) {
    const QString start = focusName();
    QStringList met;
    for (int step = 0; step < 80; ++step) {
        press(Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
        closePopup();
        met << focusName();
        if (met.constLast() == start)
            return met;
    }
    met << QStringLiteral("(no way back to %1)").arg(start);
    return met;
}

// Tab on until the named control has the focus; false if it never comes.
bool tabTo(const QString &name) {
    for (int step = 0; step < 40; ++step) {
        if (focusName() == name)
            return true;
        press(Qt::Key_Tab);
        closePopup();
    }
    return focusName() == name;
}

QString pdfText(const QString &pdf) {
    QProcess tool;
    tool.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    if (!tool.waitForFinished(30000))
        return {};
    return QString::fromUtf8(tool.readAllStandardOutput());
}

// The due list with its file chooser answered: the name the operator types.
class DueListToFile : public doses::DueListDialog {
public:
    using DueListDialog::DueListDialog;
    QString csvPath;
    int asked = 0;

protected:
    QString chooseCsvPath() override {
        ++asked;
        return csvPath;
    }

public:
    // What the operator types in the dose entry window.
    std::function<void(doses::DoseEntryDialog &)> driveEntry;

protected:
    void runDoseEntry(doses::DoseEntryDialog &entry) override {
        entry.show();
        if (QTest::qWaitForWindowActive(&entry) && driveEntry)
            driveEntry(entry);
    }
};

const QStringList Menu = {QStringLiteral("LabSel(0)"), QStringLiteral("LabSel(1)"),
                          QStringLiteral("LabSel(2)"), QStringLiteral("LabSel(3)"),
                          QStringLiteral("LabSel(4)")};

} // namespace

class TstKeyboard : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void menuByAltKeysAndEnter();
    void tabWalksEachPanelInReadingOrder_data();
    void tabWalksEachPanelInReadingOrder();
    void tabWalksTheDueListAndTheLogin();
    void converterOpensAndLetsTheFocusGo();
    void childNoticePrintAndCard();
    void printLeavesTheFocusOnItsWay();
    void findCardNoticeAndPrintTable();
    void recordMenuByMenuKeyAndShiftF10();
    void dueListMarkAndExport();
    void changeAReminder();
    void loginAndReminders();

private:
    std::unique_ptr<FrmGen> openWindow();
    void addCard(qint64 number, const QString &father, const QDate &firstDose);
    QString firstVaccine() const;

    std::unique_ptr<TempFolder> m_folder;
    store::DataFiles m_files;
};

void TstKeyboard::initTestCase() {
    widgets::installFontSubstitutes();
    MessageBox::setHeadless(true);
}

void TstKeyboard::init() {
    m_folder = std::make_unique<TempFolder>();
    QStringList errors;
    QVERIFY2(store::DataFileSetup::prepare(m_folder->path(), &m_files, &errors),
             qPrintable(errors.join(QLatin1Char('\n'))));
    MessageBox::clear();
}

void TstKeyboard::cleanup() {
    schedule::NoticePrinter::setPdfInsteadOfPrinter({});
    m_files = store::DataFiles{};
    m_folder.reset();
}

std::unique_ptr<FrmGen> TstKeyboard::openWindow() {
    return windowtests::openMainWindow(m_files);
}

QString TstKeyboard::firstVaccine() const {
    store::TableBinding vaccines(*m_files.start, store::schema::VaccineTable);
    vaccines.moveFirst();
    return vaccines.text(0);
}

void TstKeyboard::addCard(qint64 number, const QString &father, const QDate &firstDose) {
    QVERIFY(m_files.cards->exec(
        QStringLiteral("INSERT INTO \"儿童建卡数据库\" (\"编号\", \"父名\", \"姓名\", \"住址\", "
                       "\"性别\", \"出生日期\", %1) VALUES (?, ?, '小明', '城关镇', '男', ?, ?)")
            .arg(store::quoted(firstVaccine())),
        {number, father, firstDose.toString(Qt::ISODate), firstDose.toString(Qt::ISODate)}));
}

void TstKeyboard::menuByAltKeysAndEnter() {
    auto frm = openWindow();
    // The desk starts on the birth date; the menu is just before it.
    QCOMPARE(focusName(), QStringLiteral("Txtborn"));
    press(Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(focusName(), QStringLiteral("LabSel(4)"));
    press(Qt::Key_2, Qt::AltModifier);
    QCOMPARE(focusName(), QStringLiteral("LabSel(1)"));
    QCOMPARE(frm->visiblePanel(), 1);
    press(Qt::Key_3, Qt::AltModifier);
    QCOMPARE(focusName(), QStringLiteral("LabSel(2)"));
    QCOMPARE(frm->visiblePanel(), 2);
    // The focused entry shows it: underlined.
    QVERIFY(frm->LabSel(2)->font().underline());
    QVERIFY(!frm->LabSel(1)->font().underline());
    // Shift+Tab back to 数据库, Enter opens it; Space opens the main panel.
    press(Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(focusName(), QStringLiteral("LabSel(1)"));
    QCOMPARE(frm->menuLook(1), FrmGen::MenuLook::Hover);
    press(Qt::Key_Return);
    QCOMPARE(frm->visiblePanel(), 1);
    press(Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(focusName(), QStringLiteral("LabSel(0)"));
    press(Qt::Key_Space);
    QCOMPARE(frm->visiblePanel(), 0);
    QCOMPARE(frm->menuLook(0), FrmGen::MenuLook::Selected);
    QCOMPARE(frm->menuLook(1), FrmGen::MenuLook::Normal);
}

void TstKeyboard::tabWalksEachPanelInReadingOrder_data() {
    QTest::addColumn<int>("panel");
    QTest::addColumn<QStringList>("stops"); // after the menu, while enabled
    QTest::newRow("main") << 0 << QStringList{"Txtborn",  "Txtjk",     "TxtPrview", "CmdPrview",
                                              "CmdPrint", "DTPicker1", "PicCtoE",   "LabCtoE",
                                              "LabEtoC",  "Cobone",    "CmbName",   "TxtDid",
                                              "LstSee",   "labClear",  "TxtSR(0)",  "TxtSR(1)",
                                              "TxtSR(2)", "TxtSR(3)",  "CmbSex",    "CmdIn"};
    QTest::newRow("cards") << 1 << QStringList{"CobFind",  "CobBj",    "TxtFind",  "CobZh",
                                               "CobFind2", "CobBj2",   "TxtFind2", "CmdFind",
                                               "Cmdallot", "Command1", "DBGView"};
    QTest::newRow("settings") << 2 << QStringList{"Cmbtelly", "Cmbtellm",  "Cmbtelld",  "Txtell",
                                                  "Cmbtellf", "ListTell",  "CmdNewt",   "CmdRent",
                                                  "CmdDelt",  "Combpsize", "Combpfanx", "TxtTop",
                                                  "TxtDown",  "TxtLeft",   "TxtRight",  "LstSrf",
                                                  "CmdUp1",   "CmdDn1",    "CmdChSrf",  "ListSjkP",
                                                  "CmdSjkP",  "ChkLook",   "CmdReSN"};
}

void TstKeyboard::tabWalksEachPanelInReadingOrder() {
    QFETCH(int, panel);
    QFETCH(QStringList, stops);
    addCard(7, QStringLiteral("Zhang"), QDate::currentDate());
    auto frm = openWindow();
    press(Qt::Key_1 + panel, Qt::AltModifier);
    QCOMPARE(frm->visiblePanel(), panel);
    // The stops as Tab meets them now: disabled controls are passed by (a
    // walk may enable or disable some, as the focus chooses a list's line);
    // the converter's pop-up and its links, closed until Tab opens them,
    // count; a date box takes one Tab for each part of its date.
    auto expectedNow = [&] {
        QStringList expected = Menu.mid(panel + 1);
        for (const QString &name : stops) {
            auto *stop = frm->findChild<QWidget *>(name);
            if (!stop)
                return QStringList{QStringLiteral("(missing %1)").arg(name)};
            const bool converter = name == QLatin1String("PicCtoE") ||
                                   name == QLatin1String("LabCtoE") ||
                                   name == QLatin1String("LabEtoC");
            if (!stop->isEnabled() && !converter)
                continue;
            const auto *date = qobject_cast<QDateTimeEdit *>(stop);
            for (int part = 0; part < (date ? date->sectionCount() : 1); ++part)
                expected << name;
        }
        expected << Menu.mid(0, panel + 1);
        return expected;
    };
    const QStringList forward = walk(false);
    QCOMPARE(forward, expectedNow());

    // Backwards from the start the same way round, without the pop-up's links
    // (Shift+Tab into the scroll bar opens it with its frame focused, and the
    // next Shift+Tab goes on before the scroll bar).
    const QStringList backward = walk(true);
    QStringList reversed = expectedNow();
    const QString start = reversed.constLast();
    std::reverse(reversed.begin(), reversed.end());
    reversed.removeFirst();
    reversed << start;
    reversed.removeAll(QStringLiteral("LabEtoC"));
    reversed.removeAll(QStringLiteral("LabCtoE"));
    QCOMPARE(backward, reversed);
}

// The due list: its strip left to right, the list, the buttons as they read
// (a date box takes a Tab for each part of its date). The login: password,
// 确定, 取消.
void TstKeyboard::tabWalksTheDueListAndTheLogin() {
    addCard(9, QStringLiteral("Zhao"), QDate::currentDate());
    store::TableBinding vaccines(*m_files.start, store::schema::VaccineTable);
    doses::DueListDialog due(*m_files.cards, schedule::readVaccineRows(vaccines, nullptr),
                             cards::PageSettings{}, nullptr);
    due.show();
    due.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&due));
    due.findChild<QWidget *>(QStringLiteral("CmdClose"))->setFocus(Qt::TabFocusReason);
    QCOMPARE(walk(false),
             (QStringList{"DatFrom", "DatFrom", "DatFrom", "DatTo", "DatTo", "DatTo", "CobVaccine",
                          "ChkOverdue", "CobOverdueRange", "CmdFind", "GrdDue", "CmdMark",
                          "CmdTally", "CmdDoseExport", "CmdPrint", "CmdExport", "CmdClose"}));
    due.close();

    shell::FrmLogin login(m_files);
    login.setEndProgram([] {});
    login.show();
    login.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&login));
    QCOMPARE(focusName(), QStringLiteral("txtPassword"));
    QCOMPARE(walk(false), (QStringList{"cmdOK", "cmdCancel", "txtPassword"}));
    QCOMPARE(walk(true), (QStringList{"cmdCancel", "cmdOK", "txtPassword"}));
}

// The converter opens on Tab, its links take Tab and Enter, and the focus
// leaves it both ways: the trap of the scroll bar opening it again is gone.
void TstKeyboard::converterOpensAndLetsTheFocusGo() {
    auto frm = openWindow();
    shell::LunarConverter *pic = frm->PicCtoE();
    frm->DTPicker1()->setFocus(Qt::TabFocusReason);
    QVERIFY(tabTo(QStringLiteral("PicCtoE")));
    QVERIFY(pic->isVisible());
    press(Qt::Key_Tab);
    QCOMPARE(focusName(), QStringLiteral("LabCtoE"));
    press(Qt::Key_Tab);
    QCOMPARE(focusName(), QStringLiteral("LabEtoC"));
    MessageBox::setNextInput(QStringLiteral("2020-1-25"));
    press(Qt::Key_Return);
    QCOMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(MessageBox::shown().first().text, QStringLiteral("请输入阳历："));
    QVERIFY2(pic->printedText().contains(QStringLiteral("2020")), qPrintable(pic->printedText()));
    press(Qt::Key_Tab);
    QCOMPARE(focusName(), QStringLiteral("Cobone"));
    QVERIFY(!pic->isVisible());
    // Shift+Tab comes back through the scroll bar, which opens it again, and
    // goes on past it to the date picker.
    press(Qt::Key_Tab, Qt::ShiftModifier);
    QVERIFY(pic->isVisible());
    press(Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(focusName(), QStringLiteral("DTPicker1"));
    QVERIFY(!pic->isVisible());
    // Escape closes it and leaves the focus on the scroll bar, closed.
    QVERIFY(tabTo(QStringLiteral("PicCtoE")));
    press(Qt::Key_Escape);
    QVERIFY(!pic->isVisible());
    QCOMPARE(focusName(), QStringLiteral("VScroll1"));
    press(Qt::Key_Tab);
    QCOMPARE(focusName(), QStringLiteral("Cobone"));
    QVERIFY(!pic->isVisible());
}

void TstKeyboard::childNoticePrintAndCard() {
    const QString pdf = m_folder->file(QStringLiteral("notice.pdf"));
    schedule::NoticePrinter::setPdfInsteadOfPrinter(pdf);
    auto frm = openWindow();
    schedule::MainPanel *panel = frm->mainPanel();
    press(Qt::Key_1, Qt::AltModifier);
    QVERIFY(tabTo(QStringLiteral("Txtborn")));
    const QDate born = QDate::currentDate().addDays(-30);
    QTest::keyClicks(QApplication::focusWidget(), text::forms::shortDate(born));
    // Enter in the birth-date box goes on as Tab does.
    press(Qt::Key_Return);
    QCOMPARE(focusName(), QStringLiteral("Txtjk"));
    press(Qt::Key_Tab);
    press(Qt::Key_Tab);
    QCOMPARE(focusName(), QStringLiteral("CmdPrview"));
    press(Qt::Key_Space);
    QVERIFY(panel->dateDone());
    QVERIFY2(panel->noticeText().contains(firstVaccine()), qPrintable(panel->noticeText()));
    press(Qt::Key_Tab);
    QCOMPARE(focusName(), QStringLiteral("CmdPrint"));
    press(Qt::Key_Space);
    QVERIFY(QFileInfo::exists(pdf));
    QVERIFY2(pdfText(pdf).contains(firstVaccine()), qPrintable(pdfText(pdf)));

    // On through the converter to the card: the proposed number, then the names.
    QVERIFY(tabTo(QStringLiteral("TxtSR(0)")));
    const QString number = panel->TxtSR(0)->text().trimmed();
    press(Qt::Key_Tab);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Li"));
    press(Qt::Key_Tab);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Ming"));
    press(Qt::Key_Tab);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("East St 12"));
    press(Qt::Key_Tab);
    QCOMPARE(focusName(), QStringLiteral("CmbSex"));
    press(Qt::Key_Down);
    closePopup();
    // Choosing the sex puts the focus on 输入数据库; Enter saves.
    QCOMPARE(focusName(), QStringLiteral("CmdIn"));
    press(Qt::Key_Return);
    QCOMPARE(MessageBox::shown().constLast().text, QStringLiteral("数据输入成功。"));
    QCOMPARE(focusName(), QStringLiteral("TxtSR(1)"));
    store::TableBinding cards(*m_files.cards, store::schema::CardTable);
    QCOMPARE(cards.recordCount(), 1);
    cards.moveFirst();
    QCOMPARE(cards.text(0), number);
    QCOMPARE(cards.text(1), QStringLiteral("Li"));
    QCOMPARE(cards.text(2), QStringLiteral("Ming"));
    QCOMPARE(cards.text(3), QStringLiteral("East St 12"));
}

// Printing keeps the keyboard where it was: Tab goes on from 打印 through
// the date table and the converter to 编号, as it does before any printing.
void TstKeyboard::printLeavesTheFocusOnItsWay() {
    schedule::NoticePrinter::setPdfInsteadOfPrinter(m_folder->file(QStringLiteral("n.pdf")));
    auto frm = openWindow();
    QVERIFY(tabTo(QStringLiteral("Txtborn")));
    QTest::keyClicks(QApplication::focusWidget(),
                     text::forms::shortDate(QDate::currentDate().addDays(-30)));
    press(Qt::Key_Return);
    QVERIFY(tabTo(QStringLiteral("CmdPrview")));
    press(Qt::Key_Space);
    QVERIFY(tabTo(QStringLiteral("CmdPrint")));
    const auto stopsToNumber = [] {
        QStringList met;
        for (int step = 0; step < 40 && focusName() != QLatin1String("TxtSR(0)"); ++step) {
            press(Qt::Key_Tab);
            closePopup();
            met << focusName();
        }
        return met;
    };
    const QStringList unprinted = stopsToNumber();
    QCOMPARE(unprinted.value(0), QStringLiteral("DTPicker1"));
    QCOMPARE(unprinted.constLast(), QStringLiteral("TxtSR(0)"));

    QVERIFY(tabTo(QStringLiteral("Txtborn")));
    QVERIFY(tabTo(QStringLiteral("CmdPrint")));
    press(Qt::Key_Space);
    QVERIFY(QFileInfo::exists(m_folder->file(QStringLiteral("n.pdf"))));
    QCOMPARE(focusName(), QStringLiteral("CmdPrint"));
    QCOMPARE(stopsToNumber(), unprinted);
}

void TstKeyboard::findCardNoticeAndPrintTable() {
    addCard(7, QStringLiteral("Zhang"), QDate(2005, 3, 1));
    addCard(8, QStringLiteral("Wang"), QDate(2005, 4, 1));
    auto frm = openWindow();
    press(Qt::Key_2, Qt::AltModifier);
    cards::CardPanel *panel = frm->cardDatabase();
    QVERIFY(tabTo(QStringLiteral("CobFind")));
    QCOMPARE(panel->CobFind()->currentText(), QStringLiteral("编号"));
    press(Qt::Key_Tab);
    QCOMPARE(panel->CobBj()->currentText(), QStringLiteral("="));
    press(Qt::Key_Tab);
    QCOMPARE(focusName(), QStringLiteral("TxtFind"));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("8"));
    press(Qt::Key_Tab); // the joiner
    press(Qt::Key_Tab);
    QCOMPARE(focusName(), QStringLiteral("CmdFind"));
    press(Qt::Key_Space);
    QCOMPARE(panel->model()->cardRows(), 1);
    // Into the grid: the card's notice is written on the main panel.
    QVERIFY(tabTo(QStringLiteral("DBGView")));
    press(Qt::Key_Down);
    press(Qt::Key_Up);
    QVERIFY2(frm->mainPanel()->noticeText().contains(firstVaccine()),
             qPrintable(frm->mainPanel()->noticeText()));

    // 打印(&O) from the record menu, through the preview to a PDF.
    const QString pdf = m_folder->file(QStringLiteral("table.pdf"));
    PrintOperator person(PrintOperator::Choice::File, pdf);
    MessageBox::setNextAnswer(true);
    MessageBox::setNextInput(QStringLiteral("Cards"));
    press(Qt::Key_Menu);
    QTRY_VERIFY(panel->Pop1()->isVisible());
    QTest::keyClick(panel->Pop1(), Qt::Key_O);
    QTRY_VERIFY(QFileInfo(pdf).size() > 0);
    const QString text = pdfText(pdf);
    QVERIFY2(text.contains(QStringLiteral("Wang")), qPrintable(text));
    QVERIFY(!text.contains(QStringLiteral("Zhang")));
}

void TstKeyboard::recordMenuByMenuKeyAndShiftF10() {
    addCard(7, QStringLiteral("Zhang"), QDate(2005, 3, 1));
    auto frm = openWindow();
    press(Qt::Key_2, Qt::AltModifier);
    cards::CardPanel *panel = frm->cardDatabase();
    QTableView *grid = panel->DBGView();
    grid->setFocus(Qt::TabFocusReason);
    for (const auto modifiers :
         {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::ShiftModifier)}) {
        press(modifiers != Qt::NoModifier ? Qt::Key_F10 : Qt::Key_Menu, modifiers);
        QTRY_VERIFY(panel->Pop1()->isVisible());
        // At the current cell, not wherever the pointer is.
        const QRect cell = grid->visualRect(grid->currentIndex());
        QCOMPARE(panel->Pop1()->pos(), grid->viewport()->mapToGlobal(cell.bottomLeft()));
        QTest::keyClick(panel->Pop1(), Qt::Key_Escape);
        QTRY_VERIFY(!panel->Pop1()->isVisible());
    }
    // F10 alone and Shift with another key do not open it.
    press(Qt::Key_F10);
    QVERIFY(!panel->Pop1()->isVisible());
    // The window system's keyboard request for a menu opens it too.
    QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(0, 0),
                              grid->mapToGlobal(QPoint(0, 0)));
    QApplication::sendEvent(grid, &request);
    QTRY_VERIFY(panel->Pop1()->isVisible());
    QTest::keyClick(panel->Pop1(), Qt::Key_Escape);
}

void TstKeyboard::dueListMarkAndExport() {
    const QDate today = QDate::currentDate();
    addCard(9, QStringLiteral("Zhao"), today);
    addCard(10, QStringLiteral("Qian"), today.addDays(1));
    // Opened from the card grid's record menu: the menu key, then L.
    auto frm = openWindow();
    press(Qt::Key_2, Qt::AltModifier);
    QVERIFY(tabTo(QStringLiteral("DBGView")));
    press(Qt::Key_Menu);
    QTRY_VERIFY(frm->cardDatabase()->Pop1()->isVisible());
    QTest::keyClick(frm->cardDatabase()->Pop1(), Qt::Key_L);
    doses::DueListDialog *opened = nullptr;
    QTRY_VERIFY((opened = frm->findChild<doses::DueListDialog *>()) != nullptr);
    QTRY_VERIFY(opened->isActiveWindow());
    QCOMPARE(opened->model()->rowCount(), 2);
    press(Qt::Key_Escape);
    QTRY_VERIFY(!opened->isVisible());

    // The same list with its file chooser answered, worked by keys.
    store::TableBinding vaccines(*m_files.start, store::schema::VaccineTable);
    DueListToFile due(*m_files.cards, schedule::readVaccineRows(vaccines, nullptr),
                      cards::PageSettings{}, nullptr, today);
    due.csvPath = m_folder->file(QStringLiteral("due.csv"));
    due.show();
    due.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&due));
    QCOMPARE(due.model()->rowCount(), 2);
    // Tab to the list, Space chooses the row, Alt+M marks it.
    QVERIFY(tabTo(QStringLiteral("GrdDue")));
    press(Qt::Key_Space);
    QCOMPARE(due.GrdDue()->selectionModel()->selectedRows().size(), 1);
    // Alt+M opens the dose entry window on the code box; the clinic keeps
    // no batch here, so Alt+N (无追溯码), a reason and Enter record the dose.
    doses::DeskSession::setGivenBy(QStringLiteral("李护士"));
    bool entered = false;
    due.driveEntry = [&entered](doses::DoseEntryDialog &entry) {
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(entry.TxtCode()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::AltModifier);
        QTRY_COMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("TxtReason"));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("given elsewhere"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(!entry.isVisible());
        entered = true;
    };
    MessageBox::clear();
    press(Qt::Key_M, Qt::AltModifier);
    // A button's Alt key presses it as a click would, a moment later.
    QTRY_VERIFY(entered);
    // The entry window ran here without a window system to hand the focus back.
    due.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&due));
    QSqlQuery mark(m_files.cards->connection());
    QVERIFY(
        mark.exec(QStringLiteral("SELECT \"接种(1)\" FROM \"儿童建卡数据库\" WHERE \"编号\" = 9")));
    QVERIFY(mark.next());
    QCOMPARE(mark.value(0).toString(), QStringLiteral("已种"));

    // Alt+E exports the list still due.
    press(Qt::Key_E, Qt::AltModifier);
    QTRY_COMPARE(due.asked, 1);
    QFile file(due.csvPath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString exported = QString::fromUtf8(file.readAll());
    QVERIFY2(exported.contains(QStringLiteral("Qian")), qPrintable(exported));
    QVERIFY2(!exported.contains(QStringLiteral("Zhao")), qPrintable(exported));
}

void TstKeyboard::changeAReminder() {
    {
        store::TableBinding reminders(*m_files.adjust, store::schema::ReminderTable);
        reminders.addNew();
        reminders.setValue(0, QStringLiteral("Vaccine day"));
        reminders.setValue(1, QStringLiteral("2030"));
        reminders.setValue(2, QStringLiteral("5"));
        reminders.setValue(3, QStringLiteral("6"));
        reminders.setValue(4, QStringLiteral("3"));
        QVERIFY2(reminders.update(), qPrintable(reminders.errorText()));
    }
    auto frm = openWindow();
    press(Qt::Key_3, Qt::AltModifier);
    QCOMPARE(frm->visiblePanel(), 2);
    QVERIFY(tabTo(QStringLiteral("ListTell")));
    // Enter chooses the line: its entries fill the boxes.
    press(Qt::Key_Return);
    auto *event = frm->findChild<QLineEdit *>(QStringLiteral("Txtell"));
    QCOMPARE(event->text(), QStringLiteral("Vaccine day"));
    press(Qt::Key_Tab, Qt::ShiftModifier);
    press(Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(focusName(), QStringLiteral("Txtell"));
    press(Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Checkup"));
    QVERIFY(tabTo(QStringLiteral("CmdRent")));
    press(Qt::Key_Space);
    store::TableBinding stored(*m_files.adjust, store::schema::ReminderTable);
    QCOMPARE(stored.recordCount(), 1);
    stored.moveFirst();
    QCOMPARE(stored.text(0), QStringLiteral("Checkup"));
    QCOMPARE(stored.text(1), QStringLiteral("2030"));
}

void TstKeyboard::loginAndReminders() {
    {
        store::TableBinding reminders(*m_files.adjust, store::schema::ReminderTable);
        reminders.addNew();
        const QDate today = QDate::currentDate();
        reminders.setValue(0, QStringLiteral("Meeting"));
        reminders.setValue(1, QString::number(today.year()));
        reminders.setValue(2, QString::number(today.month()));
        reminders.setValue(3, QString::number(today.day()));
        reminders.setValue(4, QStringLiteral("3"));
        QVERIFY2(reminders.update(), qPrintable(reminders.errorText()));
    }
    shell::FrmLogin login(m_files);
    QWidget *opened = nullptr;
    login.setMainWindowFactory([&opened] { return opened = new QWidget; });
    login.setEndProgram([] {});
    login.show();
    login.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&login));
    // The password box has the focus; the first password is empty.
    QCOMPARE(focusName(), QStringLiteral("txtPassword"));
    press(Qt::Key_Return);
    QVERIFY(login.inReminderMode());
    QCOMPARE(focusName(), QStringLiteral("CmdInGen"));
    press(Qt::Key_Return);
    QVERIFY(opened);
}

QTEST_MAIN(TstKeyboard)
#include "tst_keyboard.moc"
