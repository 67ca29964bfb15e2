#pragma once

#include <QFont>
#include <QString>

namespace mirelto::widgets {

// Maps the families the windows are drawn in, "宋体" and "黑体", onto an
// installed CJK font. Call once after the application object exists.
void installFontSubstitutes();

// A font of the given family in points, bold or not, sized for 96 dpi.
QFont font(const QString &family, double points, bool bold = false);
inline QFont songti(double points, bool bold = false) {
    return font(QStringLiteral("宋体"), points, bold);
}
inline QFont heiti(double points, bool bold = false) {
    return font(QStringLiteral("黑体"), points, bold);
}

} // namespace mirelto::widgets
