#include "LookColours.h"

#include "Gradient.h"

#include <QHash>
#include <QtMath>

namespace mirelto::widgets {

namespace {

// The normal look's colours and what the high-contrast look draws instead.
const QHash<QRgb, QRgb> &textColours() {
    static const QHash<QRgb, QRgb> map = {
        {qRgb(0, 0, 0), qRgb(0, 0, 0)},
        {qRgb(127, 127, 255), qRgb(0, 0, 0)},   // menu entry at rest
        {qRgb(128, 128, 255), qRgb(0, 0, 0)},   // menu entry as created
        {qRgb(0, 0, 255), qRgb(0, 0, 160)},     // blue text, hovered links
        {qRgb(96, 103, 255), qRgb(0, 0, 160)},  // links at rest
        {qRgb(0, 0, 112), qRgb(0, 0, 160)},     // the 清除 link at rest
        {qRgb(0, 0, 64), qRgb(0, 0, 160)},      // and under the pointer
        {qRgb(255, 191, 127), qRgb(128, 0, 0)}, // the open panel's menu entry
        {qRgb(255, 192, 128), qRgb(128, 0, 0)},
        {qRgb(255, 128, 0), qRgb(112, 56, 0)}, // orange headings and title
        {qRgb(64, 64, 64), qRgb(0, 0, 0)},     // the title's shadow
    };
    return map;
}

const QHash<QRgb, QRgb> &backColours() {
    static const QHash<QRgb, QRgb> map = {
        {qRgb(191, 191, 255), qRgb(235, 235, 255)}, // menu entry at rest
        {qRgb(192, 192, 255), qRgb(225, 225, 255)}, // buttons, converter links
        {qRgb(127, 127, 255), qRgb(200, 200, 255)}, // menu entry under the pointer
        {qRgb(192, 247, 175), qRgb(240, 255, 235)}, // entry boxes, converter
        {qRgb(200, 248, 177), qRgb(240, 255, 235)}, // the setup program's boxes
        {qRgb(96, 103, 255), qRgb(0, 0, 128)},      // frame lines, converter heading
    };
    return map;
}

double channel(int value) {
    const double c = value / 255.0;
    return c <= 0.03928 ? c / 12.92 : qPow((c + 0.055) / 1.055, 2.4);
}

// The gradient under text at row y of a window or panel of the given height.
QColor gradientUnder(int y, int height) {
    return gradientColourAt(y, height);
}

} // namespace

double LookColours::luminance(const QColor &colour) {
    return 0.2126 * channel(colour.red()) + 0.7152 * channel(colour.green()) +
           0.0722 * channel(colour.blue());
}

double LookColours::contrast(const QColor &a, const QColor &b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

QColor LookColours::highContrastText(const QColor &normal) {
    return QColor::fromRgb(textColours().value(normal.rgb() | 0xff000000u, qRgb(0, 0, 0)));
}

QColor LookColours::highContrastBack(const QColor &normal) {
    const QRgb key = normal.rgb() | 0xff000000u;
    return QColor::fromRgb(backColours().value(key, key));
}

QColor LookColours::readableOn(const QColor &text, const QColor &back) {
    if (contrast(text, back) >= 4.5)
        return text;
    return contrast(Qt::black, back) >= contrast(Qt::white, back) ? QColor(Qt::black)
                                                                  : QColor(Qt::white);
}

QColor LookColours::flatBackground() {
    return QColor(235, 235, 255);
}

QColor LookColours::selectionBack() {
    return QColor(0, 0, 128);
}

QColor LookColours::selectionText() {
    return QColor(255, 255, 255);
}

QList<ColourPair> LookColours::pairs(Look look) {
    // Where each pair stands in the normal look: text, background, large text.
    const QColor black(0, 0, 0);
    const QColor blue(0, 0, 255);
    const QColor link(96, 103, 255);
    const QColor entry(192, 247, 175);
    const QColor button(192, 192, 255);
    const QList<ColourPair> normal = {
        {QStringLiteral("窗口底色上的文字（顶端最深处）"), black, gradientUnder(0, 488), false,
         true},
        {QStringLiteral("菜单项（平时）"), QColor(127, 127, 255), QColor(191, 191, 255), true},
        {QStringLiteral("菜单项（指针或焦点在上）"), blue, QColor(127, 127, 255), true},
        {QStringLiteral("菜单项（当前面板）"), QColor(255, 191, 127), gradientUnder(40, 488), true,
         true},
        {QStringLiteral("“清除”链接"), QColor(0, 0, 112), gradientUnder(237, 489), false, true},
        {QStringLiteral("“清除”链接（指针或焦点在上）"), QColor(0, 0, 64), gradientUnder(237, 489),
         false, true},
        {QStringLiteral("“日期查询表”和时钟"), blue, gradientUnder(233, 489), false, true},
        {QStringLiteral("换算表的文字"), blue, entry},
        {QStringLiteral("换算表的标题"), blue, link},
        {QStringLiteral("换算表的链接"), link, button},
        {QStringLiteral("换算表的链接（指针或焦点在上）"), blue, button},
        {QStringLiteral("输入框和列表"), black, entry},
        {QStringLiteral("初始设定的输入框"), black, QColor(200, 248, 177)},
        {QStringLiteral("按钮"), black, button},
        {QStringLiteral("设置项的橙色标题"), QColor(255, 128, 0), gradientUnder(30, 489), false,
         true},
        {QStringLiteral("登录窗口的标题"), QColor(255, 128, 0), gradientUnder(40, 201), true, true},
        {QStringLiteral("登录窗口的提醒文字"), blue, gradientUnder(110, 201), false, true},
        {QStringLiteral("初始设定的疫苗名称（LabName）"), blue, gradientUnder(73, 458), true, true},
    };
    if (look == Look::Normal)
        return normal;
    QList<ColourPair> high;
    for (const ColourPair &pair : normal) {
        // On the gradient the high-contrast look has its flat background.
        const QColor back = pair.onGradient ? flatBackground() : highContrastBack(pair.back);
        high << ColourPair{pair.name, readableOn(highContrastText(pair.text), back), back,
                           pair.large, pair.onGradient};
    }
    return high;
}

} // namespace mirelto::widgets
