#include "FrmGenIcons.h"

#include <QPainter>
#include <QPainterPath>

namespace mirelto::shell {

namespace {

QPixmap blank() {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

} // namespace

QPixmap FrmGenIcons::syringe() {
    QPixmap pixmap = blank();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawn lying along the diagonal, needle to the lower left.
    p.translate(16, 16);
    p.rotate(-45);
    const QColor outline(30, 40, 140);
    p.setPen(QPen(outline, 1.2));
    // Plunger rod and thumb rest.
    p.setBrush(QColor(200, 200, 210));
    p.drawRect(QRectF(7, -1.5, 6, 3));
    p.drawRect(QRectF(13, -5, 2.5, 10));
    // Barrel with the vaccine in it and its finger grip.
    p.setBrush(Qt::white);
    p.drawRect(QRectF(-8, -4, 15, 8));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(90, 170, 255));
    p.drawRect(QRectF(-7.4, -3.4, 9, 6.8));
    p.setPen(QPen(outline, 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(7, -6.5), QPointF(7, 6.5));
    for (int x = -5; x <= 1; x += 3)
        p.drawLine(QPointF(x, -4), QPointF(x, -1.8));
    // Hub and needle.
    p.setBrush(QColor(200, 200, 210));
    p.drawRect(QRectF(-11, -2, 3, 4));
    p.setPen(QPen(QColor(90, 90, 100), 1.1));
    p.drawLine(QPointF(-11, 0), QPointF(-16, 0));
    return pixmap;
}

namespace {

// A closed outline filled with a diagonal gradient, framed, with a small
// highlight: the look shared by the drop and the heart.
QPixmap glossyIcon(const QPainterPath &outline, const QLinearGradient &fill, const QColor &frame,
                   const QRectF &highlight, int highlightAlpha) {
    QPixmap pixmap = blank();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(frame, 1.2));
    p.setBrush(fill);
    p.drawPath(outline);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, highlightAlpha));
    p.drawEllipse(highlight);
    return pixmap;
}

} // namespace

QPixmap FrmGenIcons::drop() {
    QPainterPath path;
    path.moveTo(16, 2);
    path.cubicTo(18, 9, 27, 15, 27, 21);
    path.cubicTo(27, 27.5, 22, 30.5, 16, 30.5);
    path.cubicTo(10, 30.5, 5, 27.5, 5, 21);
    path.cubicTo(5, 15, 14, 9, 16, 2);
    QLinearGradient fill(8, 8, 26, 30);
    fill.setColorAt(0, QColor(150, 215, 255));
    fill.setColorAt(1, QColor(20, 90, 220));
    return glossyIcon(path, fill, QColor(10, 50, 160), QRectF(10, 18, 4, 6), 190);
}

QPixmap FrmGenIcons::heart() {
    QPainterPath path;
    path.moveTo(16, 29);
    path.cubicTo(9, 23, 2, 18, 2, 11);
    path.cubicTo(2, 6, 6, 3, 10, 3);
    path.cubicTo(13, 3, 15, 5, 16, 8);
    path.cubicTo(17, 5, 19, 3, 22, 3);
    path.cubicTo(26, 3, 30, 6, 30, 11);
    path.cubicTo(30, 18, 23, 23, 16, 29);
    QLinearGradient fill(6, 4, 26, 28);
    fill.setColorAt(0, QColor(255, 140, 150));
    fill.setColorAt(1, QColor(210, 20, 40));
    return glossyIcon(path, fill, QColor(140, 0, 20), QRectF(7, 7, 5, 4), 170);
}

} // namespace mirelto::shell
