// The solar/lunar converter on the real main window: opening from the scroll
// bar, both conversions, the error text, hiding on a focus change, the link
// looks and a date table that is empty or missing.
#include "MainWindow.h"
#include "TempFolder.h"

#include "schedule/ui/MainPanel.h"
#include "shell/LunarLookup.h"
#include "shell/ui/FrmGen.h"
#include "shell/ui/LunarConverter.h"
#include "store/DataFiles.h"
#include "store/Database.h"
#include "widgets/Fonts.h"
#include "widgets/MessageBox.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

using namespace mirelto;
using shell::FrmGen;
using shell::LunarConverter;

namespace {

const QString Breaks = QStringLiteral("\r\n\r\n\r\n\r\n");
const QString NotFound = Breaks + QStringLiteral(" 日期输入出错或日期超出查询范围。");

QString result(const QString &solar, const QString &lunar, const QString &weekday) {
    return Breaks + QStringLiteral(" 阳历为：") + solar + QStringLiteral("\r\n 阴历为：") + lunar +
           QStringLiteral("\r\n ") + weekday;
}

void moveOver(QWidget *widget) {
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), widget->mapToGlobal(QPointF(5, 5)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QSpontaneKeyEvent::setSpontaneous(&move);
    qApp->notify(widget, &move);
}

} // namespace

class TstLunarConverter : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void closedAtCreation();
    void openingShowsHintsRangeAndToday();
    void conversions_data();
    void conversions();
    void openingAgainReplacesTheResult();
    void hidesWhenAnotherControlTakesTheFocus();
    void linkLooks();
    void emptyLunarTextIsNotFound();
    void todayOutsideTheTable();
    void emptyOrMissingTable_data();
    void emptyOrMissingTable();
    void grab();

private:
    std::unique_ptr<FrmGen> makeWindow();
    LunarConverter *open(FrmGen &frm);

    std::unique_ptr<TempFolder> m_folder;
    store::DataFiles m_files;
};

void TstLunarConverter::initTestCase() {
    widgets::installFontSubstitutes();
    widgets::MessageBox::setHeadless(true);
}

void TstLunarConverter::init() {
    m_folder = std::make_unique<TempFolder>();
    QStringList errors;
    QVERIFY2(store::DataFileSetup::prepare(m_folder->path(), &m_files, &errors),
             qPrintable(errors.join(QLatin1Char('\n'))));
    widgets::MessageBox::clear();
}

void TstLunarConverter::cleanup() {
    m_files = store::DataFiles{};
    m_folder.reset();
}

std::unique_ptr<FrmGen> TstLunarConverter::makeWindow() {
    return windowtests::openMainWindow(m_files);
}

LunarConverter *TstLunarConverter::open(FrmGen &frm) {
    LunarConverter *pic = frm.PicCtoE();
    QTest::mouseClick(pic->VScroll1(), Qt::LeftButton, {}, QPoint(8, 14));
    return pic;
}

void TstLunarConverter::closedAtCreation() {
    auto frm = makeWindow();
    LunarConverter *pic = frm->PicCtoE();
    QVERIFY(!pic->isVisible());
    QCOMPARE(pic->parentWidget(), frm->Picture1(0));
    QCOMPARE(pic->geometry(), QRect(68, 160, 227, 135));
    QCOMPARE(pic->VScroll1()->geometry(), QRect(294, 162, 17, 29));
    QCOMPARE(pic->VScroll1()->orientation(), Qt::Vertical);
    QCOMPARE(pic->Labhead()->text(), QStringLiteral("阴历阳历互换表"));
    QCOMPARE(pic->Labhead()->geometry(), QRect(-1, 0, 232, 18));
    QCOMPARE(pic->LabCtoE()->text(), QStringLiteral("阴历换阳历"));
    QCOMPARE(pic->LabCtoE()->toolTip(), QStringLiteral("阴历换阳历"));
    QCOMPARE(pic->LabCtoE()->geometry(), QRect(16, 24, 81, 17));
    QCOMPARE(pic->LabEtoC()->text(), QStringLiteral("阳历换阴历"));
    QCOMPARE(pic->LabEtoC()->geometry(), QRect(128, 24, 81, 17));
    QCOMPARE(pic->Shar(1)->geometry(), pic->LabCtoE()->geometry());
    QCOMPARE(pic->Shar(2)->geometry(), pic->LabEtoC()->geometry());
    QCOMPARE(pic->LabCh()->geometry(), QRect(0, 116, 223, 17));
    QCOMPARE(pic->palette().color(QPalette::Window), QColor(192, 247, 175));
    QCOMPARE(pic->palette().color(QPalette::WindowText), QColor(0, 0, 255));
}

void TstLunarConverter::openingShowsHintsRangeAndToday() {
    auto frm = makeWindow();
    LunarConverter *pic = open(*frm);
    QVERIFY(pic->isVisible());
    QVERIFY(pic->hasFocus());
    QCOMPARE(pic->printedText(), Breaks + QStringLiteral(" 阳历换阴历：输入如“02-4-3”的格式；\r\n"
                                                         " 阴历换阳历：输入如“02-3-21”的格式；\r\n"
                                                         " 阴历为闰月：输入如“01-闰4-3”格式。\r\n"
                                                         " 阳历从1950-2-17到2050-1-22有效。\r\n"
                                                         " 阴历从50-1-1到49-12-29有效。"));
    // Today's lunar text as the file holds it, read here straight from the table.
    QSqlQuery query(m_files.start->connection());
    QVERIFY(query.exec(QStringLiteral("SELECT \"阴历\" FROM \"CtoE\" WHERE \"阳历\" = '%1'")
                           .arg(QDate::currentDate().toString(Qt::ISODate))));
    QVERIFY(query.next());
    QVERIFY(pic->LabCh()->isVisible());
    QCOMPARE(pic->LabCh()->text(), QStringLiteral("今天阴历为：") + query.value(0).toString());
}

void TstLunarConverter::conversions_data() {
    QTest::addColumn<bool>("solarToLunar");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("printed");
    const QString newYear2020 = result(QStringLiteral("2020年1月25日"),
                                       QStringLiteral("20年1月1号"), QStringLiteral("星期六"));
    QTest::newRow("solar, short form") << true << QStringLiteral("2020-1-25") << newYear2020;
    QTest::newRow("solar, two-digit year") << true << QStringLiteral("20-1-25") << newYear2020;
    QTest::newRow("solar, leading zeros") << true << QStringLiteral("2020-01-25") << newYear2020;
    QTest::newRow("solar, long form") << true << QStringLiteral("2020年1月25日") << newYear2020;
    QTest::newRow("solar, leap month")
        << true << QStringLiteral("2023-3-22")
        << result(QStringLiteral("2023年3月22日"), QStringLiteral("23年闰2月1号"),
                  QStringLiteral("星期三"));
    QTest::newRow("lunar, leap month")
        << false << QStringLiteral("23-闰2-1")
        << result(QStringLiteral("2023年3月22日"), QStringLiteral("23年闰2月1号"),
                  QStringLiteral("星期三"));
    QTest::newRow("lunar, ordinary month of a leap year")
        << false << QStringLiteral("23-2-1")
        << result(QStringLiteral("2023年2月20日"), QStringLiteral("23年2月1号"),
                  QStringLiteral("星期一"));
    QTest::newRow("lunar, blanks around") << false << QStringLiteral(" 20-1-1 ") << newYear2020;
    QTest::newRow("last day of the table")
        << false << QStringLiteral("49-12-29")
        << result(QStringLiteral("2050年1月22日"), QStringLiteral("49年12月29号"),
                  QStringLiteral("星期六"));
    QTest::newRow("solar before the table") << true << QStringLiteral("1950-2-16") << NotFound;
    QTest::newRow("solar after the table") << true << QStringLiteral("2050-1-23") << NotFound;
    QTest::newRow("solar, not a date") << true << QStringLiteral("2020-2-30") << NotFound;
    QTest::newRow("solar, cancelled") << true << QString() << NotFound;
    QTest::newRow("lunar, no such month") << false << QStringLiteral("23-13-1") << NotFound;
    QTest::newRow("lunar, leading zeros") << false << QStringLiteral("20-01-01") << NotFound;
    QTest::newRow("lunar, cancelled") << false << QString() << NotFound;
    QTest::newRow("lunar, quote") << false << QStringLiteral("20-1-1' OR '1'='1") << NotFound;
}

void TstLunarConverter::conversions() {
    QFETCH(bool, solarToLunar);
    QFETCH(QString, typed);
    QFETCH(QString, printed);
    auto frm = makeWindow();
    LunarConverter *pic = open(*frm);
    if (!typed.isNull())
        widgets::MessageBox::setNextInput(typed);
    QTest::mouseClick(solarToLunar ? pic->LabEtoC() : pic->LabCtoE(), Qt::LeftButton);
    QCOMPARE(pic->printedText(), printed);
    const auto &shown = widgets::MessageBox::shown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().text,
             solarToLunar ? QStringLiteral("请输入阳历：") : QStringLiteral("请输入农历："));
    QCOMPARE(shown.first().caption, QStringLiteral("Mirelto"));
    // The input box does not close the pop-up.
    QVERIFY(pic->isVisible());
    QCOMPARE(m_files.start->count(QStringLiteral("CtoE")).value_or(0), 36500);
}

void TstLunarConverter::openingAgainReplacesTheResult() {
    auto frm = makeWindow();
    LunarConverter *pic = open(*frm);
    const QString hints = pic->printedText();
    widgets::MessageBox::setNextInput(QStringLiteral("2020-1-25"));
    QTest::mouseClick(pic->LabEtoC(), Qt::LeftButton);
    QVERIFY(pic->printedText() != hints);
    frm->mainPanel()->Txtborn()->setFocus();
    QVERIFY(!pic->isVisible());
    open(*frm);
    QVERIFY(pic->isVisible());
    QCOMPARE(pic->printedText(), hints);
}

void TstLunarConverter::hidesWhenAnotherControlTakesTheFocus() {
    auto frm = makeWindow();
    LunarConverter *pic = open(*frm);
    // A control of another window (as an input box is) leaves it open.
    QLineEdit elsewhere;
    elsewhere.show();
    QVERIFY(QTest::qWaitForWindowExposed(&elsewhere));
    elsewhere.activateWindow();
    elsewhere.setFocus();
    QTRY_VERIFY(elsewhere.hasFocus());
    QVERIFY(pic->isVisible());
    elsewhere.hide();
    frm->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(frm.get()));
    pic->setFocus();
    QVERIFY(pic->isVisible());
    // A click on a control of the main panel closes it.
    QTest::mouseClick(frm->mainPanel()->Txtborn(), Qt::LeftButton);
    QVERIFY(frm->mainPanel()->Txtborn()->hasFocus());
    QVERIFY(!pic->isVisible());
    // Tab into the scroll bar opens it again.
    pic->VScroll1()->setFocus(Qt::TabFocusReason);
    QVERIFY(pic->isVisible());
    QVERIFY(pic->hasFocus());
}

void TstLunarConverter::linkLooks() {
    auto frm = makeWindow();
    LunarConverter *pic = open(*frm);
    const QColor rest(96, 103, 255);
    const QColor hover(0, 0, 255);
    QCOMPARE(pic->LabCtoE()->palette().color(QPalette::WindowText), rest);
    moveOver(pic->LabCtoE());
    QCOMPARE(pic->LabCtoE()->palette().color(QPalette::WindowText), hover);
    QVERIFY(pic->LabCtoE()->font().underline());
    moveOver(pic->LabEtoC());
    QCOMPARE(pic->LabEtoC()->palette().color(QPalette::WindowText), hover);
    QVERIFY(pic->LabEtoC()->font().underline());
    moveOver(pic);
    for (QLabel *link : {pic->LabCtoE(), pic->LabEtoC()}) {
        QCOMPARE(link->palette().color(QPalette::WindowText), rest);
        QVERIFY(!link->font().underline());
    }
}

void TstLunarConverter::emptyLunarTextIsNotFound() {
    QVERIFY(m_files.start->exec(
        QStringLiteral("UPDATE \"CtoE\" SET \"阴历\" = '' WHERE \"阳历\" = '2020-01-25'")));
    auto frm = makeWindow();
    LunarConverter *pic = open(*frm);
    widgets::MessageBox::setNextInput(QStringLiteral("2020-1-25"));
    QTest::mouseClick(pic->LabEtoC(), Qt::LeftButton);
    QCOMPARE(pic->printedText(), NotFound);
}

void TstLunarConverter::todayOutsideTheTable() {
    QVERIFY(
        m_files.start->exec(QStringLiteral("DELETE FROM \"CtoE\" WHERE \"阳历\" >= '2000-01-01'")));
    auto frm = makeWindow();
    LunarConverter *pic = open(*frm);
    QVERIFY(!pic->LabCh()->isVisible());
    QVERIFY(pic->printedText().endsWith(QStringLiteral(" 阳历从1950-2-17到1999-12-31有效。\r\n"
                                                       " 阴历从50-1-1到99-11-24有效。")));
}

void TstLunarConverter::emptyOrMissingTable_data() {
    QTest::addColumn<QString>("statement");
    QTest::newRow("no records") << QStringLiteral("DELETE FROM \"CtoE\"");
    QTest::newRow("no table") << QStringLiteral("DROP TABLE \"CtoE\"");
}

void TstLunarConverter::emptyOrMissingTable() {
    QFETCH(QString, statement);
    QVERIFY(m_files.start->exec(statement));
    auto frm = makeWindow();
    LunarConverter *pic = open(*frm);
    const QString noDays = Breaks + QStringLiteral(" 日期表中没有日期，无法换算。");
    QVERIFY(pic->isVisible());
    QVERIFY(!pic->LabCh()->isVisible());
    QCOMPARE(pic->printedText(), noDays);
    widgets::MessageBox::setNextInput(QStringLiteral("2020-1-25"));
    QTest::mouseClick(pic->LabEtoC(), Qt::LeftButton);
    QCOMPARE(pic->printedText(), noDays);
    widgets::MessageBox::setNextInput(QStringLiteral("20-1-1"));
    QTest::mouseClick(pic->LabCtoE(), Qt::LeftButton);
    QCOMPARE(pic->printedText(), noDays);
}

void TstLunarConverter::grab() {
    const QString out = qEnvironmentVariable("MIRELTO_GRAB_DIR");
    if (out.isEmpty())
        QSKIP("set MIRELTO_GRAB_DIR to write the window's pictures");
    auto frm = makeWindow();
    LunarConverter *pic = open(*frm);
    frm->grab().save(out + QStringLiteral("/lunar-open.png"));
    widgets::MessageBox::setNextInput(QStringLiteral("23-闰2-1"));
    QTest::mouseClick(pic->LabCtoE(), Qt::LeftButton);
    moveOver(pic->LabEtoC());
    frm->grab().save(out + QStringLiteral("/lunar-result.png"));
}

QTEST_MAIN(TstLunarConverter)
#include "tst_lunarconverter.moc"
