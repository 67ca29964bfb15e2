#pragma once

#include "forecast/Period.h"

#include <QHash>
#include <QString>

#include <vector>

// The schedule as the engine reads it: loaded once from JSON, kept as day
// numbers, parsed periods and interned vaccine codes (an index into cvxCodes).
namespace mirelto::forecast {

// Policies a schedule sets in its index.json under "policy".
//
// gracePeriodDays: a dose may be this many days early and still count. The data's
// absMinAge / absMinInt values carry the grace themselves and win whenever given;
// where a row gives a minimum but no absolute minimum, the absolute minimum is
// the minimum less gracePeriodDays. Forecast dates never use the grace.
// monthEnd: what adding months or years does to a day the month lacks.
struct Policy {
    int gracePeriodDays = 4;
    MonthEnd monthEnd = MonthEnd::FirstOfNextMonth;
};

using Code = int; // an interned vaccine code, an index into ScheduleData::cvxCodes

struct AgeRow {
    Day effective = kNoMinDay;
    Day cessation = kNoMaxDay;
    Period absMin, min, earliestRec, latestRec, max;
};

struct IntervalRow {
    enum class From : std::uint8_t { Previous, TargetDose, MostRecent, Observation };
    From from = From::Previous;
    int targetDose = 0;      // 1-based, for From::TargetDose
    std::vector<Code> codes; // for From::MostRecent
    int observation = 0;     // for From::Observation
    Period absMin, min, earliestRec, latestRec;
    bool override = false;
    Day effective = kNoMinDay;
    Day cessation = kNoMaxDay;
};

struct VaccineRule {
    Code code = -1;
    Period beginAge, endAge;
    bool forecast = false;
};

struct Condition {
    enum class Type : std::uint8_t { Age, Interval, CountByAge, CountByDate, CompletedSeries };
    enum class Logic : std::uint8_t { Greater, Equal, Less };
    Type type = Type::Age;
    Day startDate = kNoMinDay;
    Day endDate = kNoMaxDay;
    Period beginAge, endAge, interval;
    int doseCount = 0;
    bool validOnly = false;
    Logic logic = Logic::Greater;
    std::vector<Code> codes;
    std::vector<int> seriesGroups; // for CompletedSeries
};

struct ConditionSet {
    Day effective = kNoMinDay;
    Day cessation = kNoMaxDay;
    bool allConditions = true; // AND, else OR
    std::vector<Condition> conditions;
};

struct ConditionalSkip {
    bool forEvaluation = true;
    bool forForecast = true;
    bool allSets = false; // AND, else OR
    std::vector<ConditionSet> sets;
};

struct TargetDose {
    int number = 0;
    bool recurring = false;
    Day seasonStart = 0; // a seasonal dose is not forecast before this day; 0 = not seasonal
    Day seasonEnd = 0;
    std::vector<AgeRow> ages;
    std::vector<IntervalRow> intervals;
    std::vector<IntervalRow> allowableIntervals; // only absMin is used
    std::vector<VaccineRule> preferable, allowable;
    std::vector<Code> inadvertent;
    std::vector<ConditionalSkip> skips;
};

struct Indication {
    int observation = 0;
    Period beginAge, endAge;
};

struct Series {
    QString name;
    bool risk = false;
    bool evaluationOnly = false;      // never chosen for the forecast
    bool asksCompletedSeries = false; // a skip depends on another series being complete
    bool isDefault = false;
    bool productPath = false;
    int group = 0;
    char priority = 'A';
    int preference = 1;
    char requiredGender = 0; // 'M', 'F' or 0 for any
    Period minAgeToStart, maxAgeToStart;
    std::vector<Indication> indications;
    std::vector<TargetDose> doses;
};

struct AgeWindowedObservation {
    int observation = 0;
    Period beginAge, endAge;
    std::vector<Code> codes; // vaccines it rules out; empty = the whole group
};

struct Antigen {
    QString name;
    std::vector<Series> series;
    std::vector<int> immunityObservations;
    Day immunityBirthDate = 0; // born before it = immune; 0 = none
    std::vector<int> immunityExclusions;
    std::vector<AgeWindowedObservation> contraindications;
};

struct Association {
    int antigen = 0;
    Period beginAge, endAge;
};

struct LiveConflict {
    Code previous = -1;
    Period begin, minEnd, end;
};

struct VaccineGroup {
    QString name;
    bool administerFull = false;
    std::vector<int> antigens;
};

struct ScheduleData {
    QString version;
    Policy policy;
    std::vector<Antigen> antigens;
    std::vector<VaccineGroup> groups;
    std::vector<QString> cvxCodes;                        // by Code
    std::vector<std::vector<Association>> associations;   // by Code
    std::vector<std::vector<LiveConflict>> liveConflicts; // by the current dose's Code
    QHash<QString, Code> codeIndex;

    // Loads a folder of index.json, schedule.json and antigens/*.json (a path or a
    // ":/..." resource path). On failure returns false and a message naming the
    // file and the element.
    static bool load(const QString &dir, ScheduleData *out, QString *error);

    Code codeOf(const QString &cvx) const {
        const auto it = codeIndex.constFind(cvx);
        return it != codeIndex.constEnd() ? *it : codeIndex.value(cvx.trimmed(), -1);
    }
    int groupIndex(const QString &name) const;
};

} // namespace mirelto::forecast
