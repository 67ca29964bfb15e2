#include "NoticePrintLayout.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace mirelto::schedule {

QStringList NoticePrintLayout::lines(const QString &notice) {
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList result = notice.split(lineBreak);
    if (result.size() > 1 && result.last().isEmpty())
        result.removeLast();
    return result;
}

QStringList NoticePrintLayout::wrap(const QString &line, double width, const TextWidth &widthOf) {
    if (line.isEmpty() || widthOf(line) <= width)
        return {line};
    // Break only between whole characters: a surrogate pair stays together.
    QList<qsizetype> ends;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line.at(i).isHighSurrogate() && i + 1 < line.size() && line.at(i + 1).isLowSurrogate())
            ++i;
        ends << i + 1;
    }
    QStringList pieces;
    qsizetype start = 0;
    qsizetype first = 0; // index into ends of the first character of the piece
    while (start < line.size()) {
        // The longest run of characters from start that fits; at least one.
        qsizetype low = first;
        qsizetype high = ends.size() - 1;
        qsizetype best = first;
        while (low <= high) {
            const qsizetype mid = (low + high) / 2;
            if (widthOf(line.mid(start, ends.at(mid) - start)) <= width) {
                best = mid;
                low = mid + 1;
            } else {
                high = mid - 1;
            }
        }
        pieces << line.mid(start, ends.at(best) - start);
        start = ends.at(best);
        first = best + 1;
    }
    return pieces;
}

QList<NoticePage> NoticePrintLayout::layout(const QString &notice, const PageMetrics &metrics,
                                            const TextWidth &widthOf) {
    const double lineHeight = metrics.lineHeight > 0 ? metrics.lineHeight : 1;
    const int perPage = std::max(1, static_cast<int>(std::floor(metrics.height / lineHeight)));
    QList<NoticePage> pages;
    pages << NoticePage{};
    for (const QString &line : lines(notice)) {
        for (const QString &piece : wrap(line, metrics.width, widthOf)) {
            if (pages.last().lines.size() >= perPage)
                pages << NoticePage{};
            NoticePage &page = pages.last();
            page.lines << PrintedLine{page.lines.size() * lineHeight, piece};
        }
    }
    return pages;
}

} // namespace mirelto::schedule
