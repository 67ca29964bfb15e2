// The due list as the operator opens it, in a real window on an X server
// with a window manager (bench/on-desktop.sh starts both): from the moment
// the menu entry is chosen (FrmGen::openDueList's calls: the dialog made,
// which reads the default list, then shown) to the moment its grid has
// painted its first rows. Reads the million-card file that duelist_bench
// makes (MIRELTO_BENCH_DUE_CARDS).
#include "doses/DueListModel.h"
#include "doses/ui/DueListDialog.h"
#include "store/Database.h"
#include "widgets/Fonts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QTableView>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <ctime>

using namespace mirelto;

namespace {

const QDate Today(2010, 6, 1);

double cpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Notes when a widget has painted with rows in it: a zero timer posted at its
// paint event runs once that paint (and the flush to the screen) is done.
class FirstPaint : public QObject {
public:
    FirstPaint(QWidget *widget, const QAbstractItemModel *model) : m_model(model) {
        widget->installEventFilter(this);
    }
    bool done = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint && !m_posted && m_model->rowCount() > 0) {
            m_posted = true;
            QTimer::singleShot(0, this, [this] { done = true; });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    const QAbstractItemModel *m_model;
    bool m_posted = false;
};

void BM_DueListWindowOpens(benchmark::State &state) {
    const QString path = qEnvironmentVariable("MIRELTO_BENCH_DUE_CARDS");
    if (path.isEmpty() || !QFile::exists(path)) {
        state.SkipWithError("MIRELTO_BENCH_DUE_CARDS: run duelist_bench first to make the file");
        return;
    }
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        state.SkipWithError("needs an X server: run through bench/on-desktop.sh");
        return;
    }
    auto db = store::Database::open(path, nullptr);
    QMainWindow main;
    main.resize(1024, 700);
    main.show();
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    double made = 0;
    double painted = 0;
    double cpu = 0;
    qint64 rows = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const double cpuStart = cpuMs();
        auto *dialog = new doses::DueListDialog(*db, {}, cards::PageSettings{}, &main, Today);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        made = double(clock.nsecsElapsed()) / 1e6;
        FirstPaint paint(dialog->GrdDue()->viewport(), dialog->model());
        dialog->show();
        while (!paint.done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        painted = double(clock.nsecsElapsed()) / 1e6;
        cpu = cpuMs() - cpuStart;
        rows = dialog->model()->rowCount();
        state.PauseTiming();
        dialog->close();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["doses"] = double(rows);
    state.counters["made_ms"] = made;       // the dialog made, its list read
    state.counters["painted_ms"] = painted; // ...and shown with its first rows
    state.counters["process_cpu_ms"] = cpu; // all threads' CPU time
}

} // namespace

BENCHMARK(BM_DueListWindowOpens)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    widgets::installFontSubstitutes();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
