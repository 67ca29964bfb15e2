#pragma once

#include "doses/SheetExport.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

namespace mirelto::forecast {
struct ScheduleData;
}
namespace mirelto::programme {
struct ProgrammeLinks;
}
namespace mirelto::store {
class Database;
class WorkPacer;
} // namespace mirelto::store

// The coverage of a birth cohort under the national programme: for every
// programme dose, which children of the cohort have it valid by the report
// date and which had it before the programme's "complete before" age. Valid
// is what the schedule engine says of the child's doses (a dose given too
// early or too soon after the one before does not count).
namespace mirelto::reports {

// One programme dose: a vaccine of the programme and its dose number.
struct CohortDose {
    int group = -1;
    QString groupName; // the schedule's name of the vaccine: HepB …
    QString vaccine;   // 乙肝疫苗 …
    int dose = 1;
    QString label() const; // 乙肝疫苗第1剂
};

// Every dose of the programme's standard series, vaccine by vaccine.
QList<CohortDose> programmeDoses(const forecast::ScheduleData &data);

struct Cohort {
    bool ok = false;
    QString error;
    QDate from; // births from `from` to `to`, both included
    QDate to;
    QDate asOf; // the report date
    QList<CohortDose> doses;
    std::vector<bool> limited; // per dose: it has a "complete before" age
    std::vector<QDate> births; // per child
    // Per child and dose: the date of the valid dose, invalid when none.
    std::vector<std::vector<QDate>> given;
    // Per child and dose: 1 given in time, 0 not (or not given), -1 the dose
    // has no "complete before" age.
    std::vector<std::vector<qint8>> inTime;
    int children() const { return static_cast<int>(births.size()); }
};

// The cards born in the range, their marked doses and dose records, each
// child's standing on asOf. The pacer turns between children and may stop
// the work (then !ok).
Cohort readCohort(store::Database &cards, const forecast::ScheduleData &data,
                  const programme::ProgrammeLinks &links, QDate from, QDate to, QDate asOf,
                  store::WorkPacer *pacer = nullptr);

// The cohort just before one: as many months, ending the day before it
// starts, looked at the same age (the report date as many months earlier).
struct CohortRange {
    QDate from;
    QDate to;
    QDate asOf;
};
CohortRange previousCohort(QDate from, QDate to, QDate asOf);

struct CoverageLine {
    CohortDose dose;
    int children = 0;
    int valid = 0;
    int inTime = 0;
    bool hasLimit = false;   // the dose has a "complete before" age
    double coverage() const; // percent, 0 for an empty cohort
    double timeliness() const;
};
QList<CoverageLine> coverageOf(const Cohort &cohort);

// 疫苗, 剂次, 儿童数, 有效剂次, 接种率(%), 及时接种率(%) and the previous
// cohort's 儿童数, 接种率(%), 及时接种率(%).
QList<doses::sheet::Column> coverageColumns();
QList<QStringList> coverageRows(const QList<CoverageLine> &current,
                                const QList<CoverageLine> &previous);

// The share of the cohort's children with each dose by each month of age,
// of those who have reached that age on the report date.
struct AgeCurve {
    CohortDose dose;
    std::vector<double> percent; // by month of age from 0; negative: no child that old
};
// The pacer, when given, turns as the curves are made.
QList<AgeCurve> coverageByAge(const Cohort &cohort, int months = 72,
                              store::WorkPacer *pacer = nullptr);
// The ages the table shows, in months.
QList<int> tableAges();
QList<doses::sheet::Column> ageColumns();
QList<QStringList> ageRows(const QList<AgeCurve> &curves);

// First to last dose of a series: of the children with the first, how many
// lack the last.
struct DropoutLine {
    QString vaccine;
    int first = 1;
    int last = 1;
    int withFirst = 0;
    int withLast = 0;
    double rate() const; // percent of withFirst who lack the last
};
QList<DropoutLine> dropoutOf(const Cohort &cohort);
QList<doses::sheet::Column> dropoutColumns();
QList<QStringList> dropoutRows(const QList<DropoutLine> &lines);

// "2025年1月至2025年12月出生"
QString cohortText(QDate from, QDate to);
// A percentage as the tables show it: one decimal.
QString percentText(double percent);

} // namespace mirelto::reports
