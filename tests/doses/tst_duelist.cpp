// The due-list window driven as the operator drives it: the list it opens
// with, a narrower query, a refused range, printing and CSV export, and the
// record menu entry that opens it.
#include "ScannerKeys.h"
#include "SheetReader.h"
#include "TempFolder.h"

#include "cards/ui/CardPanel.h"
#include "doses/BatchBook.h"
#include "doses/DeskSession.h"
#include "doses/DoseRecords.h"
#include "doses/DueListModel.h"
#include "doses/ui/DoseEntryDialog.h"
#include "doses/ui/DoseTallyDialog.h"
#include "doses/ui/DueListDialog.h"
#include "schedule/DueDates.h"
#include "shell/ui/FrmGen.h"
#include "store/CardFile.h"
#include "store/DataFiles.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "widgets/Fonts.h"
#include "widgets/MessageBox.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPrinter>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

using namespace mirelto;
using doses::DueListDialog;
using widgets::MessageBox;

namespace {

const QDate Today(2005, 3, 1);

// Both vaccines count from the birth; 乙肝1 has no dependants here.
const QList<schedule::VaccineRow> Vaccines = {{QStringLiteral("卡介苗"), QStringLiteral("出生时"),
                                               QStringLiteral("零个月"), QStringLiteral("无")},
                                              {QStringLiteral("乙肝1"), QStringLiteral("出生时"),
                                               QStringLiteral("零个月"), QStringLiteral("无")}};

// Records the print job and the export instead of showing the modal preview
// and the file chooser.
class RecordingDueList : public DueListDialog {
public:
    using DueListDialog::DueListDialog;
    int prints = 0;
    cards::CardTablePrintJob::Source source;
    QString csvPath;
    // What the operator does in the dose entry window; nothing when unset.
    std::function<void(doses::DoseEntryDialog &)> driveEntry;

protected:
    void runPrint(const cards::CardTablePrintJob::Source &printed) override {
        ++prints;
        source = printed;
    }
    QString chooseCsvPath() override { return csvPath; }
    void runDoseEntry(doses::DoseEntryDialog &entry) override {
        entry.show();
        if (!QTest::qWaitForWindowActive(&entry))
            qWarning("dose entry not active");
        if (driveEntry)
            driveEntry(entry);
    }
};

class PlainFrmGen : public shell::FrmGen {
public:
    using FrmGen::FrmGen;
};

} // namespace

class TstDueList : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void opensOnThisWeekWithOverdue();
    void narrowedToOneVaccineWithoutOverdue();
    void overduePeriodChoice_data();
    void overduePeriodChoice();
    void reversedRangeKeepsTheListShown();
    void printGetsRangeTitleAndRows();
    void exportWritesCsvWithMark();
    void exportToUnwritablePlaceIsReported();
    void spreadsheetExportKeepsCodesAsText();
    void headersSortAndRecentOverdueFirst();
    void markCancelledWritesNothing();
    void markScannedWritesAndLeavesTheList();
    void markWithoutSelectionIsRefused();
    void aScanRightAfterAltMIsRecorded();
    void tallyOfTheMonthPrintedAndExported();
    void recordMenuOpensIt();
    void modelPassesTester();
    void grab();

private:
    std::unique_ptr<RecordingDueList> openDialog();
    // Batch K01 of 卡介苗 (product code 8000001) in the start file.
    bool addBcgBatch();
    QStringList shownRows(const DueListDialog &dialog);
    QString storedDose(int number, const QString &vaccine, const QString &mark);

    std::unique_ptr<TempFolder> m_folder;
    store::DataFiles m_files;
};

void TstDueList::initTestCase() {
    widgets::installFontSubstitutes();
    MessageBox::setHeadless(true);
    MessageBox::setProgramTitle(QStringLiteral("Mirelto"));
}

void TstDueList::init() {
    m_folder = std::make_unique<TempFolder>();
    QString error;
    QVERIFY2(store::createCardFile(m_folder->file(QStringLiteral("New.mdb")),
                                   {QStringLiteral("卡介苗"), QStringLiteral("乙肝1")}, &error),
             qPrintable(error));
    QStringList errors;
    QVERIFY2(store::DataFileSetup::prepare(m_folder->path(), &m_files, &errors),
             qPrintable(errors.join(QLatin1Char('\n'))));
    // 1: 卡介苗 overdue since 2/20, 乙肝1 due 3/3. 2: 卡介苗 given, 乙肝1 due 3/8,
    // an address with a comma and a quote. 3: both due after the week.
    QVERIFY(m_files.cards->exec(QStringLiteral(
        "INSERT INTO \"儿童建卡数据库\" (\"编号\", \"父名\", \"姓名\", \"住址\", \"出生日期\", "
        "\"卡介苗\", "
        "\"接种(1)\", \"乙肝1\", \"接种(2)\") VALUES "
        "(1, '张三', '张小', '城关镇', '2005-02-20', '2005-02-20', NULL, '2005-03-03', NULL), "
        "(2, '李四', '李小', '东街,\"五\"号', '2005-03-02', '2005-03-02', '已种', '2005-03-08', "
        "NULL), "
        "(3, '王五', '王小', '城关镇', '2005-03-09', '2005-03-09', NULL, '2005-04-01', NULL)")));
    MessageBox::clear();
}

void TstDueList::cleanup() {
    m_files = {};
    m_folder.reset();
}

std::unique_ptr<RecordingDueList> TstDueList::openDialog() {
    auto dialog = std::make_unique<RecordingDueList>(*m_files.cards, Vaccines,
                                                     cards::PageSettings{}, nullptr, Today);
    dialog->show();
    if (!QTest::qWaitForWindowExposed(dialog.get()))
        qWarning("window not exposed");
    return dialog;
}

bool TstDueList::addBcgBatch() {
    doses::VaccineBatch bcg;
    bcg.vaccine = QStringLiteral("卡介苗");
    bcg.batch = QStringLiteral("K01");
    bcg.expiry = QDate(2006, 1, 31);
    bcg.productCode = QStringLiteral("8000001");
    QString error;
    return doses::addBatch(*m_files.start, bcg, nullptr, &error);
}

QStringList TstDueList::shownRows(const DueListDialog &dialog) {
    QStringList rows;
    const QAbstractItemModel *model = dialog.GrdDue()->model();
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < model->columnCount(); ++c)
            cells << model->index(r, c).data().toString();
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

void TstDueList::opensOnThisWeekWithOverdue() {
    auto dialog = openDialog();
    QCOMPARE(dialog->DatFrom()->text(), QStringLiteral("2005-3-1"));
    QCOMPARE(dialog->DatTo()->text(), QStringLiteral("2005-3-8"));
    QCOMPARE(dialog->CobVaccine()->currentText(), QStringLiteral("全部疫苗"));
    QVERIFY(dialog->ChkOverdue()->isChecked());
    QCOMPARE(dialog->LabCount()->text(), QStringLiteral("共有 3剂应种，其中逾期 1剂。"));
    QCOMPARE(shownRows(*dialog),
             (QStringList{QStringLiteral("1|张小|张三|城关镇|卡介苗|2005-2-20|9"),
                          QStringLiteral("1|张小|张三|城关镇|乙肝1|2005-3-3|"),
                          QStringLiteral("2|李小|李四|东街,\"五\"号|乙肝1|2005-3-8|")}));
}

void TstDueList::narrowedToOneVaccineWithoutOverdue() {
    auto dialog = openDialog();
    dialog->CobVaccine()->setCurrentText(QStringLiteral("卡介苗"));
    QTest::mouseClick(dialog->ChkOverdue(), Qt::LeftButton);
    dialog->DatTo()->setDate(QDate(2005, 3, 9));
    QTest::mouseClick(dialog->CmdFind(), Qt::LeftButton);
    QCOMPARE(dialog->LabCount()->text(), QStringLiteral("共有 1剂应种。"));
    QCOMPARE(shownRows(*dialog),
             QStringList{QStringLiteral("3|王小|王五|城关镇|卡介苗|2005-3-9|")});

    // Nothing due: an empty list, nothing to print or export.
    dialog->DatFrom()->setDate(QDate(2006, 1, 1));
    dialog->DatTo()->setDate(QDate(2006, 1, 8));
    QTest::mouseClick(dialog->CmdFind(), Qt::LeftButton);
    QCOMPARE(dialog->LabCount()->text(), QStringLiteral("共有 0剂应种。"));
    QVERIFY(!dialog->CmdPrint()->isEnabled());
    QVERIFY(!dialog->CmdExport()->isEnabled());
}

void TstDueList::overduePeriodChoice_data() {
    QTest::addColumn<QString>("period");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("firstRow");
    // Card 4's 乙肝1 has waited since 2004-10-1, 151 days before the week.
    QTest::newRow("90天内") << "90天内"
                            << "共有 3剂应种，其中逾期 1剂。"
                            << "1|张小|张三|城关镇|卡介苗|2005-2-20|9";
    QTest::newRow("一年内") << "一年内"
                            << "共有 4剂应种，其中逾期 2剂。"
                            << "4|赵小|赵六|城关镇|乙肝1|2004-10-1|151";
    QTest::newRow("全部") << "全部"
                          << "共有 5剂应种，其中逾期 3剂。"
                          << "4|赵小|赵六|城关镇|卡介苗|2003-1-1|790";
}

// The overdue doses go back as far as the period chosen; the list opens on
// the last 90 days.
void TstDueList::overduePeriodChoice() {
    QFETCH(QString, period);
    QFETCH(QString, count);
    QFETCH(QString, firstRow);
    QVERIFY(m_files.cards->exec(QStringLiteral(
        "INSERT INTO \"儿童建卡数据库\" (\"编号\", \"父名\", \"姓名\", \"住址\", \"卡介苗\", "
        "\"乙肝1\") VALUES (4, '赵六', '赵小', '城关镇', '2003-01-01', '2004-10-01')")));
    auto dialog = openDialog();
    QCOMPARE(dialog->CobOverdueRange()->currentText(), QStringLiteral("90天内"));
    QCOMPARE(dialog->CobOverdueRange()->count(), 3);
    dialog->CobOverdueRange()->setCurrentText(period);
    QTest::mouseClick(dialog->CmdFind(), Qt::LeftButton);
    QCOMPARE(dialog->LabCount()->text(), count);
    QCOMPARE(shownRows(*dialog).value(0), firstRow);
    // Without overdue doses the period has no say.
    QTest::mouseClick(dialog->ChkOverdue(), Qt::LeftButton);
    QVERIFY(!dialog->CobOverdueRange()->isEnabled());
    QTest::mouseClick(dialog->CmdFind(), Qt::LeftButton);
    QCOMPARE(dialog->LabCount()->text(), QStringLiteral("共有 2剂应种。"));
}

void TstDueList::reversedRangeKeepsTheListShown() {
    auto dialog = openDialog();
    const QStringList before = shownRows(*dialog);
    dialog->DatTo()->setDate(QDate(2005, 2, 1));
    QTest::mouseClick(dialog->CmdFind(), Qt::LeftButton);
    QCOMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(MessageBox::shown().first().text,
             QStringLiteral("日期范围不正确：起始日期不能晚于结束日期。"));
    QCOMPARE(shownRows(*dialog), before);
    // The print still names the range of the list shown, not the refused one.
    QTest::mouseClick(dialog->CmdPrint(), Qt::LeftButton);
    QCOMPARE(dialog->source.defaultTitle, QStringLiteral("2005年3月1日至2005年3月8日应种名单"));
}

void TstDueList::printGetsRangeTitleAndRows() {
    auto dialog = openDialog();
    QTest::mouseClick(dialog->CmdPrint(), Qt::LeftButton);
    QCOMPARE(dialog->prints, 1);
    const cards::CardTablePrintJob::Source &source = dialog->source;
    QCOMPARE(source.defaultTitle, QStringLiteral("2005年3月1日至2005年3月8日应种名单"));
    QStringList captions;
    for (const cards::PrintColumn &column : source.columns)
        captions << column.caption;
    QCOMPARE(captions,
             (QStringList{"编号", "姓名", "父名", "住址", "疫苗", "应种日期", "逾期天数"}));
    QCOMPARE(source.columns.at(3).widthTwips, dialog->GrdDue()->columnWidth(3) * 15.0);
    QCOMPARE(source.rowCount, 3);
    QCOMPARE(source.row(0),
             (QStringList{"1", "张小", "张三", "城关镇", "卡介苗", "2005-2-20", "9"}));
}

void TstDueList::exportWritesCsvWithMark() {
    auto dialog = openDialog();
    dialog->csvPath = m_folder->file(QStringLiteral("名单.csv"));
    QTest::mouseClick(dialog->CmdExport(), Qt::LeftButton);
    QVERIFY(MessageBox::shown().isEmpty());
    const QByteArray expected =
        QStringLiteral("\uFEFF编号,姓名,父名,住址,疫苗,应种日期,逾期天数\r\n"
                       "1,张小,张三,城关镇,卡介苗,2005-2-20,9\r\n"
                       "1,张小,张三,城关镇,乙肝1,2005-3-3,\r\n"
                       "2,李小,李四,\"东街,\"\"五\"\"号\",乙肝1,2005-3-8,\r\n")
            .toUtf8();
    QCOMPARE(m_folder->read(QStringLiteral("名单.csv")), expected);
}

void TstDueList::exportToUnwritablePlaceIsReported() {
    auto dialog = openDialog();
    const QString path = m_folder->file(QStringLiteral("没有的文件夹/名单.csv"));
    QVERIFY(!dialog->exportTo(path));
    QCOMPARE(MessageBox::shown().size(), 1);
    QVERIFY(MessageBox::shown().first().text.startsWith(
        QStringLiteral("无法写入文件“%1”：").arg(path)));
}

void TstDueList::spreadsheetExportKeepsCodesAsText() {
    QVERIFY(addBcgBatch());
    doses::DeskSession::setGivenBy(QStringLiteral("李护士"));
    auto dialog = openDialog();
    dialog->setBatchSource(m_files.start.get());

    // The list as the operator sees it, through the export button.
    dialog->csvPath = m_folder->file(QStringLiteral("名单.xlsx"));
    QTest::mouseClick(dialog->CmdExport(), Qt::LeftButton);
    QVERIFY(MessageBox::shown().isEmpty());
    const ReadSheet list = readSheet(dialog->csvPath);
    QVERIFY2(list.ok, qPrintable(list.error));
    QCOMPARE(list.frozen, QStringLiteral("A2"));
    QCOMPARE(list.rows.size(), 4);
    QCOMPARE(list.rows.at(0), (QStringList{"s:编号", "s:姓名", "s:父名", "s:住址", "s:疫苗",
                                           "s:应种日期", "s:逾期天数"}));
    QCOMPARE(list.rows.at(1), (QStringList{"s:1", "s:张小", "s:张三", "s:城关镇", "s:卡介苗",
                                           "d:2005-02-20", "n:9"}));
    QCOMPARE(list.rows.at(3).value(3), QStringLiteral("s:东街,\"五\"号"));

    // A dose given with its 20-digit code, then the records of the day.
    dialog->GrdDue()->selectRow(0);
    dialog->driveEntry = [](doses::DoseEntryDialog &entry) {
        QTRY_COMPARE(QApplication::focusWidget(), entry.TxtCode());
        QTest::keyClicks(entry.TxtCode(), QStringLiteral("80000011234567890123"));
        QTest::keyClick(entry.TxtCode(), Qt::Key_Return);
    };
    QTest::mouseClick(dialog->CmdMark(), Qt::LeftButton);
    const QString path = m_folder->file(QStringLiteral("接种记录.xlsx"));
    QVERIFY(dialog->exportDosesTo(path));
    const ReadSheet doses = readSheet(path);
    QVERIFY2(doses.ok, qPrintable(doses.error));
    QCOMPARE(doses.name, QStringLiteral("接种记录"));
    QCOMPARE(doses.frozen, QStringLiteral("A2"));
    QCOMPARE(doses.rows.size(), 2);
    QCOMPARE(doses.rows.at(1),
             (QStringList{"s:1", "s:张小", "", "d:2005-02-20", "s:卡介苗", "n:1",
                          "d:2005-03-01", "", "s:K01", "d:2006-01-31", "s:80000011234567890123",
                          "s:李护士"}));
}

void TstDueList::headersSortAndRecentOverdueFirst() {
    // A fourth child, 卡介苗 overdue since 2/27: two overdue doses.
    QVERIFY(m_files.cards->exec(QStringLiteral(
        "INSERT INTO \"儿童建卡数据库\" (\"编号\", \"父名\", \"姓名\", \"住址\", \"卡介苗\") "
        "VALUES (4, '赵六', '赵小', '西街', '2005-02-27')")));
    auto dialog = openDialog();
    QHeaderView *header = dialog->GrdDue()->horizontalHeader();
    const auto clickHeader = [&](int column) {
        QTest::mouseClick(
            header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(column) + 10, header->height() / 2));
    };
    const auto firstColumns = [&] {
        QStringList rows;
        for (const QString &row : shownRows(*dialog))
            rows << row.section(u'|', 0, 1) + u'|' + row.section(u'|', 4, 4);
        return rows;
    };
    const QStringList own{"1|张小|卡介苗", "4|赵小|卡介苗", "1|张小|乙肝1", "2|李小|乙肝1"};
    QCOMPARE(firstColumns(), own);
    QCOMPARE(header->sortIndicatorSection(), -1);

    // 姓名 by pinyin (李 li, 张 zhang, 赵 zhao), then the other way, then the list's own.
    clickHeader(1);
    QCOMPARE(firstColumns(),
             (QStringList{"2|李小|乙肝1", "1|张小|卡介苗", "1|张小|乙肝1", "4|赵小|卡介苗"}));
    QCOMPARE(header->sortIndicatorSection(), 1);
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
    clickHeader(1);
    QCOMPARE(firstColumns(),
             (QStringList{"4|赵小|卡介苗", "1|张小|卡介苗", "1|张小|乙肝1", "2|李小|乙肝1"}));
    clickHeader(1);
    QCOMPARE(firstColumns(), own);

    // 最近逾期在前: 2/27 before 2/20, then the week by date; kept by a new query.
    QTest::mouseClick(dialog->ChkRecentFirst(), Qt::LeftButton);
    const QStringList recent{"4|赵小|卡介苗", "1|张小|卡介苗", "1|张小|乙肝1", "2|李小|乙肝1"};
    QCOMPARE(firstColumns(), recent);
    QCOMPARE(header->sortIndicatorSection(), -1);
    QTest::mouseClick(dialog->CmdFind(), Qt::LeftButton);
    QCOMPARE(firstColumns(), recent);
    QVERIFY(dialog->ChkRecentFirst()->isChecked());

    // A header's order takes its place.
    clickHeader(0);
    QVERIFY(!dialog->ChkRecentFirst()->isChecked());
    QCOMPARE(firstColumns(),
             (QStringList{"1|张小|卡介苗", "1|张小|乙肝1", "2|李小|乙肝1", "4|赵小|卡介苗"}));

    // From the keyboard: Alt+R.
    dialog->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
    dialog->GrdDue()->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_R, Qt::AltModifier);
    QTRY_VERIFY(dialog->ChkRecentFirst()->isChecked()); // a mnemonic clicks after a moment
    QCOMPARE(firstColumns(), recent);
    QCOMPARE(header->sortIndicatorSection(), -1);
    QVERIFY(MessageBox::shown().isEmpty());
}

// "2005-02-20/已种": the date and mark of one dose as stored.
QString TstDueList::storedDose(int number, const QString &vaccine, const QString &mark) {
    QSqlQuery query(m_files.cards->connection());
    query.prepare(QStringLiteral("SELECT %1, %2 FROM \"儿童建卡数据库\" WHERE \"编号\" = ?")
                      .arg(store::quoted(vaccine), store::quoted(mark)));
    query.addBindValue(number);
    if (!query.exec() || !query.next())
        return QStringLiteral("(none)");
    return query.value(0).toString() + QLatin1Char('/') + query.value(1).toString();
}

// Alt+M, and 50 ms later the scanner: the dose entry window has just
// opened, wherever its focus is, and the dose is recorded with the code.
void TstDueList::aScanRightAfterAltMIsRecorded() {
    QVERIFY(addBcgBatch());
    doses::DeskSession::setGivenBy(QStringLiteral("李护士"));
    DueListDialog dialog(*m_files.cards, Vaccines, cards::PageSettings{}, nullptr, Today);
    dialog.setBatchSource(m_files.start.get());
    dialog.show();
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    dialog.GrdDue()->setFocus();
    dialog.GrdDue()->selectRow(0); // 1 张小 卡介苗

    const QString code = QStringLiteral("80000011234567890123");
    QTimer::singleShot(50, &dialog, [code] { scannerkeys::type(code, 3); });
    // Whatever happened, the window does not stay open for ever.
    QTimer::singleShot(10000, &dialog, [] {
        if (auto *entry = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            entry->reject();
    });
    QTest::keyClick(dialog.GrdDue(), Qt::Key_M, Qt::AltModifier);
    QTRY_COMPARE(storedDose(1, QStringLiteral("卡介苗"), QStringLiteral("接种(1)")),
                 QStringLiteral("2005-03-01/已种"));
    const auto records = doses::doseRecordsOf(*m_files.cards, 1);
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.at(0).code, code);
}

void TstDueList::markCancelledWritesNothing() {
    auto dialog = openDialog();
    dialog->GrdDue()->selectRow(0); // 1 张小 卡介苗, overdue since 2/20
    // The operator closes the dose entry window without a scan.
    dialog->driveEntry = [](doses::DoseEntryDialog &entry) { entry.reject(); };
    QSignalSpy changed(dialog.get(), &doses::DueListDialog::cardsChanged);
    QTest::mouseClick(dialog->CmdMark(), Qt::LeftButton);
    QCOMPARE(changed.size(), 0);
    QCOMPARE(storedDose(1, QStringLiteral("卡介苗"), QStringLiteral("接种(1)")),
             QStringLiteral("2005-02-20/"));
    QVERIFY(doses::doseRecordsOf(*m_files.cards, 1).isEmpty());
    QCOMPARE(dialog->model()->rowCount(), 3);
}

void TstDueList::markScannedWritesAndLeavesTheList() {
    // The clinic's batches: 卡介苗 and 乙肝1 by their drug codes.
    doses::VaccineBatch bcg;
    bcg.vaccine = QStringLiteral("卡介苗");
    bcg.batch = QStringLiteral("K01");
    bcg.expiry = QDate(2006, 1, 31);
    bcg.productCode = QStringLiteral("8000001");
    doses::VaccineBatch hepB = bcg;
    hepB.vaccine = QStringLiteral("乙肝1");
    hepB.batch = QStringLiteral("H01");
    hepB.productCode = QStringLiteral("8000002");
    QString error;
    QVERIFY(doses::addBatch(*m_files.start, bcg, nullptr, &error));
    QVERIFY(doses::addBatch(*m_files.start, hepB, nullptr, &error));
    doses::DeskSession::setGivenBy(QStringLiteral("李护士"));

    auto dialog = openDialog();
    dialog->setBatchSource(m_files.start.get());
    dialog->GrdDue()->selectRow(0);
    QTest::keyClick(dialog->GrdDue(), Qt::Key_Down, Qt::ShiftModifier); // and 1 张小 乙肝1
    QStringList shownDoses;
    dialog->driveEntry = [&](doses::DoseEntryDialog &entry) {
        for (const char *code : {"80000011234567890123", "80000021234567890123"}) {
            shownDoses << entry.LabDose()->text() + u' ' + entry.CobVaccine()->currentText();
            QTRY_COMPARE(QApplication::focusWidget(), entry.TxtCode());
            QTest::keyClicks(entry.TxtCode(), QString::fromLatin1(code));
            QTest::keyClick(entry.TxtCode(), Qt::Key_Return);
        }
    };
    // The card grid is told to read the cards again.
    QSignalSpy changed(dialog.get(), &doses::DueListDialog::cardsChanged);
    QTest::mouseClick(dialog->CmdMark(), Qt::LeftButton);
    QCOMPARE(shownDoses, (QStringList{QStringLiteral("第 1 剂，共 2 剂：编号 1 张小 卡介苗"),
                                      QStringLiteral("第 2 剂，共 2 剂：编号 1 张小 乙肝1")}));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(storedDose(1, QStringLiteral("卡介苗"), QStringLiteral("接种(1)")),
             QStringLiteral("2005-03-01/已种"));
    QCOMPARE(storedDose(1, QStringLiteral("乙肝1"), QStringLiteral("接种(2)")),
             QStringLiteral("2005-03-01/已种"));
    const auto records = doses::doseRecordsOf(*m_files.cards, 1);
    QCOMPARE(records.size(), 2);
    QCOMPARE(records.at(0).batch, QStringLiteral("K01"));
    QCOMPARE(records.at(1).code, QStringLiteral("80000021234567890123"));
    QCOMPARE(records.at(1).givenBy, QStringLiteral("李护士"));
    QCOMPARE(shownRows(*dialog),
             QStringList{QStringLiteral("2|李小|李四|东街,\"五\"号|乙肝1|2005-3-8|")});
    QCOMPARE(dialog->LabCount()->text(), QStringLiteral("共有 1剂应种，其中逾期 0剂。"));

    // The records of the range go out for the county, one line per dose.
    dialog->DatFrom()->setDate(Today.addDays(-1));
    const QString csv = m_folder->file(QStringLiteral("接种记录.csv"));
    QVERIFY(dialog->exportDosesTo(csv));
    QCOMPARE(MessageBox::shown().last().text, QStringLiteral("已导出 2 条接种记录。"));
    QCOMPARE(m_folder->read(QStringLiteral("接种记录.csv")),
             QStringLiteral("\uFEFF编号,姓名,性别,出生日期,疫苗,剂次,接种日期,生产企业,批号,有效期,"
                            "追溯码,接种人\r\n"
                            "1,张小,,2005-02-20,卡介苗,1,2005-03-01,,K01,2006-01-31,"
                            "80000011234567890123,李护士\r\n"
                            "1,张小,,2005-02-20,乙肝,1,2005-03-01,,H01,2006-01-31,"
                            "80000021234567890123,李护士\r\n")
                 .toUtf8());
    // A day without doses gives the header alone.
    dialog->DatFrom()->setDate(Today.addDays(-5));
    dialog->DatTo()->setDate(Today.addDays(-2));
    QVERIFY(dialog->exportDosesTo(csv));
    QCOMPARE(MessageBox::shown().last().text, QStringLiteral("已导出 0 条接种记录。"));
}

void TstDueList::markWithoutSelectionIsRefused() {
    auto dialog = openDialog();
    dialog->GrdDue()->clearSelection();
    QTest::mouseClick(dialog->CmdMark(), Qt::LeftButton);
    QCOMPARE(MessageBox::shown().last().text, QStringLiteral("请先选择要标记已种的行。"));
    QCOMPARE(storedDose(1, QStringLiteral("卡介苗"), QStringLiteral("接种(1)")),
             QStringLiteral("2005-02-20/"));
}

void TstDueList::tallyOfTheMonthPrintedAndExported() {
    auto dialog = openDialog();
    QTest::mouseClick(dialog->CmdTally(), Qt::LeftButton);
    auto *tally = dialog->findChild<doses::DoseTallyDialog *>();
    QVERIFY(tally);
    QCOMPARE(tally->DatMonth()->text(), QStringLiteral("2005年3月"));
    // Card 2's 卡介苗 was given on 3/2.
    QCOMPARE(tally->GrdTally()->rowCount(), 3);
    QCOMPARE(tally->GrdTally()->item(0, 0)->text(), QStringLiteral("卡介苗"));
    QCOMPARE(tally->GrdTally()->item(0, 1)->text(), QStringLiteral("1"));
    QCOMPARE(tally->GrdTally()->item(2, 0)->text(), QStringLiteral("合计"));
    QCOMPARE(tally->GrdTally()->item(2, 1)->text(), QStringLiteral("1"));
    tally->DatMonth()->setDate(QDate(2005, 2, 1));
    QTest::mouseClick(tally->CmdCount(), Qt::LeftButton);
    QCOMPARE(tally->GrdTally()->item(2, 1)->text(), QStringLiteral("0"));
    QCOMPARE(tally->printSource().defaultTitle, QStringLiteral("2005年2月接种统计"));
    QVERIFY(tally->exportTo(m_folder->file(QStringLiteral("统计.csv"))));
    QCOMPARE(m_folder->read(QStringLiteral("统计.csv")),
             QStringLiteral("\uFEFF疫苗,接种人次\r\n卡介苗,0\r\n乙肝1,0\r\n合计,0\r\n").toUtf8());
    const QString out = qEnvironmentVariable("MIRELTO_GRAB_DIR");
    if (!out.isEmpty())
        tally->grab().save(QDir(out).filePath(QStringLiteral("tally.png")));
}

void TstDueList::recordMenuOpensIt() {
    PlainFrmGen frm(m_files);
    frm.Timer1()->stop();
    frm.show();
    frm.labSelClick(1);
    cards::CardPanel *panel = frm.cardDatabase();
    const QList<QAction *> actions = panel->Pop1()->actions();
    const int print = static_cast<int>(actions.indexOf(panel->popPrint()));
    QCOMPARE(actions.value(print + 1)->text(), QStringLiteral("应种名单(&L)"));
    panel->popDueList()->trigger();
    auto *dialog = frm.findChild<DueListDialog *>();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("应种名单"));
    QCOMPARE(dialog->CobVaccine()->count(), 3); // 全部疫苗 and the card file's two vaccines
    dialog->close();
}

void TstDueList::modelPassesTester() {
    auto dialog = openDialog();
    QAbstractItemModelTester tester(dialog->model(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    QTest::mouseClick(dialog->CmdFind(), Qt::LeftButton);
}

void TstDueList::grab() {
    auto dialog = openDialog();
    const QString out = qEnvironmentVariable("MIRELTO_GRAB_DIR");
    if (out.isEmpty())
        QSKIP("MIRELTO_GRAB_DIR not set");
    QVERIFY(dialog->grab().save(QDir(out).filePath(QStringLiteral("duelist.png"))));
}

QTEST_MAIN(TstDueList)
#include "tst_duelist.moc"
