// The main panel's save, driven with keys, clicks and input-method text: what
// a card needs before it is stored, the given dates and their dose records
// written with it, the card numbers, and the refused saves that change nothing.
#include "MainPanelDesk.h"

using namespace mainpaneltests;

class TstMainPanelSave : public QObject, public MainPanelDesk {
    Q_OBJECT
private slots:
    void initTestCase() { startTestCase(); }
    void init() { openDesk(); }
    void cleanup() { closeDesk(); }

    void saveNeedsCardFieldsAndAPreview_data();
    void saveNeedsCardFieldsAndAPreview();
    void cardFilledBeforeThePreviewCanBeSavedAfterIt();
    void givenDates();
    void givenDatesFollowTheirVaccineWhenTheTableChanged();
    void closingTheDoseWindowStoresNoCard();
    void aGivenDateTypedAfterThePreviewNeedsANewOne();
    void cardNumberKeepsEveryDigit_data();
    void cardNumberKeepsEveryDigit();
    void nextNumberFollowsTheCardPanelsRecords_data();
    void nextNumberFollowsTheCardPanelsRecords();
    void twoSavesInARowStoreTheSameSchedule();
    void takenNumberIsRefusedWithNothingChanged();
    void overLongNameIsRefusedWithNothingWritten();
};

void TstMainPanelSave::saveNeedsCardFieldsAndAPreview_data() {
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

void TstMainPanelSave::saveNeedsCardFieldsAndAPreview() {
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

void TstMainPanelSave::cardFilledBeforeThePreviewCanBeSavedAfterIt() {
    fillCard(QStringLiteral("118"), QStringLiteral("王"), QString(), QStringLiteral("东街"),
             QStringLiteral("男"));
    QVERIFY(!m_panel->CmdIn()->isEnabled());
    preview(QStringLiteral("2005-3-1"), QStringLiteral("2005-3-21"));
    QVERIFY(m_panel->CmdIn()->isEnabled());
}

void TstMainPanelSave::givenDates() {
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

void TstMainPanelSave::givenDatesFollowTheirVaccineWhenTheTableChanged() {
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
void TstMainPanelSave::closingTheDoseWindowStoresNoCard() {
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
void TstMainPanelSave::aGivenDateTypedAfterThePreviewNeedsANewOne() {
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

void TstMainPanelSave::cardNumberKeepsEveryDigit_data() {
    QTest::addColumn<qint64>("lastCard");
    QTest::addColumn<QString>("proposed");
    QTest::addColumn<QString>("next");
    QTest::newRow("ten digits") << qint64(2005030001) << " 2005030002"
                                << " 2005030003";
    QTest::newRow("the largest number") << qint64(2147483646) << " 2147483647"
                                        << " 2147483648";
}

void TstMainPanelSave::cardNumberKeepsEveryDigit() {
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

void TstMainPanelSave::nextNumberFollowsTheCardPanelsRecords_data() {
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("next");
    // The panel shows a query result whose last card is 100; the new card is not in it.
    QTest::newRow("query result") << "\"编号\" <= 100"
                                  << " 101";
    QTest::newRow("empty result") << "\"编号\" < 0"
                                  << " 1";
}

void TstMainPanelSave::nextNumberFollowsTheCardPanelsRecords() {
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

void TstMainPanelSave::twoSavesInARowStoreTheSameSchedule() {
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

void TstMainPanelSave::takenNumberIsRefusedWithNothingChanged() {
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

void TstMainPanelSave::overLongNameIsRefusedWithNothingWritten() {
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

QTEST_MAIN(TstMainPanelSave)
#include "tst_mainpanelsave.moc"
