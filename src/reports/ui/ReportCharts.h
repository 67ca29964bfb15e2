#pragma once

#include <QRectF>
#include <QString>

class QChart;
class QPainter;

namespace mirelto::reports {

struct MonthlyDoses;

// The report's charts, made with Qt Charts from the figures the tables
// show, and written out or painted away from any window.
namespace charts {

// A line per vaccine dose given in the year, over its twelve months; a
// vaccine without a dose that year draws no line. The caller owns it.
QChart *monthlyChart(const MonthlyDoses &doses);

// The chart drawn into target on painter, laid out at the target's shape.
void drawChart(QChart &chart, QPainter &painter, const QRectF &target);

// The chart as an SVG drawing (a name ending in .svg) or a PNG picture
// (any other), 1200 × 700 pixels; false with a Chinese *error.
bool saveChart(QChart &chart, const QString &path, QString *error);

} // namespace charts

} // namespace mirelto::reports
