#include "LoginPicture.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace mirelto::shell {

namespace {

void drawHalo(QPainter &p) {
    QRadialGradient halo(QPointF(92, 124), 78);
    halo.setColorAt(0.0, QColor(255, 255, 255, 150));
    halo.setColorAt(0.7, QColor(255, 255, 255, 60));
    halo.setColorAt(1.0, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(halo);
    p.drawEllipse(QPointF(92, 124), 78, 78);
}

void drawCalendar(QPainter &p) {
    const QRectF page(26, 70, 96, 92);
    // Shadow, page, red header.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 30, 120, 70));
    p.drawRoundedRect(page.translated(3, 4), 7, 7);
    p.setBrush(QColor(255, 255, 255));
    p.setPen(QPen(QColor(90, 90, 200), 1.2));
    p.drawRoundedRect(page, 7, 7);

    QPainterPath header;
    header.addRoundedRect(QRectF(page.left(), page.top(), page.width(), 24), 7, 7);
    header.addRect(QRectF(page.left(), page.top() + 12, page.width(), 12));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(232, 72, 60));
    p.drawPath(header.simplified());

    // Binder rings.
    for (const qreal x : {page.left() + 24, page.right() - 24}) {
        p.setBrush(QColor(120, 30, 25));
        p.drawEllipse(QPointF(x, page.top() + 8), 3.2, 3.2);
        p.setPen(QPen(QColor(110, 110, 130), 2.4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(x, page.top() - 6), QPointF(x, page.top() + 8));
        p.setPen(Qt::NoPen);
    }

    // Day squares, one of them marked.
    const int cols = 5;
    const int rows = 4;
    const qreal cell = 14;
    const qreal gap = 3.5;
    const qreal left = page.left() + (page.width() - cols * cell - (cols - 1) * gap) / 2;
    const qreal top = page.top() + 30;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            const QRectF square(left + c * (cell + gap), top + r * (cell + gap), cell, cell);
            const bool weekend = c == cols - 1;
            p.setBrush(weekend ? QColor(255, 214, 190) : QColor(206, 214, 255));
            p.drawRoundedRect(square, 2.5, 2.5);
        }
    }
    const QRectF marked(left + 2 * (cell + gap), top + 1 * (cell + gap), cell, cell);
    p.setBrush(QColor(255, 128, 0));
    p.drawRoundedRect(marked, 2.5, 2.5);
    p.setPen(QPen(QColor(232, 72, 60), 2.2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(marked.center(), cell * 0.85, cell * 0.85);
}

void drawSyringe(QPainter &p) {
    p.save();
    p.translate(118, 146);
    p.rotate(-40);
    // Along the x axis from the plunger (negative) to the needle (positive).
    const QColor outline(60, 70, 160);

    // Plunger rod and its thumb rest.
    p.setPen(QPen(outline, 1.2));
    p.setBrush(QColor(200, 204, 220));
    p.drawRect(QRectF(-58, -2.5, 20, 5));
    p.drawRoundedRect(QRectF(-64, -10, 6, 20), 2, 2);

    // Barrel with its liquid and flange.
    p.setBrush(QColor(120, 120, 150));
    p.drawRoundedRect(QRectF(-40, -13, 4, 26), 1.5, 1.5);
    p.setBrush(QColor(255, 255, 255, 235));
    p.drawRoundedRect(QRectF(-36, -8, 52, 16), 3, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(90, 200, 240, 200));
    p.drawRect(QRectF(-14, -6.5, 29, 13));
    p.setBrush(QColor(70, 80, 110));
    p.drawRect(QRectF(-17, -6.5, 3, 13)); // the rubber stopper
    p.setPen(QPen(outline, 1));
    for (int i = 0; i < 6; ++i) {
        const qreal x = -30 + i * 8;
        p.drawLine(QPointF(x, -8), QPointF(x, i % 2 == 0 ? -3 : -5));
    }

    // Hub and needle.
    p.setBrush(QColor(200, 204, 220));
    p.drawRoundedRect(QRectF(16, -4, 8, 8), 1.5, 1.5);
    p.setPen(QPen(QColor(150, 155, 175), 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(24, 0), QPointF(46, 0));
    p.restore();

    // A drop at the needle's tip.
    QPainterPath drop;
    const QPointF tip(118 + 46 * 0.766 + 4, 146 - 46 * 0.643 - 2);
    drop.moveTo(tip + QPointF(0, -7));
    drop.cubicTo(tip + QPointF(4.5, -1), tip + QPointF(4.5, 4), tip + QPointF(0, 4));
    drop.cubicTo(tip + QPointF(-4.5, 4), tip + QPointF(-4.5, -1), tip + QPointF(0, -7));
    p.setPen(QPen(QColor(40, 120, 200), 1));
    p.setBrush(QColor(90, 200, 240));
    p.drawPath(drop);
}

void drawCross(QPainter &p) {
    // A small green cross, the clinic's sign, above the page.
    const QPointF centre(40, 52);
    p.setPen(QPen(QColor(255, 255, 255), 2));
    p.setBrush(QColor(40, 170, 90));
    QPainterPath cross;
    cross.addRoundedRect(QRectF(centre.x() - 4.5, centre.y() - 12, 9, 24), 2, 2);
    cross.addRoundedRect(QRectF(centre.x() - 12, centre.y() - 4.5, 24, 9), 2, 2);
    p.drawPath(cross.simplified());
}

} // namespace

QPixmap LoginPicture::draw() {
    QPixmap pixmap(Width, Height);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    drawHalo(p);
    drawCross(p);
    drawCalendar(p);
    drawSyringe(p);
    return pixmap;
}

} // namespace mirelto::shell
