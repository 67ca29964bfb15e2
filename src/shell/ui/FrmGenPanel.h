#pragma once

#include <QColor>
#include <QPixmap>
#include <QWidget>

namespace mirelto::shell {

// A panel of the main window without controls of its own yet: it shows its
// persistent image (the gradient) and nothing else.
class FrmGenPanel : public QWidget {
    Q_OBJECT
public:
    // background: the panel's own colour, seen only until an image is set.
    explicit FrmGenPanel(const QColor &background, QWidget *parent = nullptr);
    void setImage(const QPixmap &image);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_background;
    QPixmap m_image;
};

} // namespace mirelto::shell
