// The main panel inside the real main window, driven with keys, clicks and
// input-method text: a whole visit, the enabling rules, the date check, the
// keyboard's walk and printing without a printer.
#include "MainPanelDesk.h"

using namespace mainpaneltests;

class TstMainPanel : public QObject, public MainPanelDesk {
    Q_OBJECT
private slots:
    void initTestCase() { startTestCase(); }
    void init() { openDesk(); }
    void cleanup() { closeDesk(); }

    void wholeVisit();
    void previewNeedsTwoDates_data();
    void previewNeedsTwoDates();
    void printFollowsTheNoticeBox();
    void dateCheck_data();
    void dateCheck();
    void refusedPreviewKeepsTheEarlierSchedule();
    void changedDatesNeedANewPreview_data();
    void changedDatesNeedANewPreview();
    void vaccineWithoutColumn_data();
    void vaccineWithoutColumn();
    void enterPressesTheFocusedButton();
    void tabLeavesTheNoticeBox();
    void clearLinkLooks();
    void printingWithoutPrinter();
};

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
