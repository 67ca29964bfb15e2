// The card table printed the way the operator prints it: page settings stored
// on the settings panel, 打印(&O) in the grid's record menu, the preview, its
// print button and the dialog that follows, down to a PDF file read back with
// pdfinfo and pdftotext. What comes out must be what the preview showed.
#include "PrintOperator.h"
#include "TempFolder.h"

#include "cards/TablePrintLayout.h"
#include "cards/ui/CardPanel.h"
#include "cards/ui/CardTablePrintSource.h"
#include "cards/ui/PageSettingsPanel.h"
#include "shell/ui/FrmGen.h"
#include "store/CardFile.h"
#include "store/DataFiles.h"
#include "store/Schema.h"
#include "store/TableBinding.h"
#include "widgets/Fonts.h"
#include "widgets/MessageBox.h"

#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QTableView>
#include <QtTest>

#include <memory>

using namespace mirelto;
using widgets::MessageBox;

namespace {

const QStringList Vaccines = {QStringLiteral("卡介苗"), QStringLiteral("乙肝1"),
                              QStringLiteral("脊灰1")};

QString runTool(const QString &program, const QStringList &arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000))
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString pdfInfo(const QString &pdf, const QString &key) {
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^%1:\\s+(.*)$").arg(key),
                           QRegularExpression::MultilineOption)
            .match(runTool(QStringLiteral("pdfinfo"), {pdf}));
    return match.hasMatch() ? match.captured(1).trimmed() : QString();
}

// "595.276 x 841.89 pts (A4)" -> 595 x 842.
QSize sheetPoints(const QString &pageSize) {
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^([\\d.]+) x ([\\d.]+) pts")).match(pageSize);
    if (!match.hasMatch())
        return {};
    return {qRound(match.captured(1).toDouble()), qRound(match.captured(2).toDouble())};
}

} // namespace

class TstTablePrintPath : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void printedSheetsAreThePreviewsSheets_data();
    void printedSheetsAreThePreviewsSheets();

private:
    void addCards(int count);
    void storePageSettings(int paperIndex, int orientationIndex, const QString &margin);

    std::unique_ptr<TempFolder> m_folder;
    store::DataFiles m_files;
};

void TstTablePrintPath::initTestCase() {
    widgets::installFontSubstitutes();
    MessageBox::setHeadless(true);
    for (const QString &tool : {QStringLiteral("pdfinfo"), QStringLiteral("pdftotext")}) {
        if (QStandardPaths::findExecutable(tool).isEmpty())
            QFAIL(qPrintable(tool + QStringLiteral(" is missing (poppler-utils)")));
    }
}

void TstTablePrintPath::init() {
    m_folder = std::make_unique<TempFolder>();
    QString error;
    QVERIFY2(store::createCardFile(m_folder->file(QStringLiteral("New.mdb")), Vaccines, &error),
             qPrintable(error));
    QStringList errors;
    QVERIFY2(store::DataFileSetup::prepare(m_folder->path(), &m_files, &errors),
             qPrintable(errors.join(QLatin1Char('\n'))));
    MessageBox::clear();
}

void TstTablePrintPath::cleanup() {
    m_files = {};
    m_folder.reset();
}

void TstTablePrintPath::addCards(int count) {
    store::TableBinding binding(*m_files.cards, store::schema::CardTable);
    m_files.cards->transaction();
    for (int i = 1; i <= count; ++i) {
        const QDate born = QDate(2015, 1, 1).addDays(i * 7);
        binding.addNew();
        binding.setValue(0, 20260000 + i);
        binding.setValue(1, QStringLiteral("王建国"));
        binding.setValue(2, QStringLiteral("王小明"));
        binding.setValue(3, QStringLiteral("城关镇东街%1号").arg(i));
        binding.setValue(4, i % 2 ? QStringLiteral("男") : QStringLiteral("女"));
        binding.setValue(5, born);
        for (int v = 0; v < Vaccines.size(); ++v) {
            binding.setValue(6 + 2 * v, born.addMonths(v + 1));
            binding.setValue(7 + 2 * v, QStringLiteral("否"));
        }
        QVERIFY2(binding.update(), qPrintable(binding.errorText()));
    }
    m_files.cards->commit();
}

void TstTablePrintPath::storePageSettings(int paperIndex, int orientationIndex,
                                          const QString &margin) {
    QWidget panel;
    store::TableBinding paper(*m_files.adjust, store::schema::PageTable);
    cards::PageSettingsPanel settings(paper, &panel);
    settings.Combpsize()->setCurrentIndex(paperIndex);
    settings.Combpfanx()->setCurrentIndex(orientationIndex);
    for (QLineEdit *box :
         {settings.TxtTop(), settings.TxtDown(), settings.TxtLeft(), settings.TxtRight()})
        box->setText(margin);
}

void TstTablePrintPath::printedSheetsAreThePreviewsSheets_data() {
    QTest::addColumn<int>("paperIndex");
    QTest::addColumn<int>("orientationIndex");
    QTest::addColumn<QSize>("points"); // the sheet, to the nearest point
    QTest::addColumn<int>("pages");
    QTest::addColumn<bool>("tooNarrow"); // the grid's twelve columns on the sheet
    // 10 mm margins: R0 = (16838 - 1134) / 400 = 39 rows on both sheets, so
    // 100 cards take 35 + 37 + 28 on three pages (on A4 landscape, the
    // sheet a lost paper would give, 22 + 24 + 24 + 24 + 6 on five).
    QTest::newRow("A4 portrait") << 8 << 0 << QSize(595, 842) << 3 << true;
    QTest::newRow("A3 landscape") << 7 << 1 << QSize(1191, 842) << 3 << false;
}

void TstTablePrintPath::printedSheetsAreThePreviewsSheets() {
    QFETCH(int, paperIndex);
    QFETCH(int, orientationIndex);
    QFETCH(QSize, points);
    QFETCH(int, pages);
    QFETCH(bool, tooNarrow);
    addCards(100);
    storePageSettings(paperIndex, orientationIndex, QStringLiteral("10"));

    shell::FrmGen frm(m_files);
    frm.Timer1()->stop();
    frm.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frm));
    frm.labSelClick(1);
    cards::CardPanel *panel = frm.cardDatabase();
    QCOMPARE(frm.pageSettings()->settings().paperCode, paperIndex + 1);

    const QString pdf = m_folder->file(QStringLiteral("table.pdf"));
    PrintOperator person(PrintOperator::Choice::File, pdf);
    MessageBox::setNextAnswer(true); // 确实要打印以上记录吗？
    MessageBox::setNextInput(QStringLiteral("城关镇2026年建卡"));
    panel->popPrint()->trigger(); // returns when the preview has printed and closed

    QCOMPARE(person.met.first(), QStringLiteral("preview"));
    QCOMPARE(person.previewPages, pages);
    QCOMPARE(pdfInfo(pdf, QStringLiteral("Pages")).toInt(), pages);
    QCOMPARE(sheetPoints(pdfInfo(pdf, QStringLiteral("Page size"))), points);
    // Each question once: printing built nothing again.
    QStringList asked;
    for (const MessageBox::Shown &box : MessageBox::shown())
        asked << box.text;
    QStringList expected = {QStringLiteral("确实要打印以上记录吗？"),
                            QStringLiteral("请输入打印标题：")};
    if (tooNarrow) {
        // The question names the columns the sheet leaves out, if any.
        static const QRegularExpression width(QStringLiteral(
            "^可用宽度不足，(右边的[1-9]\\d*列纸上放不下，不会打印。)?是否继续生成表格？$"));
        QVERIFY(asked.size() > 1 && width.match(asked.at(1)).hasMatch());
        expected.insert(1, asked.at(1));
    }
    QCOMPARE(asked, expected);
    const QString text = runTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    QVERIFY(text.contains(QStringLiteral("城关镇2026年建卡")));
    QVERIFY(text.contains(QStringLiteral("第： %1 页 / 共： %1 页").arg(pages)));
}

QTEST_MAIN(TstTablePrintPath)
#include "tst_tableprintpath.moc"
