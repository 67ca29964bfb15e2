#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The due-date rule and the schedule, computed from plain inputs: nothing here
// reads a widget or a table binding.
namespace mirelto::schedule {

// One row of the vaccine table 疫苗名称表, in table order.
struct VaccineRow {
    QString name;      // 疫苗名称
    QString reference; // 参照时间: "出生时" or another row's name
    QString interval;  // 间隔时间
    QString day;       // 特定时间
};

// Everything one preview computes from.
struct ScheduleInputs {
    QList<VaccineRow> rows;
    QList<std::optional<QDate>> given; // by row position; missing entries mean none
    QString dayChoice;                 // the text of Cobone ("" when blank)
    QDate bornDate;                    // BornDate
    QDate cardDate;                    // JkDate
};

struct ScheduleEntry {
    QString name; // VacName
    QDate date;   // VacDate
};

struct ScheduleResult {
    bool ok = false;
    QList<ScheduleEntry> entries; // schedule order: by date, equal dates in table order
    QStringList loop;             // when !ok: the vaccines of a reference loop, in order
    QString error;                // when !ok: the message for the operator
};

// The due date of one row for the child of the inputs. Nothing when the
// reference leads into a loop of references that no given date breaks, or
// when the birth or card date is not a valid date.
std::optional<QDate> xDate(const ScheduleInputs &inputs, const QString &reference,
                           const QString &interval, const QString &day);
// The rows of the first reference loop in the table (a row counting from
// itself, directly or through others), in the order the chain meets them;
// empty when there is none.
QStringList findReferenceLoop(const QList<VaccineRow> &rows);

// Every row's date (given dates in place of computed ones), sorted. Refused
// (ok false, loop and error set) when a row's date cannot be computed because
// its references run in a circle with no given date on it.
ScheduleResult DateOut(const ScheduleInputs &inputs);

// The pieces of the rule, for the windows that offer the words and for tests.
// The date plus the offset of an interval word; a word outside the table adds nothing.
QDate addInterval(QDate date, const QString &interval);
// The first date on or after the date that satisfies a specific-day word; a
// word that is not a specific-day word ("无", blank, anything else) moves nothing.
QDate moveToDay(QDate date, const QString &day);
// The 20 interval words and the 38 specific-day words, in the setup editor's order.
QStringList intervalWords();
QStringList specificDayWords();
// The operator's message for a reference loop, naming its vaccines.
QString referenceLoopMessage(const QStringList &loop);

} // namespace mirelto::schedule
