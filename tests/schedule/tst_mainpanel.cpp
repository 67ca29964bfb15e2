// The main panel inside the real main window, driven with keys, clicks and
// input-method text: a whole visit, the enabling rules, the date check, the
// given dates, the refused saves and printing without a printer.
#include "TempFolder.h"
#include "WindowTests.h"
#include "doses/DoseRecords.h"
#include "doses/ui/DoseEntryDialog.h"

#include "schedule/DueDates.h"
#include "schedule/Notice.h"
#include "schedule/VaccineTable.h"
#include "schedule/ui/MainPanel.h"
#include "shell/ui/FrmGen.h"
#include "store/DataFiles.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "store/TableBinding.h"
#include "text/DateForms.h"
#include "widgets/Fonts.h"
#include "widgets/MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace mirelto;
using schedule::MainPanel;
using widgets::MessageBox;
using windowtests::clearBox;
using windowtests::typeChinese;
namespace schema = store::schema;

namespace {

void retype(QLineEdit *box, const QString &text) {
    clearBox(box);
    QTest::keyClicks(box, text);
}

// Picks an entry of a drop-down list with the arrow keys, as the operator may.
bool choose(QComboBox *list, const QString &text) {
    const int target = list->findText(text);
    if (target < 0)
        return false;
    list->setFocus();
    for (int guard = 0; list->currentIndex() != target && guard < 200; ++guard)
        QTest::keyClick(list, list->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
    return list->currentIndex() == target;
}

void moveOver(QWidget *widget, QPoint at) {
    QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QSpontaneKeyEvent::setSpontaneous(&move);
    qApp->notify(widget, &move);
}

// Every change of a widget's enabled state, in order.
class EnabledLog : public QObject {
public:
    explicit EnabledLog(QWidget *watched) : m_watched(watched) {
        watched->installEventFilter(this);
    }
    QList<bool> changes;

protected:
    bool eventFilter(QObject *object, QEvent *event) override {
        if (object == m_watched && event->type() == QEvent::EnabledChange)
            changes << m_watched->isEnabled();
        return false;
    }

private:
    QWidget *m_watched;
};

QDate dateOf(const QList<schedule::ScheduleEntry> &schedule, const QString &name) {
    for (const schedule::ScheduleEntry &entry : schedule) {
        if (entry.name == name)
            return entry.date;
    }
    return {};
}

QStringList itemsOf(const QComboBox *list) {
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->itemText(i);
    return items;
}

QStringList linesOf(const QString &notice) {
    return notice.split(schedule::LineBreak);
}

// Answers, by keys, the dose entry window that the save opens for the given
// dates: each dose recorded without a code for the reason given, or, with
// no reason, the window closed with Escape. Keeps what each dose showed.
class DoseWindowAnswer : public QObject {
public:
    explicit DoseWindowAnswer(QString reason) : m_reason(std::move(reason)) {
        QTimer::singleShot(0, this, &DoseWindowAnswer::answer);
    }

    bool opened = false;
    QStringList vaccines;
    QList<QDate> dates;
    QList<bool> dateFixed;
    QString problem; // a refusal the window showed, which closed it

private:
    void answer() {
        auto *entry = qobject_cast<doses::DoseEntryDialog *>(QApplication::activeModalWidget());
        if (!entry) {
            if (++m_waits < 200)
                QTimer::singleShot(10, this, &DoseWindowAnswer::answer);
            return;
        }
        opened = true;
        if (m_reason.isEmpty()) {
            QTest::keyClick(entry, Qt::Key_Escape);
            return;
        }
        for (int guard = 0; entry->isVisible() && guard < 20; ++guard) {
            vaccines << entry->CobVaccine()->currentText();
            dates << entry->DatGiven()->date();
            dateFixed << !entry->DatGiven()->isEnabled();
            if (entry->TxtGivenBy()->text().isEmpty())
                typeChinese(entry->TxtGivenBy(), QStringLiteral("李护士"));
            QTest::mouseClick(entry->ChkNoCode(), Qt::LeftButton, {}, QPoint(4, 4)); // 无追溯码
            typeChinese(entry->TxtReason(), m_reason);
            QTest::keyClick(entry->TxtReason(), Qt::Key_Return);
            if (!entry->LabProblem()->text().isEmpty()) {
                problem = entry->LabProblem()->text();
                QTest::keyClick(entry, Qt::Key_Escape);
            }
        }
    }

    QString m_reason;
    int m_waits = 0;
};

} // namespace

class TstMainPanel : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void wholeVisit();
    void previewNeedsTwoDates_data();
    void previewNeedsTwoDates();
    void printFollowsTheNoticeBox();
    void saveNeedsCardFieldsAndAPreview_data();
    void saveNeedsCardFieldsAndAPreview();
    void cardFilledBeforeThePreviewCanBeSavedAfterIt();
    void dateCheck_data();
    void dateCheck();
    void refusedPreviewKeepsTheEarlierSchedule();
    void changedDatesNeedANewPreview_data();
    void changedDatesNeedANewPreview();
    void givenDates();
    void givenDatesFollowTheirVaccineWhenTheTableChanged();
    void closingTheDoseWindowStoresNoCard();
    void aGivenDateTypedAfterThePreviewNeedsANewOne();
    void vaccineWithoutColumn_data();
    void vaccineWithoutColumn();
    void cardNumberKeepsEveryDigit_data();
    void cardNumberKeepsEveryDigit();
    void nextNumberFollowsTheCardPanelsRecords_data();
    void nextNumberFollowsTheCardPanelsRecords();
    void twoSavesInARowStoreTheSameSchedule();
    void enterPressesTheFocusedButton();
    void tabLeavesTheNoticeBox();
    void clearLinkLooks();
    void takenNumberIsRefusedWithNothingChanged();
    void overLongNameIsRefusedWithNothingWritten();
    void printingWithoutPrinter();

private:
    void openWindow();
    void preview(const QString &born, const QString &card);
    void fillCard(const QString &number, const QString &father, const QString &child,
                  const QString &address, const QString &sex);
    int cardCount();

    std::unique_ptr<TempFolder> m_folder;
    store::DataFiles m_files;
    std::unique_ptr<shell::FrmGen> m_frm;
    MainPanel *m_panel = nullptr;
};

void TstMainPanel::initTestCase() {
    // No print service answers here: the system has no printer.
    qputenv("CUPS_SERVER", "/nonexistent/mirelto-no-print-service.sock");
    widgets::installFontSubstitutes();
    MessageBox::setHeadless(true);
}

void TstMainPanel::init() {
    m_folder = std::make_unique<TempFolder>();
    QStringList errors;
    QVERIFY2(store::DataFileSetup::prepare(m_folder->path(), &m_files, &errors),
             qPrintable(errors.join(QLatin1Char('\n'))));
    MessageBox::clear();
    openWindow();
}

// A fresh main window over the data files as they stand.
void TstMainPanel::openWindow() {
    m_frm.reset();
    m_frm = std::make_unique<shell::FrmGen>(m_files);
    m_frm->Timer1()->stop();
    m_frm->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_frm.get()));
    m_panel = m_frm->mainPanel();
}

void TstMainPanel::cleanup() {
    m_frm.reset();
    m_files = store::DataFiles{};
    m_folder.reset();
}

void TstMainPanel::preview(const QString &born, const QString &card) {
    retype(m_panel->Txtborn(), born);
    retype(m_panel->Txtjk(), card);
    QTest::mouseClick(m_panel->CmdPrview(), Qt::LeftButton);
}

void TstMainPanel::fillCard(const QString &number, const QString &father, const QString &child,
                            const QString &address, const QString &sex) {
    retype(m_panel->TxtSR(0), number);
    clearBox(m_panel->TxtSR(1));
    typeChinese(m_panel->TxtSR(1), father);
    clearBox(m_panel->TxtSR(2));
    typeChinese(m_panel->TxtSR(2), child);
    clearBox(m_panel->TxtSR(3));
    typeChinese(m_panel->TxtSR(3), address);
    QVERIFY(choose(m_panel->CmbSex(), sex));
}

int TstMainPanel::cardCount() {
    QString error;
    auto db = store::Database::open(m_files.cards->path(), &error);
    return db ? static_cast<int>(db->count(schema::CardTable).value_or(-1)) : -1;
}

void TstMainPanel::wholeVisit() {
    const QStringList names = store::DataFileSetup::defaultVaccineNames();
    const QString year = QString::number(QDate::currentDate().year());

    // The dates: the birth with dashes, the card date with slashes.
    QTest::keyClicks(m_panel->Txtborn(), QStringLiteral("2005-3-1"));
    retype(m_panel->Txtjk(), QStringLiteral("2005/3/21"));
    QVERIFY(m_panel->CmdPrview()->isEnabled());
    // The clinic vaccinates on Wednesdays.
    QVERIFY(choose(m_panel->Cobone(), QStringLiteral("星期三")));
    // Two vaccines already given: one before the card date, one typed with slashes.
    QVERIFY(choose(m_panel->CmbName(), names.at(1)));
    QTest::keyClicks(m_panel->TxtDid(), QStringLiteral("2005-3-5"));
    QVERIFY(choose(m_panel->CmbName(), names.at(0)));
    QVERIFY(m_panel->TxtDid()->text().isEmpty());
    QTest::keyClicks(m_panel->TxtDid(), QStringLiteral("2005/3/22"));
    QCOMPARE(m_panel->LstSee()->count(), 2);
    QCOMPARE(m_panel->LstSee()->item(0)->text(), names.at(0) + QStringLiteral("：2005-3-22"));
    QCOMPARE(m_panel->LstSee()->item(1)->text(), names.at(1) + QStringLiteral("：2005-3-5"));

    QTest::mouseClick(m_panel->CmdPrview(), Qt::LeftButton);
    QVERIFY(MessageBox::shown().isEmpty());

    // The notice is the rule's, for the same inputs.
    schedule::ScheduleInputs inputs;
    inputs.rows = schedule::readVaccineRows(*m_files.start);
    inputs.given = QList<std::optional<QDate>>(inputs.rows.size());
    inputs.given[0] = QDate(2005, 3, 22);
    inputs.given[1] = QDate(2005, 3, 5);
    inputs.dayChoice = QStringLiteral("星期三");
    inputs.bornDate = QDate(2005, 3, 1);
    inputs.cardDate = QDate(2005, 3, 21);
    const schedule::ScheduleResult expected = schedule::DateOut(inputs);
    QVERIFY(expected.ok);
    const QString notice = schedule::noticeText(schedule::readNoticeTexts(*m_files.start),
                                                inputs.bornDate, inputs.cardDate, expected.entries);
    QCOMPARE(m_panel->noticeText(), notice);
    const QStringList lines = linesOf(m_panel->noticeText());
    QCOMPARE(lines.at(0), store::DataFileSetup::defaultHeader());
    QCOMPARE(lines.at(1), QStringLiteral("出生日期：2005年3月1日"));
    QCOMPARE(lines.at(2), QStringLiteral("建卡日期：2005年3月21日"));
    QCOMPARE(lines.at(3), QString());
    QCOMPARE(lines.at(4),
             QStringLiteral("2005年3月5日：") + names.at(1)); // given, before the card date
    QCOMPARE(lines.at(5), QStringLiteral("2005年3月22日：") + names.at(0));
    QCOMPARE(lines.last(), store::DataFileSetup::defaultFooter());
    QVERIFY(m_panel->CmdPrint()->isEnabled());
    QVERIFY(m_panel->dateDone());

    // The card: 编号 proposed at start-up, names typed through the input method.
    QCOMPARE(m_panel->TxtSR(0)->text(), QStringLiteral(" ") + year + QStringLiteral("0001"));
    QVERIFY(!m_panel->CmdIn()->isEnabled());
    typeChinese(m_panel->TxtSR(1), QStringLiteral("李建国"));
    typeChinese(m_panel->TxtSR(2), QStringLiteral("李小华"));
    typeChinese(m_panel->TxtSR(3), QStringLiteral("城关镇东街12号"));
    QVERIFY(!m_panel->CmdIn()->isEnabled()); // no sex chosen yet
    QVERIFY(choose(m_panel->CmbSex(), QStringLiteral("女")));
    QVERIFY(m_panel->CmdIn()->isEnabled());
    QCOMPARE(QApplication::focusWidget(), m_panel->CmdIn());
    // The two given doses are asked for their records, in table order, each
    // with the date typed on the panel; these were given elsewhere.
    const DoseWindowAnswer answer(QStringLiteral("外院接种"));
    QTest::keyClick(m_panel->CmdIn(), Qt::Key_Space);
    QVERIFY(answer.opened);
    QCOMPARE(answer.problem, QString());
    QCOMPARE(answer.vaccines, (QStringList{names.at(0), names.at(1)}));
    QCOMPARE(answer.dates, (QList<QDate>{QDate(2005, 3, 22), QDate(2005, 3, 5)}));
    QCOMPARE(answer.dateFixed, (QList<bool>{true, true}));

    QCOMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(MessageBox::shown().first().text, QStringLiteral("数据输入成功。"));
    QCOMPARE(MessageBox::shown().first().icon, MessageBox::Icon::None);
    QCOMPARE(MessageBox::shown().first().caption, QStringLiteral("Mirelto"));

    // The card read back from New.mdb.
    QString error;
    auto cards = store::Database::open(m_files.cards->path(), &error);
    QVERIFY2(cards, qPrintable(error));
    store::TableBinding stored(*cards, schema::CardTable);
    QCOMPARE(stored.recordCount(), 1);
    QCOMPARE(stored.value(schema::CardNumber).toLongLong(),
             (year + QStringLiteral("0001")).toLongLong());
    QCOMPARE(stored.text(schema::CardFather), QStringLiteral("李建国"));
    QCOMPARE(stored.text(schema::CardChild), QStringLiteral("李小华"));
    QCOMPARE(stored.text(schema::CardAddress), QStringLiteral("城关镇东街12号"));
    QCOMPARE(stored.text(schema::CardSex), QStringLiteral("女"));
    QCOMPARE(stored.value(schema::CardBirth).toDate(), QDate(2005, 3, 1));
    for (const schedule::ScheduleEntry &entry : expected.entries)
        QCOMPARE(stored.value(entry.name).toDate(), entry.date);
    QVERIFY(stored.value(schema::markFieldName(1)).isNull());
    const QList<doses::DoseRecord> records =
        doses::doseRecordsOf(*cards, (year + QStringLiteral("0001")).toInt());
    QCOMPARE(records.size(), 2);
    QCOMPARE(records.at(0).vaccine, names.at(0));
    QCOMPARE(records.at(0).givenOn, QDate(2005, 3, 22));
    QCOMPARE(records.at(1).givenOn, QDate(2005, 3, 5));
    QCOMPARE(records.at(1).noCodeReason, QStringLiteral("外院接种"));
    QCOMPARE(records.at(1).givenBy, QStringLiteral("李护士"));

    // The next number, the boxes emptied, everything else as it was.
    QCOMPARE(m_panel->TxtSR(0)->text(), QStringLiteral(" ") + year + QStringLiteral("0002"));
    for (int i = 1; i < 4; ++i)
        QVERIFY(m_panel->TxtSR(i)->text().isEmpty());
    QVERIFY(!m_panel->CmdIn()->isEnabled());
    // The dose window closed here without a window system to hand the
    // activation back.
    m_frm->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_frm.get()));
    QCOMPARE(QApplication::focusWidget(), m_panel->TxtSR(1)); // the next child's father
    QCOMPARE(m_panel->CmbSex()->currentText(), QStringLiteral("女"));
    QCOMPARE(m_panel->noticeText(), notice);
    QCOMPARE(m_panel->LstSee()->count(), 2);
    QCOMPARE(m_frm->Sjk().recordCount(), 1);
    QCOMPARE(m_frm->Sjk().position(), 0);
}

void TstMainPanel::previewNeedsTwoDates_data() {
    QTest::addColumn<QString>("born");
    QTest::addColumn<QString>("card");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("both dates") << "2005-3-1"
                                << "2005-3-21" << true;
    QTest::newRow("two-digit year and dots") << "05.3.1"
                                             << "2005/03/21" << true;
    QTest::newRow("birth not a date") << "2005-3-x"
                                      << "2005-3-21" << false;
    QTest::newRow("no such day") << "2005-2-30"
                                 << "2005-3-21" << false;
    QTest::newRow("birth empty") << ""
                                 << "2005-3-21" << false;
    QTest::newRow("card empty") << "2005-3-1"
                                << "" << false;
}

void TstMainPanel::previewNeedsTwoDates() {
    QFETCH(QString, born);
    QFETCH(QString, card);
    QFETCH(bool, enabled);
    retype(m_panel->Txtborn(), born);
    retype(m_panel->Txtjk(), card);
    QCOMPARE(m_panel->CmdPrview()->isEnabled(), enabled);
    // The boxes take ten characters.
    QCOMPARE(m_panel->Txtborn()->maxLength(), 10);
    QCOMPARE(m_panel->Txtjk()->maxLength(), 10);
}

void TstMainPanel::printFollowsTheNoticeBox() {
    QVERIFY(!m_panel->CmdPrint()->isEnabled());
    preview(QStringLiteral("2005-3-1"), QStringLiteral("2005-3-21"));
    QVERIFY(m_panel->CmdPrint()->isEnabled());
    clearBox(m_panel->TxtPrview());
    QVERIFY(m_panel->noticeText().isEmpty());
    QVERIFY(!m_panel->CmdPrint()->isEnabled());
    QTest::keyClicks(m_panel->TxtPrview(), QStringLiteral("x"));
    QVERIFY(m_panel->CmdPrint()->isEnabled());
}

void TstMainPanel::saveNeedsCardFieldsAndAPreview_data() {
    QTest::addColumn<bool>("previewFirst");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("father");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("sex");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("all there, no child name") << true << " 118"
                                              << "王"
                                              << "东街"
                                              << "男" << true;
    QTest::newRow("number with blanks around") << true << " 12 "
                                               << "王"
                                               << "东街"
                                               << "女" << true;
    QTest::newRow("no preview yet") << false << " 118"
                                    << "王"
                                    << "东街"
                                    << "男" << false;
    QTest::newRow("number not a number") << true << "12abc"
                                         << "王"
                                         << "东街"
                                         << "男" << false;
    QTest::newRow("no father") << true << "118"
                               << ""
                               << "东街"
                               << "男" << false;
    QTest::newRow("no address") << true << "118"
                                << "王"
                                << ""
                                << "男" << false;
}

void TstMainPanel::saveNeedsCardFieldsAndAPreview() {
    QFETCH(bool, previewFirst);
    QFETCH(QString, number);
    QFETCH(QString, father);
    QFETCH(QString, address);
    QFETCH(QString, sex);
    QFETCH(bool, enabled);
    if (previewFirst)
        preview(QStringLiteral("2005-3-1"), QStringLiteral("2005-3-21"));
    fillCard(number, father, QString(), address, sex);
    QCOMPARE(m_panel->CmdIn()->isEnabled(), enabled);
    QCOMPARE(QApplication::focusWidget() == m_panel->CmdIn(), enabled);
}

void TstMainPanel::cardFilledBeforeThePreviewCanBeSavedAfterIt() {
    fillCard(QStringLiteral("118"), QStringLiteral("王"), QString(), QStringLiteral("东街"),
             QStringLiteral("男"));
    QVERIFY(!m_panel->CmdIn()->isEnabled());
    preview(QStringLiteral("2005-3-1"), QStringLiteral("2005-3-21"));
    QVERIFY(m_panel->CmdIn()->isEnabled());
}

void TstMainPanel::dateCheck_data() {
    QTest::addColumn<QString>("born");
    QTest::addColumn<QString>("card");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("card on the birthday") << "2005-3-1"
                                          << "2005-3-1" << true;
    QTest::newRow("365 days") << "2005-3-1"
                              << "2006-3-1" << true;
    QTest::newRow("366 days across 29 February") << "2003-3-1"
                                                 << "2004-3-1" << false;
    QTest::newRow("card before the birth") << "2005-3-2"
                                           << "2005-3-1" << false;
}

void TstMainPanel::dateCheck() {
    QFETCH(QString, born);
    QFETCH(QString, card);
    QFETCH(bool, accepted);
    preview(born, card);
    if (accepted) {
        QVERIFY(MessageBox::shown().isEmpty());
        QVERIFY(m_panel->noticeText().startsWith(store::DataFileSetup::defaultHeader()));
        return;
    }
    QCOMPARE(MessageBox::shown().size(), 1);
    const MessageBox::Shown box = MessageBox::shown().first();
    QCOMPARE(box.text, QStringLiteral("输入错误！可能有以下原因：\r\n1.小孩还未出生；\r\n"
                                      "2.小孩已经超过了一周岁。\r\n\r\n——请重新输入日期！！！——"));
    QCOMPARE(box.icon, MessageBox::Icon::Warning);
    QCOMPARE(box.caption, QStringLiteral("Mirelto"));
    QVERIFY(m_panel->Txtborn()->text().isEmpty());
    QCOMPARE(m_panel->Txtjk()->text(), card);
    QVERIFY(m_panel->noticeText().isEmpty());
    QCOMPARE(QApplication::focusWidget(), m_panel->Txtborn());
    QVERIFY(!m_panel->dateDone());
}

void TstMainPanel::refusedPreviewKeepsTheEarlierSchedule() {
    // Two previews whose schedules differ in every date: a child born a
    // month later is due a month later.
    preview(QStringLiteral("2005-4-1"), QStringLiteral("2005-4-21"));
    preview(QStringLiteral("2005-3-1"), QStringLiteral("2005-3-21"));
    QVERIFY(MessageBox::shown().isEmpty());
    const QList<schedule::ScheduleEntry> earlier = m_panel->schedule();
    QCOMPARE(dateOf(earlier, QStringLiteral("脊灰1")), QDate(2005, 5, 1));
    QCOMPARE(dateOf(earlier, QStringLiteral("乙肝2")), QDate(2005, 4, 21));

    // Refused by the date check: the schedule of 2005-3-1 stays whole.
    preview(QStringLiteral("2003-3-1"), QStringLiteral("2005-3-21"));
    QCOMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(m_panel->bornDate(), QDate(2005, 3, 1));
    QCOMPARE(m_panel->jkDate(), QDate(2005, 3, 21));
    QCOMPARE(m_panel->schedule().size(), earlier.size());
    for (int i = 0; i < earlier.size(); ++i) {
        QCOMPARE(m_panel->schedule().at(i).name, earlier.at(i).name);
        QCOMPARE(m_panel->schedule().at(i).date, earlier.at(i).date);
    }

    // The emptied birth box no longer shows the previewed date: no save.
    fillCard(QStringLiteral("7"), QStringLiteral("王"), QString(), QStringLiteral("东街"),
             QStringLiteral("男"));
    QVERIFY(m_panel->CmdIn()->isEnabled());
    QTest::mouseClick(m_panel->CmdIn(), Qt::LeftButton);
    QVERIFY(MessageBox::shown().last().text.contains(QStringLiteral("预览")));
    QCOMPARE(cardCount(), 0);

    // The previewed birth date typed back: the card takes the earlier schedule.
    QTest::keyClicks(m_panel->Txtborn(), QStringLiteral("2005-3-1"));
    QTest::mouseClick(m_panel->CmdIn(), Qt::LeftButton);
    QCOMPARE(MessageBox::shown().last().text, QStringLiteral("数据输入成功。"));
    QCOMPARE(m_frm->Sjk().value(schema::CardBirth).toDate(), QDate(2005, 3, 1));
    QCOMPARE(m_frm->Sjk().value(QStringLiteral("脊灰1")).toDate(), QDate(2005, 5, 1));
    QCOMPARE(m_frm->Sjk().value(QStringLiteral("乙肝2")).toDate(), QDate(2005, 4, 21));
    QCOMPARE(m_frm->Sjk().text(schema::CardChild), QStringLiteral("No"));
    QCOMPARE(m_panel->TxtSR(0)->text(), QStringLiteral(" 8"));
}

void TstMainPanel::changedDatesNeedANewPreview_data() {
    QTest::addColumn<QString>("born");
    QTest::addColumn<QString>("card");
    QTest::addColumn<bool>("saved");
    QTest::newRow("birth date changed") << "2005-3-2"
                                        << "2005-3-21" << false;
    QTest::newRow("card date changed") << "2005-3-1"
                                       << "2005-3-22" << false;
    QTest::newRow("the same dates written otherwise") << "2005/03/01"
                                                      << "05.3.21" << true;
}

void TstMainPanel::changedDatesNeedANewPreview() {
    QFETCH(QString, born);
    QFETCH(QString, card);
    QFETCH(bool, saved);
    preview(QStringLiteral("2005-3-1"), QStringLiteral("2005-3-21"));
    retype(m_panel->Txtborn(), born);
    retype(m_panel->Txtjk(), card);
    fillCard(QStringLiteral("7"), QStringLiteral("王"), QStringLiteral("王小"),
             QStringLiteral("东街"), QStringLiteral("男"));
    QTest::mouseClick(m_panel->CmdIn(), Qt::LeftButton);

    QCOMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(cardCount(), saved ? 1 : 0);
    if (saved)
        return;
    const MessageBox::Shown box = MessageBox::shown().first();
    QVERIFY2(box.text.contains(QStringLiteral("预览")), qPrintable(box.text));
    QCOMPARE(box.icon, MessageBox::Icon::Warning);
    // Everything stays as typed; a new preview lets the card through.
    QCOMPARE(m_panel->TxtSR(1)->text(), QStringLiteral("王"));
    QCOMPARE(m_panel->Txtborn()->text(), born);
    QTest::mouseClick(m_panel->CmdPrview(), Qt::LeftButton);
    QTest::mouseClick(m_panel->CmdIn(), Qt::LeftButton);
    QCOMPARE(MessageBox::shown().last().text, QStringLiteral("数据输入成功。"));
    QCOMPARE(m_frm->Sjk().value(schema::CardBirth).toDate(), *text::forms::readDate(born));
}

void TstMainPanel::givenDates() {
    const QStringList names = store::DataFileSetup::defaultVaccineNames();
    QLineEdit *did = m_panel->TxtDid();
    // No vaccine chosen: the box empties itself and nothing is stored.
    QTest::keyClicks(did, QStringLiteral("2005-3-5"));
    QVERIFY(did->text().isEmpty());
    QVERIFY(m_panel->givenDates().join(QString()).isEmpty());

    QVERIFY(choose(m_panel->CmbName(), names.at(2)));
    QTest::keyClicks(did, QStringLiteral("2005/3/5"));
    QCOMPARE(m_panel->givenDates().at(2), QStringLiteral("2005-3-5"));
    // A second date for the same vaccine replaces the first.
    retype(did, QStringLiteral("2005-04-06"));
    QCOMPARE(m_panel->givenDates().at(2), QStringLiteral("2005-4-6"));
    QCOMPARE(m_panel->LstSee()->count(), 1);
    // Deleting the text leaves the date; a single blank removes it.
    clearBox(did);
    QCOMPARE(m_panel->givenDates().at(2), QStringLiteral("2005-4-6"));
    QTest::keyClicks(did, QStringLiteral(" "));
    QVERIFY(m_panel->givenDates().at(2).isEmpty());
    QCOMPARE(m_panel->LstSee()->count(), 0);

    retype(did, QStringLiteral("2005-4-6"));
    QVERIFY(choose(m_panel->CmbName(), names.at(3)));
    QVERIFY(did->text().isEmpty()); // another vaccine empties the box, the list keeps its dates
    QTest::keyClicks(did, QStringLiteral("2005-4-7"));
    QCOMPARE(m_panel->LstSee()->count(), 2);

    // 乙肝3 counts six months from the day 乙肝1 was given.
    QVERIFY(choose(m_panel->CmbName(), QStringLiteral("乙肝1")));
    QTest::keyClicks(did, QStringLiteral("2005-6-1"));
    preview(QStringLiteral("2005-3-1"), QStringLiteral("2005-3-21"));
    QCOMPARE(dateOf(m_panel->schedule(), QStringLiteral("乙肝3")), QDate(2005, 12, 1));

    // "清除" removes every given date; the next preview uses computed dates
    // only, and 乙肝3 counts from 乙肝1's due date (the card date) again.
    QTest::mouseClick(m_panel->labClear(), Qt::LeftButton);
    QCOMPARE(m_panel->givenDates(), QStringList(names.size(), QString()));
    QCOMPARE(m_panel->LstSee()->count(), 0);
    QVERIFY(did->text().isEmpty());
    QTest::mouseClick(m_panel->CmdPrview(), Qt::LeftButton);
    QCOMPARE(dateOf(m_panel->schedule(), QStringLiteral("乙肝1")), QDate(2005, 3, 21));
    QCOMPARE(dateOf(m_panel->schedule(), QStringLiteral("乙肝3")), QDate(2005, 9, 21));
    QCOMPARE(dateOf(m_panel->schedule(), QStringLiteral("乙肝2")), QDate(2005, 4, 21));
}

void TstMainPanel::givenDatesFollowTheirVaccineWhenTheTableChanged() {
    QLineEdit *did = m_panel->TxtDid();
    QVERIFY(choose(m_panel->CmbName(), QStringLiteral("卡介苗")));
    QTest::keyClicks(did, QStringLiteral("2005-3-2"));
    QVERIFY(choose(m_panel->CmbName(), QStringLiteral("乙肝2")));
    QTest::keyClicks(did, QStringLiteral("2005-3-5"));

    // The setup program deletes 卡介苗 while this window is open.
    QVERIFY(m_files.start->exec(QStringLiteral("DELETE FROM \"疫苗名称表\" WHERE \"疫苗名称\" = ?"),
                                {QStringLiteral("卡介苗")}));
    preview(QStringLiteral("2005-3-1"), QStringLiteral("2005-3-21"));

    // The operator is told which given date went with the vaccine.
    QCOMPARE(MessageBox::shown().size(), 1);
    const QString told = MessageBox::shown().first().text;
    QVERIFY2(told.contains(QStringLiteral("卡介苗：2005-3-2")), qPrintable(told));
    // The lists follow the table; 乙肝2 keeps its date, 脊灰1 gets none.
    QVERIFY(!itemsOf(m_panel->CmbName()).contains(QStringLiteral("卡介苗")));
    QCOMPARE(m_panel->CmbName()->count(), m_panel->CmbDate()->count());
    QCOMPARE(m_panel->CmbName()->currentText(), QStringLiteral("乙肝2"));
    QCOMPARE(m_panel->LstSee()->count(), 1);
    QCOMPARE(m_panel->LstSee()->item(0)->text(), QStringLiteral("乙肝2：2005-3-5"));
    QCOMPARE(dateOf(m_panel->schedule(), QStringLiteral("乙肝2")), QDate(2005, 3, 5));
    QCOMPARE(dateOf(m_panel->schedule(), QStringLiteral("脊灰1")), QDate(2005, 5, 1));
    QVERIFY(!m_panel->noticeText().contains(QStringLiteral("卡介苗")));
    QVERIFY(m_panel->noticeText().contains(QStringLiteral("2005年3月5日：乙肝2")));

    // A second preview over the same table says nothing more.
    QTest::mouseClick(m_panel->CmdPrview(), Qt::LeftButton);
    QCOMPARE(MessageBox::shown().size(), 1);
}

// The records of the given doses belong with the card: without them the
// card is not stored, and everything stays as typed.
void TstMainPanel::closingTheDoseWindowStoresNoCard() {
    const QString vaccine = store::DataFileSetup::defaultVaccineNames().at(0);
    QVERIFY(choose(m_panel->CmbName(), vaccine));
    QTest::keyClicks(m_panel->TxtDid(), QStringLiteral("2005-3-22"));
    preview(QStringLiteral("2005-3-1"), QStringLiteral("2005-3-21"));
    fillCard(QStringLiteral(" 7"), QStringLiteral("李建国"), QStringLiteral("李小华"),
             QStringLiteral("东街"), QStringLiteral("男"));
    const DoseWindowAnswer answer{QString()};
    QTest::mouseClick(m_panel->CmdIn(), Qt::LeftButton);
    QVERIFY(answer.opened);
    QCOMPARE(cardCount(), 0);
    QVERIFY(MessageBox::shown().isEmpty());
    QCOMPARE(m_panel->TxtSR(2)->text(), QStringLiteral("李小华"));
    QVERIFY(m_panel->CmdIn()->isEnabled());
}

// A card holds the dates its notice showed: a given date typed since the
// preview is on neither, so the save asks for a new preview first.
void TstMainPanel::aGivenDateTypedAfterThePreviewNeedsANewOne() {
    preview(QStringLiteral("2005-3-1"), QStringLiteral("2005-3-21"));
    fillCard(QStringLiteral(" 7"), QStringLiteral("李建国"), QStringLiteral("李小华"),
             QStringLiteral("东街"), QStringLiteral("男"));
    QVERIFY(choose(m_panel->CmbName(), store::DataFileSetup::defaultVaccineNames().at(0)));
    QTest::keyClicks(m_panel->TxtDid(), QStringLiteral("2005-3-22"));
    QTest::mouseClick(m_panel->CmdIn(), Qt::LeftButton);
    QCOMPARE(cardCount(), 0);
    QCOMPARE(MessageBox::shown().size(), 1);
    QVERIFY(MessageBox::shown().first().text.startsWith(
        QStringLiteral("已接种疫苗的接种日期和上次预览的不一样了。")));
}

void TstMainPanel::vaccineWithoutColumn_data() {
    QTest::addColumn<bool>("yes");
    QTest::newRow("save without its date") << true;
    QTest::newRow("go back") << false;
}

void TstMainPanel::vaccineWithoutColumn() {
    QFETCH(bool, yes);
    // The setup program adds a vaccine; the card file has no column for it yet.
    QVERIFY(m_files.start->exec(QStringLiteral("INSERT INTO \"疫苗名称表\" VALUES (?, ?, ?, ?)"),
                                {QStringLiteral("新冠"), QStringLiteral("出生时"),
                                 QStringLiteral("三个月"), QStringLiteral("无")}));
    preview(QStringLiteral("2005-3-1"), QStringLiteral("2005-3-21"));
    QVERIFY(MessageBox::shown().isEmpty()); // no given date was lost
    QVERIFY(itemsOf(m_panel->CmbName()).contains(QStringLiteral("新冠")));
    fillCard(QStringLiteral("7"), QStringLiteral("王"), QString(), QStringLiteral("东街"),
             QStringLiteral("男"));
    MessageBox::setNextAnswer(yes);
    QTest::mouseClick(m_panel->CmdIn(), Qt::LeftButton);

    const MessageBox::Shown question = MessageBox::shown().first();
    QVERIFY(question.question);
    QVERIFY2(question.text.contains(QStringLiteral("“新冠”")) &&
                 question.text.contains(QStringLiteral("设置程序")) &&
                 question.text.contains(QStringLiteral("重建")),
             qPrintable(question.text));
    if (!yes) {
        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(cardCount(), 0);
        QCOMPARE(m_panel->TxtSR(1)->text(), QStringLiteral("王"));
        return;
    }
    QCOMPARE(MessageBox::shown().size(), 2);
    QCOMPARE(MessageBox::shown().last().text, QStringLiteral("数据输入成功。"));
    QCOMPARE(cardCount(), 1);
    QCOMPARE(m_frm->Sjk().value(QStringLiteral("脊灰1")).toDate(), QDate(2005, 5, 1));
}

void TstMainPanel::cardNumberKeepsEveryDigit_data() {
    QTest::addColumn<qint64>("lastCard");
    QTest::addColumn<QString>("proposed");
    QTest::addColumn<QString>("next");
    QTest::newRow("ten digits") << qint64(2005030001) << " 2005030002"
                                << " 2005030003";
    QTest::newRow("the largest number") << qint64(2147483646) << " 2147483647"
                                        << " 2147483648";
}

void TstMainPanel::cardNumberKeepsEveryDigit() {
    QFETCH(qint64, lastCard);
    QFETCH(QString, proposed);
    QFETCH(QString, next);
    QVERIFY(m_files.cards->exec(
        QStringLiteral("INSERT INTO \"儿童建卡数据库\" (\"编号\") VALUES (?)"), {lastCard}));
    openWindow();
    QCOMPARE(m_panel->TxtSR(0)->text(), proposed);
    preview(QStringLiteral("2005-3-1"), QStringLiteral("2005-3-21"));
    typeChinese(m_panel->TxtSR(1), QStringLiteral("王"));
    typeChinese(m_panel->TxtSR(3), QStringLiteral("东街"));
    QVERIFY(choose(m_panel->CmbSex(), QStringLiteral("男")));
    QTest::mouseClick(m_panel->CmdIn(), Qt::LeftButton);
    QCOMPARE(MessageBox::shown().last().text, QStringLiteral("数据输入成功。"));
    m_frm->Sjk().moveLast();
    QCOMPARE(m_frm->Sjk().value(schema::CardNumber).toLongLong(), proposed.trimmed().toLongLong());
    QCOMPARE(m_panel->TxtSR(0)->text(), next);
    // Typed by hand, the smallest number fits as well.
    retype(m_panel->TxtSR(0), QStringLiteral("-2147483648"));
    QCOMPARE(m_panel->TxtSR(0)->text(), QStringLiteral("-2147483648"));
}

void TstMainPanel::nextNumberFollowsTheCardPanelsRecords_data() {
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("next");
    // The panel shows a query result whose last card is 100; the new card is not in it.
    QTest::newRow("query result") << "\"编号\" <= 100"
                                  << " 101";
    QTest::newRow("empty result") << "\"编号\" < 0"
                                  << " 1";
}

void TstMainPanel::nextNumberFollowsTheCardPanelsRecords() {
    QFETCH(QString, where);
    QFETCH(QString, next);
    for (qint64 number : {50, 100, 200}) {
        QVERIFY(m_files.cards->exec(
            QStringLiteral("INSERT INTO \"儿童建卡数据库\" (\"编号\") VALUES (?)"), {number}));
    }
    QVERIFY(m_frm->Sjk().setSource({schema::CardTable, where, {}}));
    preview(QStringLiteral("2005-3-1"), QStringLiteral("2005-3-21"));
    fillCard(QStringLiteral("300"), QStringLiteral("王"), QString(), QStringLiteral("东街"),
             QStringLiteral("男"));
    QTest::mouseClick(m_panel->CmdIn(), Qt::LeftButton);
    QCOMPARE(MessageBox::shown().last().text, QStringLiteral("数据输入成功。"));
    QCOMPARE(cardCount(), 4);
    QCOMPARE(m_panel->TxtSR(0)->text(), next);
    QVERIFY(text::forms::isNumber(m_panel->TxtSR(0)->text()));
}

void TstMainPanel::twoSavesInARowStoreTheSameSchedule() {
    preview(QStringLiteral("2005-3-1"), QStringLiteral("2005-3-21"));
    fillCard(QStringLiteral("1"), QStringLiteral("王"), QStringLiteral("王大"),
             QStringLiteral("东街"), QStringLiteral("男"));
    QTest::mouseClick(m_panel->CmdIn(), Qt::LeftButton);
    // The second child: the proposed number, new names, no new preview.
    QCOMPARE(m_panel->TxtSR(0)->text(), QStringLiteral(" 2"));
    typeChinese(m_panel->TxtSR(1), QStringLiteral("李"));
    typeChinese(m_panel->TxtSR(3), QStringLiteral("西街"));
    QVERIFY(m_panel->CmdIn()->isEnabled());
    QTest::mouseClick(m_panel->CmdIn(), Qt::LeftButton);
    QCOMPARE(MessageBox::shown().size(), 2);
    QCOMPARE(MessageBox::shown().last().text, QStringLiteral("数据输入成功。"));

    QString error;
    auto cards = store::Database::open(m_files.cards->path(), &error);
    QVERIFY2(cards, qPrintable(error));
    store::TableBinding stored(*cards, schema::CardTable);
    QCOMPARE(stored.recordCount(), 2);
    const QVariantList first = stored.recordAt(0);
    const QVariantList second = stored.recordAt(1);
    QCOMPARE(first.at(0).toLongLong(), 1);
    QCOMPARE(second.at(0).toLongLong(), 2);
    QCOMPARE(second.at(stored.fieldIndex(schema::CardFather)).toString(), QStringLiteral("李"));
    QCOMPARE(second.at(stored.fieldIndex(schema::CardChild)).toString(), QStringLiteral("No"));
    const int birth = stored.fieldIndex(schema::CardBirth);
    QCOMPARE(second.at(birth).toDate(), QDate(2005, 3, 1));
    QCOMPARE(second.mid(birth), first.mid(birth));
    QCOMPARE(second.at(stored.fieldIndex(QStringLiteral("脊灰1"))).toDate(), QDate(2005, 5, 1));
    QCOMPARE(m_panel->TxtSR(0)->text(), QStringLiteral(" 3"));
}

void TstMainPanel::tabLeavesTheNoticeBox() {
    preview(QStringLiteral("2005-3-1"), QStringLiteral("2005-3-21"));
    const QString notice = m_panel->noticeText();
    m_panel->TxtPrview()->setFocus();
    QTest::keyClick(m_panel->TxtPrview(), Qt::Key_Tab);
    QVERIFY(QApplication::focusWidget() != m_panel->TxtPrview());
    QCOMPARE(m_panel->noticeText(), notice); // no tab typed into the notice
    clearBox(m_panel->TxtPrview());
    m_panel->TxtPrview()->setFocus();
    QTest::keyClick(m_panel->TxtPrview(), Qt::Key_Tab);
    QVERIFY(m_panel->noticeText().isEmpty());
    QVERIFY(!m_panel->CmdPrint()->isEnabled());
}

void TstMainPanel::clearLinkLooks() {
    QLabel *link = m_panel->labClear();
    QCOMPARE(link->text(), QStringLiteral("清除"));
    QCOMPARE(link->toolTip(), QStringLiteral("清除"));
    auto colour = [&] { return link->palette().color(QPalette::WindowText); };
    QCOMPARE(colour(), QColor(0, 0, 112));
    QVERIFY(!link->font().underline());

    moveOver(link, QPoint(5, 5));
    QCOMPARE(colour(), QColor(0, 0, 64));
    QVERIFY(link->font().underline());
    moveOver(m_panel->LstSee()->viewport(), QPoint(5, 5));
    QCOMPARE(colour(), QColor(0, 0, 112));
    QVERIFY(!link->font().underline());

    moveOver(link, QPoint(5, 5));
    moveOver(m_panel, QPoint(515, 470)); // the panel's free area
    QCOMPARE(colour(), QColor(0, 0, 112));
    QVERIFY(!link->font().underline());
}

void TstMainPanel::takenNumberIsRefusedWithNothingChanged() {
    QVERIFY(m_files.cards->exec(
        QStringLiteral("INSERT INTO \"儿童建卡数据库\" (\"编号\") VALUES (?)"), {117}));
    preview(QStringLiteral("2005-3-1"), QStringLiteral("2005-3-21"));
    fillCard(QStringLiteral(" 117"), QStringLiteral("赵四"), QStringLiteral("赵小四"),
             QStringLiteral("西街"), QStringLiteral("男"));
    QTest::mouseClick(m_panel->CmdIn(), Qt::LeftButton);

    QCOMPARE(MessageBox::shown().size(), 1);
    QVERIFY2(MessageBox::shown().first().text.contains(QStringLiteral("117")),
             qPrintable(MessageBox::shown().first().text));
    QCOMPARE(MessageBox::shown().first().icon, MessageBox::Icon::Warning);
    QCOMPARE(cardCount(), 1);
    QCOMPARE(m_panel->TxtSR(0)->text(), QStringLiteral(" 117"));
    QCOMPARE(m_panel->TxtSR(1)->text(), QStringLiteral("赵四"));
    QCOMPARE(m_panel->TxtSR(2)->text(), QStringLiteral("赵小四"));
    QCOMPARE(m_panel->TxtSR(3)->text(), QStringLiteral("西街"));
    QVERIFY(m_panel->CmdIn()->isEnabled());
}

void TstMainPanel::overLongNameIsRefusedWithNothingWritten() {
    preview(QStringLiteral("2005-3-1"), QStringLiteral("2005-3-21"));
    const QString nine = QStringLiteral("一二三四五六七八九");
    fillCard(QStringLiteral("5"), nine, QString(), QStringLiteral("东街"), QStringLiteral("男"));
    QCOMPARE(m_panel->TxtSR(1)->text(), nine); // the box takes ten characters
    QTest::mouseClick(m_panel->CmdIn(), Qt::LeftButton);

    QCOMPARE(MessageBox::shown().size(), 1);
    const QString text = MessageBox::shown().first().text;
    QVERIFY2(text.contains(QStringLiteral("父名")) && text.contains(QStringLiteral("8")),
             qPrintable(text));
    QCOMPARE(cardCount(), 0);
    QCOMPARE(m_panel->TxtSR(1)->text(), nine);
    QCOMPARE(m_panel->TxtSR(0)->text(), QStringLiteral("5"));
}

void TstMainPanel::printingWithoutPrinter() {
    QVERIFY2(QPrinterInfo::defaultPrinter().isNull(), "this test needs a system without printer");
    preview(QStringLiteral("2005-3-1"), QStringLiteral("2005-3-21"));
    EnabledLog log(m_frm.get());
    QTest::mouseClick(m_panel->CmdPrint(), Qt::LeftButton);
    QCOMPARE(log.changes, (QList<bool>{false, true})); // disabled for the job, enabled again
    QVERIFY(m_frm->isEnabled());
    QVERIFY(MessageBox::shown().isEmpty());
    // The window is usable: the next preview runs.
    QTest::mouseClick(m_panel->CmdPrview(), Qt::LeftButton);
    QVERIFY(!m_panel->noticeText().isEmpty());
}

void TstMainPanel::enterPressesTheFocusedButton() {
    retype(m_panel->Txtborn(), QStringLiteral("2005-3-1"));
    retype(m_panel->Txtjk(), QStringLiteral("2005-3-21"));
    m_panel->CmdPrview()->setFocus();
    QTest::keyClick(m_panel->CmdPrview(), Qt::Key_Return);
    QVERIFY(m_panel->dateDone());
    // Choosing the sex puts the focus on 输入数据库; Enter then saves.
    fillCard(QStringLiteral("7"), QStringLiteral("王"), QString(), QStringLiteral("东街"),
             QStringLiteral("男"));
    QCOMPARE(QApplication::focusWidget(), m_panel->CmdIn());
    QTest::keyClick(m_panel->CmdIn(), Qt::Key_Return);
    QCOMPARE(MessageBox::shown().last().text, QStringLiteral("数据输入成功。"));
    QCOMPARE(cardCount(), 1);
}

QTEST_MAIN(TstMainPanel)
#include "tst_mainpanel.moc"
