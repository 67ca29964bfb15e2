#pragma once

#include "LookColours.h"

#include <QObject>

class QWidget;

namespace mirelto::widgets {

// Draws every window of the program in the chosen look. The high-contrast look
// changes colours only: each control keeps its place and size. Colours a
// window sets later (a link under the pointer, a menu entry chosen) are drawn
// in the high-contrast look as they come.
class LookSwitch : public QObject {
    Q_OBJECT
public:
    static LookSwitch &instance();
    static Look current();

    // Puts the look on every window now and on every window made later.
    void apply(Look look);

signals:
    // Windows that keep a picture of the background paint it again.
    void lookChanged(mirelto::widgets::Look look);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    LookSwitch() = default;
    void adapt(QWidget *widget);
    void restore(QWidget *widget);

    Look m_look = Look::Normal;
    bool m_adapting = false;
};

} // namespace mirelto::widgets
