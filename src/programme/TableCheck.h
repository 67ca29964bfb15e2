#pragma once

#include "programme/ProgrammeLinks.h"
#include "schedule/DueDates.h"

#include <QDate>
#include <QList>
#include <QString>

#include <atomic>

namespace mirelto::forecast {
struct ScheduleData;
}

// The clinic's vaccine table held against the national programme: for every
// birthday of the years checked, each linked row is given on the date the
// clinic's table sets for it (the child carded at birth, no day word of the
// desk), and the engine judges the doses. A row the engine finds too young,
// too soon after the dose before it, or too close to another live vaccine is a
// problem of the table, reported with the programme's figure and its worst case.
namespace mirelto::programme {

struct TableProblem {
    QString row;    // the clinic's row
    QString reason; // 未到最小月龄 / 与上一剂间隔不足 / 活疫苗间隔不足28天
    QString figure; // the programme's figure: 最小月龄2月龄, 与上一剂最小间隔28天 …
    int birthdays = 0; // how many of the birthdays checked give the problem

    // The worst case: the birthday whose date falls the most days short.
    QDate birth;
    QDate date;     // the row's date in the clinic's table
    QString from;   // the row an interval counts from; empty for an age
    QDate fromDate; // its date in the table
    QDate required; // the first day the programme's figure allows
    int daysShort() const { return int(date.daysTo(required)); }

    // The line the setup window shows for the row.
    QString text() const;
};

struct TableCheck {
    bool ok = false;
    QString error;
    QList<int> years;             // the years whose every birthday was checked
    int birthdays = 0;            // how many birthdays that is
    QList<TableProblem> problems; // in the table's order

    // The problem of a row, or null when it has none.
    const TableProblem *problemOf(const QString &row) const;
};

// A leap year and a common year from today's year on: the children the table
// will serve, under the programme's rules as they now stand.
QList<int> yearsToCheck(QDate today);

// A check takes seconds on a full table; a window runs it off its thread and
// may stop it through `stop` (the check then ends, not ok, with nothing found).
TableCheck checkTable(const QList<schedule::VaccineRow> &rows, const ProgrammeLinks &links,
                      const QList<int> &years, const std::atomic<bool> *stop = nullptr);
TableCheck checkTable(const forecast::ScheduleData &data, const QList<schedule::VaccineRow> &rows,
                      const ProgrammeLinks &links, const QList<int> &years,
                      const std::atomic<bool> *stop = nullptr);

} // namespace mirelto::programme
