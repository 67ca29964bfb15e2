#pragma once

#include <QColor>
#include <QPainter>
#include <QSize>

namespace mirelto::widgets {

// The vertical blue background of every window: bands of RGB(v, v, 255) with
// v = 60 + (132 * y) div H for y = 0..H, each band covering rows y-1..y+1.
QColor gradientColourAt(int y, int height);
void paintGradient(QPainter &painter, const QSize &size);
// A pixmap of the gradient, for a window's persistent background.
QPixmap gradientPixmap(const QSize &size);

} // namespace mirelto::widgets
