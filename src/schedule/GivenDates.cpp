#include "GivenDates.h"

#include <QHash>

namespace mirelto::schedule {

namespace {

// A name with the count of its earlier rows of the same name: "乙肝" twice
// gives ("乙肝", 0) and ("乙肝", 1).
using Occurrence = std::pair<QString, int>;

QList<Occurrence> occurrences(const QStringList &names) {
    QHash<QString, int> seen;
    QList<Occurrence> keys;
    keys.reserve(names.size());
    for (const QString &name : names)
        keys.append({name, seen[name]++});
    return keys;
}

} // namespace

RefittedGivenDates refitGivenDates(const QStringList &oldNames, const QStringList &oldDates,
                                   const QStringList &newNames) {
    const QList<Occurrence> oldKeys = occurrences(oldNames);
    const QList<Occurrence> newKeys = occurrences(newNames);

    RefittedGivenDates result;
    result.dates = QStringList(newNames.size(), QString());
    for (int i = 0; i < oldKeys.size(); ++i) {
        const QString date = oldDates.value(i);
        if (date.isEmpty())
            continue;
        const qsizetype at = newKeys.indexOf(oldKeys.at(i));
        if (at >= 0)
            result.dates[at] = date;
        else
            result.dropped.append({oldNames.at(i), date});
    }
    return result;
}

QString droppedGivenDatesMessage(const QList<DroppedGivenDate> &dropped) {
    QStringList lines;
    lines << QStringLiteral("疫苗名称表已经在设置程序中改过，疫苗名称列表已按新表重新填写。")
          << QStringLiteral("以下疫苗已不在疫苗名称表中，它们的已接种日期已经去掉：");
    for (const DroppedGivenDate &entry : dropped)
        lines << entry.name + QStringLiteral("：") + entry.date;
    return lines.join(QStringLiteral("\r\n"));
}

} // namespace mirelto::schedule
