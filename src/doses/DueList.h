#pragma once

#include "SheetExport.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include <memory>
#include <vector>

namespace mirelto::store {
class Database;
class WorkPacer;
} // namespace mirelto::store

// Which children are due for which dose, read straight from the card table.
namespace mirelto::doses {

// How far back overdue doses are looked for: every one, or those of the
// last so many days before the range.
constexpr int AllOverdue = -1;

struct DueRequest {
    QDate from;
    QDate to;
    QString vaccine;      // one vaccine's name, or empty for all
    bool overdue = false; // also the unmarked doses due before `from`
    int overdueDays = AllOverdue; // with overdue: how many days before `from`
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

// One dose of a list as a long list keeps it: the card by its row id and
// number, the rest read from the card when the row is shown.
struct DueEntry {
    qint64 rowid : 40;  // SQLite's ids count up from 1
    qint64 column : 24; // which of the list's vaccines
    qint32 number;      // 编号
    qint32 dueDay;      // the due date as a Julian day
};
static_assert(sizeof(DueEntry) == 16, "a list of millions keeps 16 bytes a dose");

struct DueEntries {
    bool ok = false;
    QString error;                 // when !ok, in the operator's words
    QDate from;                    // the range's first day, from which overdue days count
    QStringList vaccines;          // the names behind DueEntry::column
    std::vector<DueEntry> entries; // by due date, then 编号, then the vaccines' table order
    qint64 overdue = 0;            // entries due before `from`
};

// The unmarked doses due in the request's range (and before it, when overdue
// doses are asked for, as far back as overdueDays says). A dose counts as
// given once its mark is not empty; a card without a date for a vaccine has
// no dose of it. One pass over the cards; the pacer gets its ticks and may
// stop it (then !ok).
DueEntries findDueEntries(store::Database &cards, const DueRequest &request,
                          store::WorkPacer *pacer = nullptr);
// The shown fields of an entry's card (the names, the address) filled in.
DueDose dueDoseOf(const DueEntries &list, const DueEntry &entry, const QString &child,
                  const QString &father, const QString &address);
// Reads the name and address fields of cards by row id, for a list's rows.
class DueCardReader {
public:
    explicit DueCardReader(store::Database &cards);
    ~DueCardReader();
    // 姓名, 父名, 住址 of the card; empty texts when it is gone. Nothing when
    // the card file could not be read (error() says why): a list is never
    // shown, printed or exported with names that were not read.
    std::optional<QStringList> read(qint64 rowid);
    QString error() const { return m_error; }

private:
    struct Statement;
    std::unique_ptr<Statement> m_statement;
    QString m_error;
};

// The whole list with every field, for short lists and tests.
DueResult findDueDoses(store::Database &cards, const DueRequest &request);

// The texts of the list as shown, printed and exported.
QStringList dueListHeader();
// The header with what the cells are in a spreadsheet: 编号 and the names as
// text, the due date as a date, the days overdue as a number.
QList<sheet::Column> dueListColumns();
QStringList dueListRow(const DueDose &dose);
// The default print title, naming the range: "2005年3月1日至2005年3月8日应种名单".
QString dueListTitle(const DueRequest &request);

} // namespace mirelto::doses
