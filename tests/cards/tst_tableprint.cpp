// The card table printed for real: to a PDF file through the same painter the
// preview uses, read back with pdftotext; the room checks and the title box
// as the operator meets them.
#include "PrintOperator.h"
#include "TempFolder.h"

#include "cards/ui/CardTablePrintJob.h"
#include "widgets/Fonts.h"
#include "widgets/MessageBox.h"
#include "widgets/Translations.h"

#include <QAction>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QtTest>

using namespace mirelto;
using cards::CardTablePrintJob;
using cards::PageSettings;
using cards::PrintColumn;

namespace {

QString runTool(const QString &program, const QStringList &arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000))
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

int pdfPages(const QString &pdf) {
    const QString info = runTool(QStringLiteral("pdfinfo"), {pdf});
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

CardTablePrintJob::Source cardSource(qint64 count) {
    CardTablePrintJob::Source source;
    source.columns = {{true, 850, 0, QStringLiteral("编号")},
                      {true, 1100, 0, QStringLiteral("父名")},
                      {false, 850, 0, QStringLiteral("姓名")},
                      {true, 1100, 2, QStringLiteral("出生日期")}};
    source.rowCount = count;
    source.row = [](qint64 i) {
        return QStringList{QString::number(1001 + i), QStringLiteral("王%1").arg(i + 1),
                           QStringLiteral("秘密"), QStringLiteral("2005-3-%1").arg(i % 28 + 1)};
    };
    return source;
}

PageSettings a4(double margin = 20) {
    PageSettings settings;
    settings.paperCode = 9;
    settings.orientation = 1;
    settings.top = settings.bottom = settings.left = settings.right = margin;
    return settings;
}

} // namespace

class TstTablePrint : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void pdfHoldsTheTableInOrder();
    void tooLowEndsTheJob();
    void tooNarrowAsks_data();
    void tooNarrowAsks();
    void emptyTitleDrawsNoTitle();
    void landscapeAndPaperFromTheSettings();
    void everyTextStaysInItsField();
    void titleKeptAcrossAPaperChangeInThePreview();
    void grabPreviewPages();

private:
    std::unique_ptr<TempFolder> m_folder;
};

void TstTablePrint::initTestCase() {
    widgets::installFontSubstitutes();
    widgets::MessageBox::setHeadless(true);
}

void TstTablePrint::init() {
    m_folder = std::make_unique<TempFolder>();
    widgets::MessageBox::clear();
}

void TstTablePrint::pdfHoldsTheTableInOrder() {
    // A4 with 20 mm margins: R0 = (16838 - 2268) / 400 = 36, so 32 + 34 + 34 cards.
    CardTablePrintJob job(cardSource(100), a4(), nullptr, QDate(2005, 3, 7));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = m_folder->file(QStringLiteral("table.pdf"));
    printer.setOutputFileName(pdf);
    QVERIFY(job.printTo(printer));
    QCOMPARE(job.title(), QStringLiteral("2005年儿童建卡数据库"));
    const auto &shown = widgets::MessageBox::shown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().text, QStringLiteral("请输入打印标题："));

    QCOMPARE(pdfPages(pdf), 3);
    const QString text =
        runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    const QStringList pages = text.split(QLatin1Char('\f'));
    QVERIFY(pages.size() >= 3);
    const QStringList expectedOrder = {QStringLiteral("2005年儿童建卡数据库"),
                                       QStringLiteral("编号"),
                                       QStringLiteral("父名"),
                                       QStringLiteral("出生日期"),
                                       QStringLiteral("1001"),
                                       QStringLiteral("王1"),
                                       QStringLiteral("1032"),
                                       QStringLiteral("打印日期：2005-03-07"),
                                       QStringLiteral("第： 1 页 / 共： 3 页")};
    qsizetype at = 0;
    for (const QString &expected : expectedOrder) {
        const qsizetype found = pages.at(0).indexOf(expected, at);
        QVERIFY2(found >= 0, qPrintable(expected + QStringLiteral(" not after ") +
                                        QString::number(at) + QLatin1Char('\n') + pages.at(0)));
        at = found + expected.size();
    }
    QVERIFY(!pages.at(0).contains(QStringLiteral("1033")));
    QVERIFY(!text.contains(QStringLiteral("秘密"))); // the hidden column
    QVERIFY(pages.at(1).contains(QStringLiteral("1033")));
    QVERIFY(pages.at(1).contains(QStringLiteral("1066")));
    QVERIFY(!pages.at(1).contains(QStringLiteral("2005年儿童建卡数据库")));
    QVERIFY(pages.at(1).contains(QStringLiteral("第： 2 页 / 共： 3 页")));
    QVERIFY(pages.at(2).contains(QStringLiteral("1100")));
    QVERIFY(pages.at(2).contains(QStringLiteral("第： 3 页 / 共： 3 页")));
}

void TstTablePrint::tooLowEndsTheJob() {
    // A4 with 110 mm margins leaves 16838 - 2 x 6237 = 4364 twips of height.
    PageSettings settings = a4(110);
    CardTablePrintJob job(cardSource(3), settings, nullptr);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(m_folder->file(QStringLiteral("none.pdf")));
    QVERIFY(!job.printTo(printer));
    const auto &shown = widgets::MessageBox::shown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().text, QStringLiteral("没有足够的尺寸按排此表格！"));
    QCOMPARE(shown.first().caption, QStringLiteral("警告！"));
    QCOMPARE(shown.first().icon, widgets::MessageBox::Icon::Warning);
    QVERIFY(!QFile::exists(m_folder->file(QStringLiteral("none.pdf"))));
}

void TstTablePrint::tooNarrowAsks_data() {
    QTest::addColumn<bool>("answer");
    QTest::newRow("yes goes on") << true;
    QTest::newRow("no ends") << false;
}

void TstTablePrint::tooNarrowAsks() {
    QFETCH(bool, answer);
    CardTablePrintJob::Source source = cardSource(2);
    source.columns = QList<PrintColumn>(20, {true, 1100, 0, QStringLiteral("列")});
    CardTablePrintJob job(source, a4(), nullptr);
    widgets::MessageBox::setNextAnswer(answer);
    QCOMPARE(job.build(0), answer);
    const auto &shown = widgets::MessageBox::shown();
    // 20 columns of 1224 twips from the margin of 1134: 8 end on the sheet
    // 11906 wide.
    QCOMPARE(shown.first().text,
             QStringLiteral("可用宽度不足，右边的12列纸上放不下，不会打印。是否继续生成表格？"));
    QCOMPARE(shown.first().caption, QStringLiteral("警告！"));
    QVERIFY(shown.first().question);
    QCOMPARE(shown.size(), answer ? 2 : 1); // the title is asked only when going on
}

void TstTablePrint::emptyTitleDrawsNoTitle() {
    CardTablePrintJob job(cardSource(1), a4(), nullptr);
    widgets::MessageBox::setNextInput(QString(QStringLiteral("")));
    QVERIFY(job.build(0));
    QVERIFY(job.title().isEmpty());
    const cards::PrintPage page = job.layout()->page(1, 1, cardSource(1).row, job.title(), {});
    // The frame still starts 800 twips below the top margin.
    QCOMPARE(page.ops.first().kind, cards::PrintOp::Kind::Box);
    QCOMPARE(page.ops.first().y, job.layout()->top() + 800);
}

void TstTablePrint::landscapeAndPaperFromTheSettings() {
    PageSettings settings = a4(10);
    settings.paperCode = 8; // A3
    settings.orientation = 2;
    CardTablePrintJob job(cardSource(1), settings, nullptr);
    QVERIFY(job.build(0));
    QCOMPARE(job.sheet(), QSize(23811, 16838));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(m_folder->file(QStringLiteral("a3.pdf")));
    job.setUpPrinter(printer);
    QCOMPARE(printer.pageLayout().orientation(), QPageLayout::Landscape);
    QCOMPARE(printer.pageLayout().pageSize().id(), QPageSize::A3);
}

void TstTablePrint::everyTextStaysInItsField() {
    // Default columns of 850 twips: 8 cells, 918 twips on paper. Texts the
    // cells count short (ambiguous-width characters, wide Latin letters),
    // values at the edge, a name longer than its field.
    CardTablePrintJob::Source source;
    const QStringList captions = {QStringLiteral("编号"), QStringLiteral("父名"),
                                  QStringLiteral("出生日期"), QStringLiteral("备注"),
                                  QStringLiteral("记号")};
    for (const QString &caption : captions)
        source.columns << PrintColumn{true, 850, caption == QStringLiteral("记号") ? 1 : 0,
                                      caption};
    const QList<QStringList> rows = {
        {QStringLiteral("20260001"), QStringLiteral("王建国"), QStringLiteral("2015-01-31"),
         QStringLiteral("①②③④⑤⑥⑦⑧"), QStringLiteral("×××××××")},
        {QStringLiteral("123456789"), QStringLiteral("欧阳建国建国建国"),
         QStringLiteral("2027-12-31"), QStringLiteral("——……——"), QStringLiteral("WWWWWWWW")},
        {QStringLiteral("12345678"), QStringLiteral("ＡＢＣＤ"), QStringLiteral("2015-11-30"),
         QStringLiteral("°°°°°°°°"), QStringLiteral("mmmmmmmm")}};
    source.rowCount = rows.size();
    source.row = [rows](qint64 i) { return rows.at(i); };
    CardTablePrintJob job(source, a4(), nullptr, QDate(2026, 1, 5));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = m_folder->file(QStringLiteral("fields.pdf"));
    printer.setOutputFileName(pdf);
    QVERIFY(job.printTo(printer));

    // The right rule of each column, in points from the sheet's left edge.
    const cards::TablePrintLayout &layout = *job.layout();
    QList<double> rules;
    for (qsizetype j = 1; j < layout.columns().size(); ++j)
        rules << (layout.columns().at(j).x - 30) / 20.0;
    rules << (layout.left() + layout.tableWidth()) / 20.0;
    const double tableTop = (layout.top() + 800) / 20.0;
    const double tableBottom = tableTop + 4 * 20.0;

    const QString boxes =
        runTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                       "yMax=\"[\\d.]+\">([^<]*)</word>"));
    QStringList inTable;
    for (auto it = word.globalMatch(boxes); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const double xMin = m.captured(1).toDouble();
        const double yMin = m.captured(2).toDouble();
        const double xMax = m.captured(3).toDouble();
        if (yMin < tableTop || yMin > tableBottom)
            continue; // the title and the footer
        inTable << m.captured(4);
        const auto right =
            std::find_if(rules.begin(), rules.end(), [xMin](double rule) { return rule > xMin; });
        QVERIFY2(right != rules.end(), qPrintable(m.captured(4)));
        QVERIFY2(xMax <= *right,
                 qPrintable(QStringLiteral("“%1” ends at %2 pt, past its rule at %3 pt")
                                .arg(m.captured(4))
                                .arg(xMax)
                                .arg(*right)));
    }
    // Values print whole or as a mark; text is cut at a whole character.
    for (const QString &expected :
         {QStringLiteral("20260001"), QStringLiteral("王建国"), QStringLiteral("15-1-31"),
          QStringLiteral("########"), QStringLiteral("欧阳建国"), QStringLiteral("27-12-31"),
          QStringLiteral("15-11-30"), QStringLiteral("12345678")})
        QVERIFY2(inTable.contains(expected), qPrintable(inTable.join(QLatin1Char(' '))));
}

void TstTablePrint::titleKeptAcrossAPaperChangeInThePreview() {
    // 14 columns of 1224 twips: too wide for A4 either way round.
    CardTablePrintJob::Source source = cardSource(40);
    source.columns = QList<PrintColumn>(14, {true, 1100, 0, QStringLiteral("列")});
    CardTablePrintJob job(source, a4(), nullptr, QDate(2026, 1, 5));
    widgets::MessageBox::setNextInput(QStringLiteral("城关镇卫生院建卡表"));
    const QString pdf = m_folder->file(QStringLiteral("turned.pdf"));
    PrintOperator person(PrintOperator::Choice::File, pdf);
    bool turned = false;
    person.atPreview = [&turned](QPrintPreviewDialog &preview) {
        if (turned)
            return true;
        turned = true; // the operator turns the sheet in the preview first
        QAction *landscape =
            PrintOperator::action(preview, {QStringLiteral("Landscape"), QStringLiteral("横向")});
        if (landscape)
            QTimer::singleShot(0, landscape, &QAction::trigger);
        return false;
    };
    QVERIFY(job.run());
    QVERIFY(turned);
    QStringList asked;
    for (const auto &box : widgets::MessageBox::shown())
        asked << box.text;
    // 8 of the 14 columns lie on A4 portrait, 12 on landscape.
    const QString width =
        QStringLiteral("可用宽度不足，右边的%1列纸上放不下，不会打印。是否继续生成表格？");
    const QString title = QStringLiteral("请输入打印标题：");
    // The new sheet asks the width question again; the title box offers the
    // typed title, which the operator keeps with Enter.
    QCOMPARE(asked, (QStringList{width.arg(6), title, width.arg(2), title}));
    QCOMPARE(job.title(), QStringLiteral("城关镇卫生院建卡表"));
    const QString info = runTool(QStringLiteral("pdfinfo"), {pdf});
    QVERIFY2(info.contains(
                 QRegularExpression(QStringLiteral("842(\\.\\d+)? x 595(\\.\\d+)? pts \\(A4\\)"))),
             qPrintable(info));
    QVERIFY(runTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")})
                .contains(QStringLiteral("城关镇卫生院建卡表")));

    // Built again for the same sheet: the answered width question is not asked again.
    widgets::MessageBox::clear();
    QVERIFY(job.build(1));
    QCOMPARE(widgets::MessageBox::shown().size(), 1);
    QCOMPARE(widgets::MessageBox::shown().first().text, title);
    QCOMPARE(job.title(), QStringLiteral("城关镇卫生院建卡表"));
}

void TstTablePrint::grabPreviewPages() {
    const QString out = qEnvironmentVariable("MIRELTO_GRAB_DIR");
    if (out.isEmpty())
        QSKIP("set MIRELTO_GRAB_DIR to write the printed pages as pictures");
    CardTablePrintJob job(cardSource(40), a4(), nullptr, QDate(2005, 3, 7));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = out + QStringLiteral("/cardtable.pdf");
    printer.setOutputFileName(pdf);
    QVERIFY(job.printTo(printer));
    runTool(QStringLiteral("pdftoppm"),
            {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"), pdf,
             out + QStringLiteral("/cardtable")});
    // The preview window as the operator sees it, on two facing pages.
    widgets::installChineseTranslations();
    QPrinter previewPrinter(QPrinter::HighResolution);
    auto preview = job.preview(previewPrinter);
    preview->resize(1000, 760);
    preview->show();
    QVERIFY(QTest::qWaitForWindowExposed(preview.get()));
    for (QAction *action : preview->findChildren<QAction *>()) {
        if (action->text().contains(QStringLiteral("acing")))
            action->trigger();
    }
    QTest::qWait(500);
    preview->grab().save(out + QStringLiteral("/cardtable-preview.png"));
}

QTEST_MAIN(TstTablePrint)
#include "tst_tableprint.moc"
