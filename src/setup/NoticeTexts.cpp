/*
 * Converts the notice texts between the editor's "\n" line breaks and the stored carriage return
 * and line feed form, and cuts a shown text to the longest beginning whose stored form stays
 * within Limit characters.
 */
#include "NoticeTexts.h"

#include <QList>

namespace mirelto::setup {

QString NoticeTexts::toStored(const QString &shown) {
    QString stored = shown;
    // Breaks already stored as "\r\n" are brought down to "\n" first, so the next replace cannot
    // make them "\r\r\n".
    stored.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    stored.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return stored;
}

QString NoticeTexts::toShown(const QString &stored) {
    QString shown = stored;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return shown;
}

QString NoticeTexts::fitted(const QString &shown) {
    // Characters as the store counts them (a pair of surrogates is one).
    const QList<uint> characters = toShown(shown).toUcs4();
    int stored = 0;
    qsizetype keep = 0;
    for (; keep < characters.size(); ++keep) {
        // A line break costs two stored characters. For example, 253 letters and one break fill
        // the 255 exactly, and any character typed after them is cut.
        const int width = characters.at(keep) == '\n' ? 2 : 1;
        if (stored + width > Limit)
            break;
        stored += width;
    }
    // The kept characters come back in shown form, with "\n" breaks.
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(characters.constData()), keep);
}

} // namespace mirelto::setup
