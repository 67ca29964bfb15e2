#include "Gradient.h"

#include "LookSwitch.h"

#include <QPixmap>

namespace mirelto::widgets {

QColor gradientColourAt(int y, int height) {
    if (height <= 0)
        return QColor(60, 60, 255);
    const int v = 60 + (132 * y) / height;
    return QColor(v, v, 255);
}

void paintGradient(QPainter &painter, const QSize &size) {
    // The high-contrast look has a flat background under its text.
    if (LookSwitch::current() == Look::HighContrast) {
        painter.fillRect(QRect(QPoint(0, 0), size), LookColours::flatBackground());
        return;
    }
    const int height = size.height();
    const int width = size.width();
    painter.save();
    painter.setPen(Qt::NoPen);
    for (int y = 0; y <= height; ++y) {
        // The rectangle with corners (-1, y-1) and (W, y+1).
        painter.fillRect(QRect(QPoint(-1, y - 1), QPoint(width, y + 1)),
                         gradientColourAt(y, height));
    }
    painter.restore();
}

QPixmap gradientPixmap(const QSize &size) {
    QPixmap pixmap(size);
    pixmap.fill(QColor(60, 60, 255));
    QPainter painter(&pixmap);
    paintGradient(painter, size);
    return pixmap;
}

} // namespace mirelto::widgets
