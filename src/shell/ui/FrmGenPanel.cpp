#include "FrmGenPanel.h"

#include <QPainter>

namespace mirelto::shell {

FrmGenPanel::FrmGenPanel(const QColor &background, QWidget *parent)
    : QWidget(parent), m_background(background) {
    setMouseTracking(true);
}

void FrmGenPanel::setImage(const QPixmap &image) {
    m_image = image;
    update();
}

void FrmGenPanel::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    if (!m_image.isNull())
        painter.drawPixmap(0, 0, m_image);
    else if (m_background.isValid())
        painter.fillRect(rect(), m_background);
}

} // namespace mirelto::shell
