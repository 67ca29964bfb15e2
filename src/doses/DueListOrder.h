#pragma once

#include "DueList.h"

#include <Qt>

#include <vector>

namespace mirelto::store {
class Database;
class WorkPacer;
} // namespace mirelto::store

// The orders a due list can be shown in: its own (by due date, then 编号,
// then the vaccines' table order), any of its columns either way, and the
// most recently overdue doses first.
namespace mirelto::doses {

struct DueOrder {
    // A column of dueListHeader(), or one of the two orders below.
    int column = ListOrder;
    Qt::SortOrder direction = Qt::AscendingOrder;

    // The list's own order.
    static constexpr int ListOrder = -1;
    // 最近逾期在前: the overdue doses first, the one whose due date is nearest
    // the range first, then the doses due in the range by their date.
    static constexpr int RecentOverdueFirst = -2;

    bool operator==(const DueOrder &) const = default;
};

// The list's rows in the order asked for, as places in list.entries (which
// are in the list's own order); doses equal in it keep the list's own order
// among them. The name and address columns read those fields of the list's
// cards once and compare them as Chinese sorts them (by pinyin). The pacer
// gets its ticks and may stop it. False with a Chinese *error when the cards
// cannot be read or the work was stopped.
bool dueListRows(store::Database &cards, const DueEntries &list, DueOrder order,
                 store::WorkPacer *pacer, std::vector<quint32> *rows, QString *error);

} // namespace mirelto::doses
