// The printed card table: laying out every page of 10,000 and 100,000 cards
// with 50 columns, painting 10,000 cards into a PDF file, and the whole print
// job for them (checks, title, sheet, every page), as printing from the
// preview runs it.
#include "cards/TablePrintLayout.h"
#include "cards/ui/CardTablePrintJob.h"
#include "cards/ui/TablePagePainter.h"
#include "widgets/MessageBox.h"

#include <QApplication>
#include <QPrinter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace mirelto::cards;

namespace {

QList<PrintColumn> fiftyColumns() {
    QList<PrintColumn> columns;
    for (int i = 0; i < 50; ++i)
        columns << PrintColumn{true, i < 6 ? 1100.0 : 850.0, i % 3,
                               QStringLiteral("疫苗%1").arg(i)};
    return columns;
}

QStringList cardRow(qint64 i) {
    QStringList fields{QString::number(20050000 + i), QStringLiteral("张建国"),
                       QStringLiteral("张小明"),      QStringLiteral("城关镇东街12号"),
                       QStringLiteral("男"),          QStringLiteral("2005-3-21")};
    while (fields.size() < 50)
        fields << QStringLiteral("2005-%1-%2").arg(fields.size() % 12 + 1).arg(i % 28 + 1);
    return fields;
}

PageSettings a3Landscape() {
    PageSettings settings;
    settings.paperCode = 8;
    settings.orientation = 2;
    settings.top = settings.bottom = settings.left = settings.right = 10;
    return settings;
}

// The rows as the card panel hands them over, made once outside the timing.
const QList<QStringList> &rowsOf(qint64 cards) {
    static QList<QStringList> rows;
    while (rows.size() < cards)
        rows << cardRow(rows.size());
    return rows;
}

void TableLayoutAllPages(benchmark::State &state) {
    const qint64 cards = state.range(0);
    const QList<QStringList> &rows = rowsOf(cards);
    const auto row = [&rows](qint64 i) { return rows.at(i); };
    const TablePrintLayout layout(fiftyColumns(), a3Landscape(), {23811, 16838});
    const QDate today(2005, 3, 7);
    qint64 ops = 0;
    for (auto _ : state) {
        const qint64 pages = layout.pageCount(cards);
        for (qint64 p = 1; p <= pages; ++p) {
            const PrintPage page =
                layout.page(static_cast<int>(p), cards, row, QStringLiteral("标题"), today);
            ops += page.ops.size();
        }
    }
    state.SetComplexityN(cards);
    state.counters["ops"] =
        benchmark::Counter(static_cast<double>(ops), benchmark::Counter::kAvgIterations);
}
BENCHMARK(TableLayoutAllPages)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void TablePdfTenThousandCards(benchmark::State &state) {
    QTemporaryDir folder;
    const QList<QStringList> &rows = rowsOf(10000);
    const auto row = [&rows](qint64 i) { return rows.at(i); };
    const TablePrintLayout layout(fiftyColumns(), a3Landscape(), {23811, 16838});
    for (auto _ : state) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(folder.filePath(QStringLiteral("table.pdf")));
        printer.setPageSize(QPageSize(QPageSize::A3));
        printer.setPageOrientation(QPageLayout::Landscape);
        printer.setFullPage(true);
        TablePagePainter::print(printer, layout, 10000, row, QStringLiteral("标题"),
                                QDate(2005, 3, 7));
    }
}
BENCHMARK(TablePdfTenThousandCards)->Unit(benchmark::kMillisecond)->Iterations(1);

// The job's own calls in its order: the room checks and the (answered) width
// question and title, the printer set up for A3 landscape, then every page
// laid out and painted into the PDF file, the rows read through the source.
void TableJobPdfTenThousandCards(benchmark::State &state) {
    QTemporaryDir folder;
    const QList<QStringList> &rows = rowsOf(10000);
    CardTablePrintJob::Source source;
    source.columns = fiftyColumns();
    source.rowCount = 10000;
    source.row = [&rows](qint64 i) { return rows.at(i); };
    mirelto::widgets::MessageBox::setHeadless(true);
    for (auto _ : state) {
        CardTablePrintJob job(source, a3Landscape(), nullptr, QDate(2005, 3, 7));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(folder.filePath(QStringLiteral("job.pdf")));
        if (!job.printTo(printer))
            state.SkipWithError("the job printed nothing");
        mirelto::widgets::MessageBox::clear();
    }
}
BENCHMARK(TableJobPdfTenThousandCards)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
