#include "Fonts.h"

#include <QApplication>
#include <QFontDatabase>
#include <QStringList>

namespace mirelto::widgets {

void installFontSubstitutes() {
    // 宋体 is a Song (Ming) face whose Latin letters and digits are half as
    // wide as a Chinese character: the grid's 850-twip columns and the printed
    // table assume that width. 黑体 is a Hei (sans) face. Each falls back to
    // the other kind before giving up.
    const QStringList song = {QStringLiteral("AR PL UMing CN"), QStringLiteral("Noto Serif CJK SC"),
                              QStringLiteral("WenQuanYi Micro Hei"),
                              QStringLiteral("Noto Sans CJK SC"),
                              QStringLiteral("Droid Sans Fallback")};
    const QStringList hei = {QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"),
                             QStringLiteral("AR PL UMing CN"), QStringLiteral("Noto Serif CJK SC"),
                             QStringLiteral("Droid Sans Fallback")};
    const QStringList families = QFontDatabase::families();
    auto installed = [&families](const QStringList &candidates) {
        QStringList found;
        for (const QString &candidate : candidates) {
            if (families.contains(candidate))
                found << candidate;
        }
        return found;
    };
    const QStringList songFaces = installed(song);
    const QStringList heiFaces = installed(hei);
    if (songFaces.isEmpty())
        return;
    for (const QString &family : {QStringLiteral("宋体"), QStringLiteral("SimSun")})
        QFont::insertSubstitutions(family, songFaces);
    for (const QString &family : {QStringLiteral("黑体"), QStringLiteral("SimHei")})
        QFont::insertSubstitutions(family, heiFaces);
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
