// The 报表 window as the operator meets it: opened from the card grid by its
// key, the year's doses in the table and the chart, the printout read back
// from PDF, and the table, the chart and the county export written out and
// read back.
#include "SheetReader.h"
#include "TempFolder.h"

#include "cards/ui/CardPanel.h"
#include "programme/ProgrammeLinks.h"
#include "reports/ui/CohortTab.h"
#include "reports/ui/ReportsDialog.h"
#include "shell/ui/FrmGen.h"
#include "store/CardFile.h"
#include "store/DataFiles.h"
#include "store/Database.h"
#include "store/DoseTables.h"
#include "widgets/Fonts.h"
#include "widgets/MessageBox.h"

#include <QChart>
#include <QChartView>
#include <QDateEdit>
#include <QImage>
#include <QLineSeries>
#include <QMenu>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest>

using namespace mirelto;
using reports::ReportsDialog;
using widgets::MessageBox;

namespace {

// The fixture's year is this year, so the window opened from the menu (on
// today) shows it.
const int Year = QDate::currentDate().year();
// Mid-June of the fixture year; openDialog passes it as the dialog's current date, so the January
// and March doses in init lie before it.
const QDate Today(Year, 6, 15);

// Gives an ISO date string in the fixture year, the form the INSERTs in init bind for date
// columns; day(1, 5) is Year-01-05.
QString day(int month, int dayOfMonth) {
    return QDate(Year, month, dayOfMonth).toString(Qt::ISODate);
}

// Runs an external tool and returns what it printed; if it cannot start or takes over 30 seconds
// the result is empty, so the check that follows fails and prints the empty text.
QString runTool(const QString &program, const QStringList &arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000))
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Text of the last entry in MessageBox::shown(), empty when the list is empty; init calls
// MessageBox::clear() before each test, so the entry read is the test's own.
QString lastMessage() {
    return MessageBox::shown().isEmpty() ? QString() : MessageBox::shown().last().text;
}

// Adds nothing to FrmGen but its constructors, so the main window can be built on the fixture's
// data files.
class PlainFrmGen : public shell::FrmGen {
public:
    using FrmGen::FrmGen;
};

// Collects one table row's texts from left to right; a cell without an item counts as an empty
// string, so the list always has columnCount entries.
QStringList row(const QTableWidget *grid, int r) {
    QStringList cells;
    for (int c = 0; c < grid->columnCount(); ++c)
        cells << (grid->item(r, c) ? grid->item(r, c)->text() : QString());
    return cells;
}

} // namespace

// Qt Test calls initTestCase once, then init, one test slot and cleanup for each slot, so every
// test starts from a new folder and a freshly filled card file.
class TstReports : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void recordMenuKeyOpensIt();
    void tableAndChartShowTheYear();
    void otherYearCountedOnClick();
    void printoutHoldsTheWindowsNumbers();
    void tableExportsAsCsvAndSpreadsheet();
    void chartExportsAsPngAndSvg();
    void countyExportWritesThePlatformsFields();
    void countyExportRefusesAReversedPeriod();
    void cohortCoverageWithTheProgramme();

private:
    std::unique_ptr<ReportsDialog> openDialog();

    // Owns the temporary folder holding New.mdb; cleanup destroys it only after m_files has let go
    // of the files.
    std::unique_ptr<TempFolder> m_folder;
    // The data files opened by DataFileSetup::prepare in init; cards is the database every query
    // and the dialog use.
    store::DataFiles m_files;
    programme::ProgrammeLinks m_links; // no programme unless a test chooses it
};

void TstReports::initTestCase() {
    widgets::installFontSubstitutes();
    // Headless message boxes let the tests read each message back through MessageBox::shown().
    MessageBox::setHeadless(true);
    MessageBox::setProgramTitle(QStringLiteral("Mirelto"));
}

void TstReports::init() {
    m_folder = std::make_unique<TempFolder>();
    QString error;
    // The card file gets exactly the two vaccine columns that openDialog passes to the dialog.
    QVERIFY2(store::createCardFile(m_folder->file(QStringLiteral("New.mdb")),
                                   {QStringLiteral("卡介苗"), QStringLiteral("乙肝1")}, &error),
             qPrintable(error));
    QStringList errors;
    QVERIFY2(store::DataFileSetup::prepare(m_folder->path(), &m_files, &errors),
             qPrintable(errors.join(QLatin1Char('\n'))));
    // Runs before the inserts, so the 接种记录 table that the second insert fills is in place.
    QVERIFY2(store::ensureDoseTable(*m_files.cards, &error), qPrintable(error));
    // 1: both given in January, 乙肝1 recorded at the desk (record and mark).
    // 2: 卡介苗 given in March; 乙肝1 due, not given. 3: 乙肝1 given in March.
    QVERIFY(m_files.cards->exec(
        QStringLiteral("INSERT INTO \"儿童建卡数据库\" (\"编号\", \"父名\", \"姓名\", "
                       "\"性别\", \"出生日期\", \"卡介苗\", \"接种(1)\", \"乙肝1\", \"接种(2)\") "
                       "VALUES (1, '张三', '张小', '男', ?, ?, '已种', ?, '已种'), "
                       "(2, '李四', '李小', '女', ?, ?, '已种', ?, NULL), "
                       "(3, '王五', '王小', '女', ?, NULL, NULL, ?, '已种')"),
        {day(1, 5), day(1, 5), day(1, 5), day(3, 2), day(3, 2), day(4, 2), day(3, 9), day(3, 9)}));
    // The single dose record: card 1's 乙肝1 on January 5, with maker, batch, an expiry far ahead
    // and a trace code. It repeats card 1's mark, which the monthly table counts once, and it is
    // the only line the county export writes.
    QVERIFY(m_files.cards->exec(
        QStringLiteral("INSERT INTO \"接种记录\" (\"编号\", \"疫苗\", \"接种日期\", \"生产企业\", "
                       "\"批号\", \"有效期\", \"追溯码\", \"无码原因\", \"接种人\", \"记录时间\") "
                       "VALUES (1, '乙肝1', ?, '某生物', 'B01', ?, '81234561234567890123', '', "
                       "'王护士', ?)"),
        {day(1, 5), QStringLiteral("2099-01-31"), day(1, 5) + QStringLiteral("T09:00:00")}));
    // Reset before each test, so only a test that sets a field, as the cohort test sets national,
    // sees a programme.
    m_links = {};
    MessageBox::clear();
}

// m_files is emptied before the folder goes, so the card file is no longer held when the folder is
// removed.
void TstReports::cleanup() {
    m_files = {};
    m_folder.reset();
}

// Opens the dialog on the fixture's card file with the two vaccine columns, no parent and Today as
// its current date; exposure is waited for but only warned about, so the checks still run.
std::unique_ptr<ReportsDialog> TstReports::openDialog() {
    auto dialog = std::make_unique<ReportsDialog>(
        *m_files.cards, QStringList{QStringLiteral("卡介苗"), QStringLiteral("乙肝1")}, m_links,
        QStringLiteral("城关镇卫生院"), nullptr, Today);
    dialog->show();
    if (!QTest::qWaitForWindowExposed(dialog.get()))
        qWarning("window not exposed");
    return dialog;
}

// Goes through the main window: the card panel's context menu must hold the 报表 entry, and Ctrl+R
// on the card grid must open the dialog as a child of the window, on the current year, with the 合计
// row (row 2) ending in 4.
void TstReports::recordMenuKeyOpensIt() {
    PlainFrmGen frm(m_files);
    // Timer1 is stopped before the window shows, so it cannot fire while the test runs.
    frm.Timer1()->stop();
    frm.show();
    QVERIFY(QTest::qWaitForWindowActive(&frm));
    frm.labSelClick(1);
    cards::CardPanel *panel = frm.cardDatabase();
    QCOMPARE(panel->popReports()->text(), QStringLiteral("报表(&R)"));
    QVERIFY(panel->Pop1()->actions().contains(panel->popReports()));
    panel->DBGView()->setFocus();
    // The check retries until the grid really has focus, so the key press is not sent to another
    // widget.
    QTRY_VERIFY(panel->DBGView()->hasFocus());
    QTest::keyClick(panel->DBGView(), Qt::Key_R, Qt::ControlModifier);
    auto *dialog = frm.findChild<ReportsDialog *>();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("报表"));
    // The menu opens the dialog on the real date, not on Today, so the year is compared with the
    // clock.
    QCOMPARE(dialog->SpnYear()->value(), QDate::currentDate().year());
    QCOMPARE(row(dialog->GrdMonthly(), 2).first(), QStringLiteral("合计"));
    QCOMPARE(row(dialog->GrdMonthly(), 2).last(), QStringLiteral("4"));
    dialog->close();
}

// Row 0: 卡介苗 on card 1 in January and card 2 in March, 1 + 1 = 2. Row 1: 乙肝1 on card 1 in January
// and card 3 in March; card 2's date has no mark, so April stays 0. The 合计 row sums each month: 2,
// 0, 2 and 4 for the year.
void TstReports::tableAndChartShowTheYear() {
    auto dialog = openDialog();
    QCOMPARE(dialog->SpnYear()->text(), QStringLiteral("%1年").arg(Year));
    // A clinic that follows no programme gets the monthly doses only.
    QVERIFY(!dialog->cohortTab());
    // Without a cohort tab there are two tabs; index 1 is then the county export tab used by the
    // county tests.
    QCOMPARE(dialog->TabReports()->count(), 2);
    QTableWidget *grid = dialog->GrdMonthly();
    QCOMPARE(grid->rowCount(), 3);
    QCOMPARE(grid->horizontalHeaderItem(1)->text(), QStringLiteral("1月"));
    QCOMPARE(row(grid, 0), (QStringList{QStringLiteral("卡介苗"), "1", "0", "1", "0", "0", "0", "0",
                                        "0", "0", "0", "0", "0", "2"}));
    // Card 1's 乙肝1 is both recorded and marked: one dose.
    QCOMPARE(row(grid, 1), (QStringList{QStringLiteral("乙肝1"), "1", "0", "1", "0", "0", "0", "0",
                                        "0", "0", "0", "0", "0", "2"}));
    QCOMPARE(row(grid, 2), (QStringList{QStringLiteral("合计"), "2", "0", "2", "0", "0", "0", "0",
                                        "0", "0", "0", "0", "0", "4"}));
    // One line series per vaccine, in column order, so series 1 is 乙肝1; x is the month number, so
    // point 2 is March (3, 1) and point 1 February (2, 0).
    QChart *chart = dialog->ChtMonthly()->chart();
    QCOMPARE(chart->series().size(), 2);
    auto *hepB = qobject_cast<QLineSeries *>(chart->series().at(1));
    QVERIFY(hepB);
    QCOMPARE(hepB->name(), QStringLiteral("乙肝1"));
    QCOMPARE(hepB->at(2), QPointF(3, 1));
    QCOMPARE(hepB->at(1), QPointF(2, 0));
    // Setting MIRELTO_GRAB_DIR saves a picture of the window there; left unset, nothing is
    // written.
    const QString out = qEnvironmentVariable("MIRELTO_GRAB_DIR");
    if (!out.isEmpty())
        dialog->grab().save(QDir(out).filePath(QStringLiteral("reports.png")));
}

// Last year has no doses in the fixture: after the count click the 合计 row totals 0, the chart has
// no series and the printable document's first heading names that year.
void TstReports::otherYearCountedOnClick() {
    auto dialog = openDialog();
    dialog->SpnYear()->setValue(Year - 1);
    QTest::mouseClick(dialog->CmdCount(), Qt::LeftButton);
    QCOMPARE(row(dialog->GrdMonthly(), 2).last(), QStringLiteral("0"));
    QVERIFY(dialog->ChtMonthly()->chart()->series().isEmpty());
    QCOMPARE(dialog->document().parts.first().heading,
             QStringLiteral("%1年各月接种剂次").arg(Year - 1));
}

void TstReports::printoutHoldsTheWindowsNumbers() {
    auto dialog = openDialog();
    const QString pdf = m_folder->file(QStringLiteral("报表.pdf"));
    // Printing goes to a PDF file, so the printout can be read back with pdfinfo and pdftotext.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    QVERIFY(dialog->printTo(printer));
    const QString out = qEnvironmentVariable("MIRELTO_GRAB_DIR");
    if (!out.isEmpty())
        QFile::copy(pdf, QDir(out).filePath(QStringLiteral("reports.pdf")));
    const QString info = runTool(QStringLiteral("pdfinfo"), {pdf});
    // One page, in A4 measured in points, as pdfinfo reports it either exactly or rounded.
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\b"))), qPrintable(info));
    QVERIFY2(info.contains(QStringLiteral("595.276 x 841.89")) ||
                 info.contains(QStringLiteral("595 x 842")),
             qPrintable(info));
    // -layout keeps each table row on one text line with blanks between the cells, which the row
    // patterns below depend on.
    const QString text =
        runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    QVERIFY2(text.contains(QStringLiteral("城关镇卫生院")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("接种报表")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("%1年1月1日至%1年12月31日").arg(Year)), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("第 1 页，共 1 页")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("制表人")), qPrintable(text));
    // The rows as the window shows them, blanks between the cells.
    const QRegularExpression total(QStringLiteral("合计\\s+2\\s+0\\s+2(\\s+0){9}\\s+4"));
    QVERIFY2(text.contains(total), qPrintable(text));
    const QRegularExpression hepB(QStringLiteral("乙肝1\\s+1\\s+0\\s+1(\\s+0){9}\\s+2"));
    QVERIFY2(text.contains(hepB), qPrintable(text));
    // The chart is drawn too: its legend's names and its title.
    QVERIFY2(text.count(QStringLiteral("%1年各月接种剂次").arg(Year)) >= 2, qPrintable(text));
}

void TstReports::tableExportsAsCsvAndSpreadsheet() {
    auto dialog = openDialog();
    QVERIFY(dialog->exportTableTo(m_folder->file(QStringLiteral("月.csv"))));
    const QByteArray csv = m_folder->read(QStringLiteral("月.csv"));
    QVERIFY(csv.startsWith("\xEF\xBB\xBF"));
    const QStringList lines = QString::fromUtf8(csv.mid(3)).split(QStringLiteral("\r\n"));
    QCOMPARE(lines.first(),
             QStringLiteral("疫苗,1月,2月,3月,4月,5月,6月,7月,8月,9月,10月,11月,12月,合计"));
    QCOMPARE(lines.at(2), QStringLiteral("乙肝1,1,0,1,0,0,0,0,0,0,0,0,0,2"));
    QCOMPARE(lines.at(3), QStringLiteral("合计,2,0,2,0,0,0,0,0,0,0,0,0,4"));

    // An .xlsx name gives a spreadsheet; readSheet tags each cell s: for text or n: for a number.
    // Column 13 is the 合计 column, after the vaccine name and twelve months, and row 1 column 3 is
    // 卡介苗 in March.
    const QString xlsx = m_folder->file(QStringLiteral("月.xlsx"));
    QVERIFY(dialog->exportTableTo(xlsx));
    const ReadSheet sheet = readSheet(xlsx);
    QVERIFY2(sheet.ok, qPrintable(sheet.error));
    QCOMPARE(sheet.rows.size(), 4);
    QCOMPARE(sheet.rows.at(0).at(13), QStringLiteral("s:合计"));
    QCOMPARE(sheet.rows.at(1).at(0), QStringLiteral("s:卡介苗"));
    QCOMPARE(sheet.rows.at(1).at(3), QStringLiteral("n:1"));
    QCOMPARE(sheet.rows.at(3).at(13), QStringLiteral("n:4"));
}

void TstReports::chartExportsAsPngAndSvg() {
    auto dialog = openDialog();
    const QString png = m_folder->file(QStringLiteral("图.png"));
    // The same call writes PNG or SVG by the file name's extension; the PNG is checked for its
    // 1200 by 700 size and for colour.
    QVERIFY(dialog->exportChartTo(png));
    QImage image(png);
    QCOMPARE(image.size(), QSize(1200, 700));
    // Lines in colour on white: some pixel is neither white nor grey.
    bool coloured = false;
    // Every second pixel in each direction is sampled until one has red or green more than 60 away
    // from blue; white and greys have equal channels, so (255, 255, 255) gives 0 and never passes.
    for (int y = 0; y < image.height() && !coloured; y += 2)
        for (int x = 0; x < image.width() && !coloured; x += 2) {
            const QColor c = image.pixelColor(x, y);
            coloured = std::abs(c.red() - c.blue()) > 60 || std::abs(c.green() - c.blue()) > 60;
        }
    QVERIFY(coloured);
    const QString out = qEnvironmentVariable("MIRELTO_GRAB_DIR");
    if (!out.isEmpty())
        image.save(QDir(out).filePath(QStringLiteral("reports-chart.png")));

    QVERIFY(dialog->exportChartTo(m_folder->file(QStringLiteral("图.svg"))));
    const QString svg = QString::fromUtf8(m_folder->read(QStringLiteral("图.svg")));
    QVERIFY(svg.contains(QStringLiteral("<svg")));
    // The SVG must hold drawn shapes, as paths or polylines, not just an empty svg element.
    QVERIFY(svg.contains(QStringLiteral("<path")) || svg.contains(QStringLiteral("<polyline")));

    // A folder that cannot be written keeps the operator told, nothing else.
    QVERIFY(!dialog->exportChartTo(m_folder->file(QStringLiteral("无此目录/图.png"))));
    QVERIFY(lastMessage().contains(QStringLiteral("无法写入")));
}

// With no programme, tab 1 is the county export, on which printing is disabled. Over the whole
// year only the one 接种记录 row is written: card 3's marked 乙肝1 has no dose record and gives no line.
void TstReports::countyExportWritesThePlatformsFields() {
    auto dialog = openDialog();
    dialog->TabReports()->setCurrentIndex(1);
    QVERIFY(!dialog->CmdPrint()->isEnabled());
    dialog->DatFrom()->setDate(QDate(Year, 1, 1));
    dialog->DatTo()->setDate(QDate(Year, 12, 31));
    QVERIFY(dialog->exportCountyTo(m_folder->file(QStringLiteral("上报.csv"))));
    const QByteArray csv = m_folder->read(QStringLiteral("上报.csv"));
    QVERIFY(csv.startsWith("\xEF\xBB\xBF"));
    const QStringList lines = QString::fromUtf8(csv.mid(3)).split(QStringLiteral("\r\n"));
    QCOMPARE(lines.first(),
             QStringLiteral("预防接种档案编号,受种者姓名,居委会,身份证件类别,身份证件号码,性别,"
                            "出生时间,国籍,人群分类,疫苗编码,疫苗名称,疫苗接种时间,疫苗剂次,"
                            "疫苗生产企业,疫苗批号,疫苗追溯码,接种单位,区县,地市"));
    // The column 乙肝1 comes out as vaccine 乙肝 with code 0201 and dose 1; the fields the card file
    // does not hold are left empty.
    QCOMPARE(lines.at(1), QStringLiteral("1,张小,,,,男,%1,,,0201,乙肝,%1,1,某生物,B01,"
                                         "81234561234567890123,,,")
                              .arg(day(1, 5)));
    QCOMPARE(lines.size(), 3); // the header, one record and the last line's end
    // The closing message gives the count of records written, 1 条.
    QVERIFY(lastMessage().contains(QStringLiteral("1 条")));
}

// A period from May 1 to April 1 is refused at the click with this message.
void TstReports::countyExportRefusesAReversedPeriod() {
    auto dialog = openDialog();
    dialog->TabReports()->setCurrentIndex(1);
    dialog->DatFrom()->setDate(QDate(Year, 5, 1));
    dialog->DatTo()->setDate(QDate(Year, 4, 1));
    QTest::mouseClick(dialog->CmdCounty(), Qt::LeftButton);
    QCOMPARE(lastMessage(), QStringLiteral("起始日期不能晚于截止日期。"));
}

// national turns the programme on, so the dialog adds the cohort tab at index 1 and export waits
// for a count.
void TstReports::cohortCoverageWithTheProgramme() {
    m_links.national = true;
    auto dialog = openDialog();
    reports::CohortTab *tab = dialog->cohortTab();
    QVERIFY(tab);
    QCOMPARE(dialog->TabReports()->tabText(1), QStringLiteral("出生队列(&2)"));
    dialog->TabReports()->setCurrentWidget(tab);
    QVERIFY(!dialog->CmdExport()->isEnabled()); // nothing counted yet
    // The born period ends on March 1, yet the expected cohort is 3 with births on January 5,
    // March 2 and March 9, and the printout's heading names months: the cohort covers whole
    // months.
    tab->DatBornFrom()->setDate(QDate(Year, 1, 1));
    tab->DatBornTo()->setDate(QDate(Year, 3, 1));
    QCOMPARE(tab->SpnTarget()->value(), 90);
    QTest::mouseClick(tab->CmdCohort(), Qt::LeftButton);
    QVERIFY(dialog->CmdExport()->isEnabled());
    // Three children born January to March; 乙肝1 marked on cards 1 and 3 on
    // the day of birth, due on card 2; the cohort before has no child.
    QTableWidget *grid = tab->GrdCoverage();
    QCOMPARE(grid->horizontalHeaderItem(4)->text(), QStringLiteral("接种率(%)"));
    // 乙肝疫苗 dose 1: 3 children, 2 vaccinated (cards 1 and 3), 2 / 3 = 66.7 to one decimal.
    QCOMPARE(row(grid, 0), (QStringList{QStringLiteral("乙肝疫苗"), "1", "3", "2", "66.7", "66.7",
                                        "0", "0.0", "0.0"}));
    // Rows are found by vaccine name plus the column 1 number, so 卡介苗 is located as 卡介苗1 wherever
    // it sits; cards 1 and 2 give it 2 of 3.
    const QStringList labels = [&] {
        QStringList all;
        for (int r = 0; r < grid->rowCount(); ++r)
            all << grid->item(r, 0)->text() + grid->item(r, 1)->text();
        return all;
    }();
    const int bcg = static_cast<int>(labels.indexOf(QStringLiteral("卡介苗1")));
    QVERIFY(bcg >= 0);
    QCOMPARE(row(grid, bcg).mid(2, 3), (QStringList{"3", "2", "66.7"}));
    // The target line's name follows SpnTarget, 90 by default.
    QChart *chart = tab->ChtCoverage()->chart();
    QCOMPARE(chart->series().size(), 2); // the bars and the target's line
    QCOMPARE(chart->series().at(1)->name(), QStringLiteral("目标 90%"));
    QVERIFY(tab->GrdDropout()->rowCount() > 0);
    QCOMPARE(tab->GrdDropout()->item(0, 0)->text(), QStringLiteral("乙肝疫苗"));
    QCOMPARE(tab->GrdDropout()->item(0, 1)->text(), QStringLiteral("1→3"));
    QCOMPARE(tab->GrdDropout()->item(0, 5)->text(), QStringLiteral("100.0"));

    // The coverage table goes to a spreadsheet and its chart to a 1200 by 700 PNG; subtab 2, the
    // dropouts, leaves the chart button disabled.
    const QString xlsx = m_folder->file(QStringLiteral("队列.xlsx"));
    QVERIFY(dialog->exportTableTo(xlsx));
    const ReadSheet sheet = readSheet(xlsx);
    QVERIFY2(sheet.ok, qPrintable(sheet.error));
    QCOMPARE(sheet.rows.at(1).mid(0, 5),
             (QStringList{QStringLiteral("s:乙肝疫苗"), "n:1", "n:3", "n:2", "n:66.7"}));
    const QString png = m_folder->file(QStringLiteral("队列.png"));
    QVERIFY(dialog->exportChartTo(png));
    QCOMPARE(QImage(png).size(), QSize(1200, 700));
    tab->TabCohort()->setCurrentIndex(2);
    QVERIFY(!dialog->CmdChart()->isEnabled()); // the dropouts have no chart

    const QString pdf = m_folder->file(QStringLiteral("队列.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    // The cohort printout carries its heading with the born months, the coverage row and a 脱漏
    // section.
    QVERIFY(dialog->printTo(printer));
    const QString text =
        runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    QVERIFY2(text.contains(QStringLiteral("出生队列接种率（%1年1月至%1年3月出生）").arg(Year)),
             qPrintable(text));
    QVERIFY2(text.contains(QRegularExpression(
                 QStringLiteral("乙肝疫苗\\s+1\\s+3\\s+2\\s+66.7\\s+66.7\\s+0\\s+0.0"))),
             qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("脱漏（")), qPrintable(text));
    const QString out = qEnvironmentVariable("MIRELTO_GRAB_DIR");
    // With MIRELTO_GRAB_DIR set, the PDF and pictures of subtabs 0 and 1 are saved there.
    if (!out.isEmpty()) {
        QFile::copy(pdf, QDir(out).filePath(QStringLiteral("cohort.pdf")));
        tab->TabCohort()->setCurrentIndex(0);
        dialog->grab().save(QDir(out).filePath(QStringLiteral("cohort.png")));
        tab->TabCohort()->setCurrentIndex(1);
        dialog->grab().save(QDir(out).filePath(QStringLiteral("cohort-age.png")));
    }
}

QTEST_MAIN(TstReports)
#include "tst_reports.moc"
