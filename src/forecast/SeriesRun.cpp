#include "forecast/SeriesRun.h"

#include <algorithm>

namespace mirelto::forecast {

bool AntigenContext::hasObservation(int code) const {
    return std::any_of(patient->observations.begin(), patient->observations.end(),
                       [code](const Observation &o) { return o.code == code; });
}

Day AntigenContext::observationDate(int code) const {
    for (const Observation &o : patient->observations)
        if (o.code == code)
            return o.date;
    return 0;
}

const AgeRow *ageRowAt(const TargetDose &dose, Day day) {
    for (const AgeRow &row : dose.ages)
        if (day >= row.effective && day <= row.cessation)
            return &row;
    return dose.ages.empty() ? nullptr : &dose.ages.front();
}

namespace {

template <typename Row> bool activeAt(const Row &row, Day day) {
    return day >= row.effective && day <= row.cessation;
}

bool contains(const std::vector<Code> &codes, Code code) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

DoseResult notCounted(DoseStatus status, DoseReason reason) {
    return {status, reason, DoseResult::bit(reason)};
}

} // namespace

SeriesRun::SeriesRun(const AntigenContext &ctx, const Series &series)
    : m_ctx(&ctx), m_series(&series) {}

void SeriesRun::reset(const AntigenContext &ctx, const Series &series) {
    m_ctx = &ctx;
    m_series = &series;
    m_next = 0;
    m_forecastTarget = 0;
    m_valid = 0;
    m_lastValid = 0;
    m_forecast = Forecast{};
    m_results.clear();
    m_satisfiedBy.clear();
}

int SeriesRun::previousDose(size_t before) const {
    for (size_t j = before; j-- > 0;)
        if (m_results[j].reason != DoseReason::Inadvertent)
            return static_cast<int>(j);
    return -1;
}

Day SeriesRun::reference(const IntervalRow &row, size_t before, Day at) const {
    switch (row.from) {
    case IntervalRow::From::Previous: {
        const int j = previousDose(before);
        return j < 0 ? 0 : m_ctx->doses[size_t(j)].date;
    }
    case IntervalRow::From::TargetDose: {
        const size_t t = size_t(row.targetDose - 1);
        if (t >= m_satisfiedBy.size() || m_satisfiedBy[t] < 0)
            return 0;
        return m_ctx->doses[size_t(m_satisfiedBy[t])].date;
    }
    case IntervalRow::From::MostRecent: {
        Day best = 0;
        for (const AntigenDose &d : *m_ctx->all)
            if (d.date < at && contains(row.codes, d.code))
                best = std::max(best, d.date);
        return best;
    }
    case IntervalRow::From::Observation:
        return m_ctx->observationDate(row.observation);
    }
    return 0;
}

// The grace of a few days is for a dose given a little early in a course kept
// so far; after a dose that did not count for its age or interval, the
// minimum age and interval hold to the day.
bool SeriesRun::noGrace(size_t i) const {
    const int j = previousDose(i);
    return j >= 0 && m_results[size_t(j)].status == DoseStatus::NotValid &&
           (m_results[size_t(j)].failedFor(DoseReason::TooYoung) ||
            m_results[size_t(j)].failedFor(DoseReason::TooSoon));
}

bool SeriesRun::intervalsHold(size_t i, const TargetDose &target) const {
    const Day date = m_ctx->doses[i].date;
    const MonthEnd me = m_ctx->monthEnd;
    bool failed = false;
    bool overrideMet = false;
    for (const IntervalRow &row : target.intervals) {
        if (!activeAt(row, date))
            continue;
        const Day ref = reference(row, i, date);
        if (ref == 0)
            continue;
        const bool ok =
            date >= (noGrace(i) && !row.min.isEmpty() ? row.min : row.absMin).addOr(ref, me, ref);
        if (ok && row.override)
            overrideMet = true;
        if (!ok)
            failed = true;
    }
    if (!failed || overrideMet)
        return true;
    // A looser interval that still lets the dose count.
    bool anyAllowable = false;
    for (const IntervalRow &row : target.allowableIntervals) {
        if (!activeAt(row, date))
            continue;
        const Day ref = reference(row, i, date);
        if (ref == 0)
            continue;
        anyAllowable = true;
        if (date < row.absMin.addOr(ref, me, ref))
            return false;
    }
    return anyAllowable;
}

bool SeriesRun::liveConflict(size_t i) const {
    const AntigenDose &current = m_ctx->doses[i];
    const MonthEnd me = m_ctx->monthEnd;
    for (const LiveConflict &lc : m_ctx->data->liveConflicts[size_t(current.code)]) {
        for (const AntigenDose &prev : m_ctx->live ? *m_ctx->live : *m_ctx->all) {
            if (prev.date >= current.date)
                break;
            if (prev.code != lc.previous)
                continue;
            // A previous live dose that did not count itself blocks the full span.
            bool prevValid = true;
            for (size_t k = 0; k < i; ++k)
                if (m_ctx->doses[k].given == prev.given)
                    prevValid = m_results[k].status == DoseStatus::Valid;
            const Day begin = lc.begin.addOr(prev.date, me, prev.date);
            const Day end = (prevValid ? lc.minEnd : lc.end).addOr(prev.date, me, prev.date);
            if (current.date >= begin && current.date < end)
                return true;
        }
    }
    return false;
}

bool SeriesRun::conditionHolds(const Condition &c, Day ref, size_t before) const {
    switch (c.type) {
    case Condition::Type::Age:
        return ref >= m_ctx->age(c.beginAge, kNoMinDay) && ref < m_ctx->age(c.endAge, kNoMaxDay);
    case Condition::Type::Interval: {
        const int j = previousDose(before);
        if (j < 0)
            return false;
        const Day from = m_ctx->doses[size_t(j)].date;
        return ref >= c.interval.addOr(from, m_ctx->monthEnd, from);
    }
    case Condition::Type::CountByAge:
    case Condition::Type::CountByDate: {
        const Day begin = m_ctx->age(c.beginAge, kNoMinDay);
        const Day end = m_ctx->age(c.endAge, kNoMaxDay);
        int count = 0;
        for (size_t k = 0; k < before; ++k) {
            const AntigenDose &d = m_ctx->doses[k];
            if (!c.codes.empty() && !contains(c.codes, d.code))
                continue;
            if (d.date < begin || d.date >= end || d.date < c.startDate || d.date > c.endDate)
                continue;
            if (c.validOnly && m_results[k].status != DoseStatus::Valid)
                continue;
            ++count;
        }
        switch (c.logic) {
        case Condition::Logic::Greater:
            return count > c.doseCount;
        case Condition::Logic::Equal:
            return count == c.doseCount;
        case Condition::Logic::Less:
            return count < c.doseCount;
        }
        return false;
    }
    case Condition::Type::CompletedSeries:
        return std::any_of(c.seriesGroups.begin(), c.seriesGroups.end(), [&](int g) {
            return std::find(m_ctx->completeGroups.begin(), m_ctx->completeGroups.end(), g) !=
                   m_ctx->completeGroups.end();
        });
    }
    return false;
}

bool SeriesRun::skipped(const TargetDose &target, bool forForecast, Day ref, size_t before) const {
    for (const ConditionalSkip &skip : target.skips) {
        if (forForecast ? !skip.forForecast : !skip.forEvaluation)
            continue;
        if (skip.sets.empty())
            continue;
        bool result = skip.allSets;
        for (const ConditionSet &set : skip.sets) {
            bool holds = false;
            if (activeAt(set, ref) && !set.conditions.empty()) {
                holds = set.allConditions;
                for (const Condition &c : set.conditions) {
                    const bool h = conditionHolds(c, ref, before);
                    holds = set.allConditions ? (holds && h) : (holds || h);
                }
            }
            result = skip.allSets ? (result && holds) : (result || holds);
        }
        if (result)
            return true;
    }
    return false;
}

DoseResult SeriesRun::check(size_t i, const TargetDose &target) const {
    const AntigenDose &d = m_ctx->doses[i];
    if (contains(target.inadvertent, d.code))
        return notCounted(DoseStatus::NotValid, DoseReason::Inadvertent);
    // Every check runs, in order, and each failure is kept: the first names
    // the dose's reason, the others are reasons too.
    DoseResult result{DoseStatus::Valid, DoseReason::None, 0};
    const auto fail = [&result](DoseReason reason) {
        if (result.status == DoseStatus::Valid)
            result = {DoseStatus::NotValid, reason, 0};
        result.failed |= DoseResult::bit(reason);
    };
    if (const AgeRow *row = ageRowAt(target, d.date)) {
        // Past the maximum age the dose is not needed any more, rather than wrong.
        if (d.date >= m_ctx->age(row->max, kNoMaxDay))
            return notCounted(DoseStatus::Extraneous, DoseReason::TooOld);
        const bool strict = m_next > 0 && noGrace(i) && !row->min.isEmpty();
        if (d.date < m_ctx->age(strict ? row->min : row->absMin, kNoMinDay))
            fail(DoseReason::TooYoung);
    }
    if (!intervalsHold(i, target))
        fail(DoseReason::TooSoon);
    if (liveConflict(i))
        fail(DoseReason::LiveVirusConflict);
    const auto fits = [&](const VaccineRule &rule) {
        return rule.code == d.code && d.date >= m_ctx->age(rule.beginAge, kNoMinDay) &&
               d.date < m_ctx->age(rule.endAge, kNoMaxDay);
    };
    if (std::none_of(target.preferable.begin(), target.preferable.end(), fits) &&
        std::none_of(target.allowable.begin(), target.allowable.end(), fits))
        fail(DoseReason::NotPreferableOrAllowable);
    return result;
}

void SeriesRun::evaluate() {
    const auto &targets = m_series->doses;
    const size_t n = m_ctx->doses.size();
    m_results.assign(n, DoseResult{});
    m_satisfiedBy.assign(targets.size(), kOpen);
    m_next = 0;
    m_valid = 0;
    m_lastValid = 0;
    for (size_t i = 0; i < n; ++i) {
        while (size_t(m_next) < targets.size() &&
               skipped(targets[size_t(m_next)], false, m_ctx->doses[i].date, i))
            m_satisfiedBy[size_t(m_next++)] = kSkipped;
        if (size_t(m_next) >= targets.size()) {
            m_results[i] = notCounted(DoseStatus::Extraneous, DoseReason::SeriesComplete);
            continue;
        }
        const TargetDose &target = targets[size_t(m_next)];
        m_results[i] = check(i, target);
        if (m_results[i].status == DoseStatus::Valid) {
            m_results[i].target = m_next + 1;
            ++m_valid;
            m_lastValid = m_ctx->doses[i].date;
            m_satisfiedBy[size_t(m_next)] = static_cast<int>(i);
            if (!target.recurring)
                ++m_next;
        }
    }
}

void SeriesRun::forecast() {
    const auto &targets = m_series->doses;
    const size_t n = m_ctx->doses.size();
    const Day today = m_ctx->assessment;
    size_t t = size_t(m_next);
    for (;;) {
        while (t < targets.size() && skipped(targets[t], true, today, n))
            ++t;
        m_forecastTarget = static_cast<int>(t);
        if (t >= targets.size()) {
            m_forecast = Forecast{};
            m_forecast.status = SeriesStatus::Complete;
            return;
        }
        forecastTarget(targets[t]);
        // A dose that is not needed any more on the first day it could be given
        // is passed over for the next one.
        if (m_forecast.status == SeriesStatus::NotComplete && m_forecast.earliest > today &&
            t + 1 < targets.size() && skipped(targets[t], true, m_forecast.earliest, n)) {
            ++t;
            continue;
        }
        return;
    }
}

void SeriesRun::forecastTarget(const TargetDose &target) {
    const size_t n = m_ctx->doses.size();
    const Day today = m_ctx->assessment;
    const MonthEnd me = m_ctx->monthEnd;
    m_forecast = Forecast{};
    const AgeRow *row = ageRowAt(target, today);
    Day earliest = kNoMinDay;
    Day recommended = 0;
    Day pastDue = 0;
    if (row) {
        if (!row->max.isEmpty()) {
            const Day max = m_ctx->age(row->max, kNoMaxDay);
            if (today >= max) {
                m_forecast.status = SeriesStatus::AgedOut;
                return;
            }
            m_forecast.latest = max - 1;
        }
        earliest = m_ctx->age(row->min, kNoMinDay);
        recommended = m_ctx->age(row->earliestRec, 0);
        if (!row->latestRec.isEmpty())
            pastDue = m_ctx->age(row->latestRec, 0) - 1;
    }
    for (const IntervalRow &iv : target.intervals) {
        if (!activeAt(iv, today))
            continue;
        const Day ref = reference(iv, n, today + 1);
        if (ref == 0)
            continue;
        if (!iv.min.isEmpty())
            earliest = std::max(earliest, iv.min.addTo(ref, me));
        // The recommended ages win; the recommended intervals stand in where
        // the dose has none.
        if (!iv.earliestRec.isEmpty() && (!row || row->earliestRec.isEmpty()))
            recommended = std::max(recommended, iv.earliestRec.addTo(ref, me));
        if (!iv.latestRec.isEmpty() && (!row || row->latestRec.isEmpty()))
            pastDue = std::max(pastDue, iv.latestRec.addTo(ref, me) - 1);
    }
    // A live vaccine due next waits out the conflict with a live dose already given.
    const bool anyFlagged = std::any_of(target.preferable.begin(), target.preferable.end(),
                                        [](const VaccineRule &r) { return r.forecast; });
    for (const VaccineRule &rule : target.preferable) {
        if (anyFlagged && !rule.forecast)
            continue;
        for (const LiveConflict &lc : m_ctx->data->liveConflicts[size_t(rule.code)])
            for (const AntigenDose &prev : *m_ctx->all) {
                if (prev.code != lc.previous || prev.date > today)
                    continue;
                earliest = std::max(earliest, lc.end.addOr(prev.date, me, prev.date));
            }
    }
    if (target.seasonStart != 0)
        earliest = std::max(earliest, target.seasonStart);
    // Never before birth, nor before a dose of the antigen already given,
    // counted or not.
    earliest = std::max(earliest, m_ctx->patient->birth);
    if (n > 0)
        earliest = std::max(earliest, m_ctx->doses[n - 1].date);
    m_forecast.status = SeriesStatus::NotComplete;
    // Counted as the patient counts doses: skipped target doses are no doses.
    // A seasonal dose counts the doses of its season; a first dose that recurs
    // keeps its own number.
    if (target.seasonStart != 0) {
        int inSeason = 0;
        for (size_t i = 0; i < n; ++i)
            if (m_results[i].status == DoseStatus::Valid &&
                m_ctx->doses[i].date >= target.seasonStart)
                ++inSeason;
        m_forecast.nextDose = inSeason + 1;
    } else {
        m_forecast.nextDose = target.recurring && target.number == 1 ? 1 : m_valid + 1;
    }
    m_forecast.earliest = earliest;
    m_forecast.recommended = std::max(recommended, earliest);
    // A dose already overdue is overdue from the day it may be given.
    m_forecast.pastDue = pastDue == 0 ? 0 : std::max(pastDue, m_forecast.recommended);
}

Day SeriesRun::startDate() const {
    for (size_t i = 0; i < m_results.size(); ++i)
        if (m_results[i].status == DoseStatus::Valid)
            return m_ctx->doses[i].date;
    return m_ctx->assessment;
}

bool SeriesRun::startedInWindow() const {
    // A first dose within the grace of the first age to start begins the series,
    // as it would count as a dose.
    const Day start = startDate();
    const Period first = m_series->minAgeToStart.minusDays(m_ctx->data->policy.gracePeriodDays);
    return start >= m_ctx->age(first, kNoMinDay) &&
           start < m_ctx->age(m_series->maxAgeToStart, kNoMaxDay);
}

bool SeriesRun::startedInTime() const {
    return startDate() < m_ctx->age(m_series->maxAgeToStart, kNoMaxDay);
}

} // namespace mirelto::forecast
