#include "QueryStrip.h"

namespace mirelto::cards {

QString queryResultText(int count) {
    if (count <= 0)
        return QStringLiteral("查询结果共有0个符合条件的记录。");
    return QStringLiteral("查询结果共有 %1个符合条件的数据。").arg(count);
}

QString wholeTableText() {
    return QStringLiteral("全部数据库显示。");
}

bool findEnabled(const QString &joiner, const QString &firstValue, const QString &secondValue) {
    if (joiner.isEmpty())
        return !firstValue.isEmpty();
    return !firstValue.isEmpty() && !secondValue.isEmpty();
}

QList<bool> hiddenAfterQuery(const QList<bool> &ticks, const QList<bool> &hidden) {
    QList<bool> result = hidden;
    for (qsizetype i = 0; i < ticks.size() && i < result.size(); ++i)
        result[i] = !ticks.at(i);
    return result;
}

QList<bool> hiddenAfterWholeTable(const QList<bool> &ticks, const QList<bool> &hidden) {
    QList<bool> result = hidden;
    for (qsizetype i = 0; i < ticks.size() && i < result.size(); ++i) {
        if (!ticks.at(i))
            result[i] = true;
    }
    return result;
}

} // namespace mirelto::cards
