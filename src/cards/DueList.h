#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace mirelto::store {
class Database;
}

// Which children are due for which dose, read straight from the card table.
namespace mirelto::cards {

struct DueRequest {
    QDate from;
    QDate to;
    QString vaccine;      // one vaccine's name, or empty for all
    bool overdue = false; // also the unmarked doses due before `from`
};

struct DueDose {
    int number = 0; // 编号
    QString child;  // 姓名
    QString father; // 父名
    QString address;
    QString vaccine;
    QDate due;
    int daysOverdue = 0; // days from the due date to the range's first day; 0 inside the range
};

struct DueResult {
    bool ok = false;
    QString error;        // when !ok, in the operator's words
    QList<DueDose> doses; // by due date, then 编号, then the vaccines' table order
};

// The unmarked doses due in the request's range (and before it, when overdue
// doses are asked for). A dose counts as given once its mark is not empty; a
// card without a date for a vaccine has no dose of it.
DueResult findDueDoses(store::Database &cards, const DueRequest &request);

// The texts of the list as shown, printed and exported.
QStringList dueListHeader();
QStringList dueListRow(const DueDose &dose);
// The default print title, naming the range: "2005年3月1日至2005年3月8日应种名单".
QString dueListTitle(const DueRequest &request);

} // namespace mirelto::cards
