#pragma once

#include <QList>
#include <QString>

// The rules of the query strip above the card grid, free of widgets.
namespace mirelto::cards {

// The result label after a query: "查询结果共有0个符合条件的记录。" for none,
// otherwise the count after one blank and the word 数据.
QString queryResultText(int count);
// The result label after "全部数据".
QString wholeTableText();

// "查询" needs the first value, and the second one too once a joiner is chosen.
bool findEnabled(const QString &joiner, const QString &firstValue, const QString &secondValue);
// The second condition takes part only with a joiner.
inline bool secondConditionEnabled(const QString &joiner) {
    return !joiner.isEmpty();
}

// Which grid columns are hidden after each command, given the ticks of the
// column choice (entry i belongs to column i) and the grid's current state.
// A query and the grid preparation show exactly the ticked columns; "全部数据"
// only hides the unticked ones. Columns beyond the ticks keep their state.
QList<bool> hiddenAfterQuery(const QList<bool> &ticks, const QList<bool> &hidden);
QList<bool> hiddenAfterWholeTable(const QList<bool> &ticks, const QList<bool> &hidden);

} // namespace mirelto::cards
