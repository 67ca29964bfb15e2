#include "Fonts.h"

#include <QApplication>
#include <QFontDatabase>
#include <QStringList>

namespace mirelto::widgets {

void installFontSubstitutes() {
    const QStringList candidates = {
        QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"),
        QStringLiteral("Noto Serif CJK SC"), QStringLiteral("AR PL UMing CN"),
        QStringLiteral("Droid Sans Fallback")};
    QStringList installed;
    const QStringList families = QFontDatabase::families();
    for (const QString &candidate : candidates) {
        if (families.contains(candidate))
            installed << candidate;
    }
    if (installed.isEmpty())
        return;
    for (const QString &family : {QStringLiteral("宋体"), QStringLiteral("黑体"),
                                  QStringLiteral("SimSun"), QStringLiteral("SimHei")})
        QFont::insertSubstitutions(family, installed);
    QFont base = songti(9);
    QApplication::setFont(base);
}

QFont font(const QString &family, double points, bool bold) {
    QFont f(family);
    // Windows are laid out in pixels at 96 dpi: keep text the same size on any screen.
    f.setPixelSize(qRound(points * 96.0 / 72.0));
    f.setBold(bold);
    return f;
}

} // namespace mirelto::widgets
