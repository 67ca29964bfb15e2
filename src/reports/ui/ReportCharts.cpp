/*
 * Builds the report's Qt Charts figures and draws them into a painter or saves them as files. Each
 * builder returns a new QChart with no animation, adds its axes first, then attaches every series
 * to them. Drawing goes through render, which lays the chart out at a chosen size and scales it
 * into the target rectangle. drawChart lays out at a fixed width of 750 with the target's
 * proportions, while saveChart lays out at the saved pixel size. After each render the chart gets
 * back the size and position it had.
 */
#include "ReportCharts.h"

#include "reports/Coverage.h"
#include "reports/MonthlyDoses.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QFileInfo>
#include <QFont>
#include <QGraphicsScene>
#include <QImage>
#include <QLineSeries>
#include <QPainter>
#include <QPen>
#include <QSaveFile>
#include <QSvgGenerator>
#include <QValueAxis>

namespace mirelto::reports::charts {

namespace {

// The pixel size of every saved file. It is also the layout size, so a saved chart is laid out at
// its final size without scaling.
constexpr QSize SavedSize(1200, 700);

// Draws the chart as a scene of its own: a chart shown in a window keeps
// its view's size, so it is laid out at the target's shape and back.
void render(QChart &chart, QPainter &painter, const QRectF &target, QSizeF layoutSize) {
    QGraphicsScene *scene = chart.scene();
    // Holds a scene only when the chart had none. It is destroyed on return.
    std::unique_ptr<QGraphicsScene> own;
    if (!scene) {
        own = std::make_unique<QGraphicsScene>();
        own->addItem(&chart);
        scene = own.get();
    }
    // Size and position are put back afterwards, so a chart shown in a view keeps its place in
    // that view.
    const QSizeF before = chart.size();
    const QPointF at = chart.pos();
    chart.setPos(0, 0);
    chart.resize(layoutSize);
    // The source rectangle is the laid-out chart from the scene origin, scaled onto target. For
    // example, a 750 × 450 layout drawn into 1500 × 900 doubles everything.
    scene->render(&painter, target, QRectF(QPointF(0, 0), layoutSize));
    chart.resize(before);
    chart.setPos(at);
    // Taken out before the scene is destroyed: a QGraphicsScene deletes the items it still holds.
    if (own)
        own->removeItem(&chart);
}

} // namespace

QChart *monthlyChart(const MonthlyDoses &doses) {
    auto *chart = new QChart;
    chart->setTitle(monthlyTitle(doses.year));
    chart->setAnimationOptions(QChart::NoAnimation);
    // A value axis formats its labels as Latin-1; the months are named on
    // a category axis, each at its value.
    auto *months = new QCategoryAxis;
    // Categories are placed at the values 1 to 12, matching the x values the series use below.
    months->setRange(1, 12);
    months->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    for (int m = 1; m <= 12; ++m)
        months->append(QStringLiteral("%1月").arg(m), m);
    auto *counts = new QValueAxis;
    counts->setLabelFormat(QStringLiteral("%d"));
    counts->setTitleText(QStringLiteral("剂次"));
    chart->addAxis(months, Qt::AlignBottom);
    chart->addAxis(counts, Qt::AlignLeft);
    qint64 highest = 0;
    for (const MonthlyLine &line : doses.lines) {
        if (line.total() == 0)
            continue;
        // Only lines with a nonzero total get a series. An empty year leaves just the axes.
        auto *series = new QLineSeries;
        series->setName(line.vaccine);
        for (int m = 0; m < 12; ++m) {
            // Entry m of the month list is plotted at x = m + 1, on its month's label.
            series->append(m + 1, static_cast<double>(line.months.at(static_cast<size_t>(m))));
            highest = std::max(highest, line.months.at(static_cast<size_t>(m)));
        }
        chart->addSeries(series);
        series->attachAxis(months);
        series->attachAxis(counts);
    }
    // The top is at least 4, so a year of small counts still gets a readable scale. For example, a
    // highest count of 2 gives 0–4, while 37 gives 0–37, which applyNiceNumbers then widens to a
    // round top.
    counts->setRange(0, static_cast<double>(std::max<qint64>(highest, 4)));
    counts->applyNiceNumbers();
    chart->legend()->setAlignment(Qt::AlignRight);
    return chart;
}

QChart *coverageChart(const QList<CoverageLine> &lines, int target, const QString &title) {
    auto *chart = new QChart;
    chart->setTitle(title);
    chart->setAnimationOptions(QChart::NoAnimation);
    auto *set = new QBarSet(QStringLiteral("接种率(%)"));
    QStringList doses;
    for (const CoverageLine &line : lines) {
        *set << line.coverage();
        // 乙肝3 for 乙肝疫苗第3剂: the axis has room for short names only.
        QString vaccine = line.dose.vaccine;
        if (vaccine.endsWith(QStringLiteral("疫苗")))
            vaccine.chop(2);
        // Each bar's category is this short name plus the dose number, in the order of lines.
        doses << vaccine + QString::number(line.dose.dose);
    }
    auto *bars = new QBarSeries;
    bars->append(set);
    chart->addSeries(bars);
    auto *names = new QBarCategoryAxis;
    names->append(doses);
    names->setLabelsAngle(-90);
    // Thirty doses side by side: a small face keeps every name whole.
    QFont small = names->labelsFont();
    small.setPointSizeF(7);
    names->setLabelsFont(small);
    auto *percent = new QValueAxis;
    percent->setRange(0, 100);
    percent->setLabelFormat(QStringLiteral("%d"));
    percent->setTitleText(QStringLiteral("%"));
    chart->addAxis(names, Qt::AlignBottom);
    chart->addAxis(percent, Qt::AlignLeft);
    bars->attachAxis(names);
    bars->attachAxis(percent);
    // The target across every bar, in the category axis's units.
    auto *goal = new QLineSeries;
    goal->setName(QStringLiteral("目标 %1%").arg(target));
    // Bar categories sit at 0 to n−1, so running from −0.5 to n−0.5 reaches the outer edges of the
    // first and last bars. For example, 30 lines give −0.5 to 29.5.
    goal->append(-0.5, target);
    goal->append(double(lines.size()) - 0.5, target);
    QPen pen(Qt::red);
    pen.setWidth(2);
    pen.setStyle(Qt::DashLine);
    goal->setPen(pen);
    chart->addSeries(goal);
    goal->attachAxis(names);
    goal->attachAxis(percent);
    chart->legend()->setAlignment(Qt::AlignTop);
    return chart;
}

QChart *ageChart(const QList<AgeCurve> &curves, const QString &title) {
    auto *chart = new QChart;
    chart->setTitle(title);
    chart->setAnimationOptions(QChart::NoAnimation);
    auto *ages = new QValueAxis;
    // Up to the oldest age a child of the cohort has reached.
    int months = 1;
    // A negative percentage ends a curve, so the axis reaches the last index before the first
    // negative entry. For example, 0, 10, 40, −1 gives 2.
    for (const AgeCurve &curve : curves)
        for (size_t m = 0; m < curve.percent.size() && curve.percent[m] >= 0; ++m)
            months = std::max(months, int(m));
    ages->setRange(0, months);
    ages->setLabelFormat(QStringLiteral("%d"));
    ages->setTitleText(QStringLiteral("月龄"));
    auto *percent = new QValueAxis;
    percent->setRange(0, 100);
    percent->setLabelFormat(QStringLiteral("%d"));
    percent->setTitleText(QStringLiteral("%"));
    chart->addAxis(ages, Qt::AlignBottom);
    chart->addAxis(percent, Qt::AlignLeft);
    for (const AgeCurve &curve : curves) {
        auto *series = new QLineSeries;
        series->setName(curve.dose.label());
        // Stays false for a curve that is zero at every plotted month. Such a series is never
        // added to the chart, so it is deleted here.
        bool any = false;
        for (size_t m = 0; m < curve.percent.size(); ++m) {
            if (curve.percent[m] < 0)
                break;
            series->append(double(m), curve.percent[m]);
            any = any || curve.percent[m] > 0;
        }
        if (!any) {
            delete series;
            continue;
        }
        chart->addSeries(series);
        series->attachAxis(ages);
        series->attachAxis(percent);
    }
    chart->legend()->setAlignment(Qt::AlignRight);
    return chart;
}

void drawChart(QChart &chart, QPainter &painter, const QRectF &target) {
    // Laid out at a window's scale (the fonts keep their size), then drawn
    // to fill the target.
    const double width = 750;
    // The height keeps the target's aspect ratio. For example, a 1500 × 900 target gives a 750 ×
    // 450 layout drawn at twice that size, so text scales with the target. The target needs a
    // positive width.
    render(chart, painter, target, QSizeF(width, width * target.height() / target.width()));
}

bool saveChart(QChart &chart, const QString &path, QString *error) {
    const bool svg =
        QFileInfo(path).suffix().compare(QStringLiteral("svg"), Qt::CaseInsensitive) == 0;
    // Written beside the file and moved into place, so a failed save leaves
    // an older file whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("无法写入文件“%1”：%2").arg(path, file.errorString());
        return false;
    }
    const QRectF target(QPointF(0, 0), QSizeF(SavedSize));
    if (svg) {
        QSvgGenerator generator;
        generator.setOutputDevice(&file);
        generator.setSize(SavedSize);
        generator.setViewBox(target);
        generator.setTitle(chart.title());
        // The painter ends when this block closes, which finishes the SVG output before the file
        // is committed.
        QPainter painter(&generator);
        render(chart, painter, target, target.size());
    } else {
        // Filled white first because the image's pixels start uninitialised and the chart may
        // leave areas unpainted.
        QImage image(SavedSize, QImage::Format_ARGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            render(chart, painter, target, target.size());
        }
        if (!image.save(&file, "PNG")) {
            *error = QStringLiteral("无法写入文件“%1”。").arg(path);
            return false;
        }
    }
    // Only commit replaces the file at path. Every earlier return leaves the QSaveFile
    // uncommitted, and it discards what it wrote.
    if (!file.commit()) {
        *error = QStringLiteral("无法写入文件“%1”：%2").arg(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace mirelto::reports::charts
