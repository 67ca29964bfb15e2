#pragma once

#include <QList>
#include <QRectF>
#include <QString>

class QChart;
class QPainter;

namespace mirelto::reports {

struct MonthlyDoses;
struct CoverageLine;
struct AgeCurve;

// The report's charts, made with Qt Charts from the figures the tables
// show, and written out or painted away from any window.
namespace charts {

// A line per vaccine dose given in the year, over its twelve months; a
// vaccine without a dose that year draws no line. The caller owns it.
QChart *monthlyChart(const MonthlyDoses &doses);

// A bar per programme dose with the cohort's coverage, and a line at the
// clinic's target.
QChart *coverageChart(const QList<CoverageLine> &lines, int target, const QString &title);

// A line per programme dose: the share of the cohort with it by each month
// of age; a dose no child has draws no line.
QChart *ageChart(const QList<AgeCurve> &curves, const QString &title);

// The chart drawn into target on painter, laid out at the target's shape.
void drawChart(QChart &chart, QPainter &painter, const QRectF &target);

// The chart as an SVG drawing (a name ending in .svg) or a PNG picture
// (any other), 1200 × 700 pixels; false with a Chinese *error.
bool saveChart(QChart &chart, const QString &path, QString *error);

} // namespace charts

} // namespace mirelto::reports
