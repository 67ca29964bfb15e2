#include "forecast/SeriesSelection.h"

#include <algorithm>

namespace mirelto::forecast {

namespace {

// Ties go to the higher priority (A before B), then the preferred series.
bool ranksBefore(const SeriesRun &a, const SeriesRun &b) {
    if (a.series().priority != b.series().priority)
        return a.series().priority < b.series().priority;
    return a.series().preference < b.series().preference;
}

// The best series of one series group: a complete one, else the in-process one
// that scores best, else the default series.
const SeriesRun *bestInGroup(const std::vector<const SeriesRun *> &runs,
                             SelectionScratch *scratch) {
    if (runs.size() == 1)
        return runs.front();
    std::vector<const SeriesRun *> &complete = scratch->complete;
    std::vector<const SeriesRun *> &inProcess = scratch->inProcess;
    complete.clear();
    inProcess.clear();
    for (const SeriesRun *r : runs) {
        if (r->complete() && r->validCount() > 0 && r->startedInTime())
            complete.push_back(r);
        else if (r->validCount() > 0 && r->startedInWindow())
            inProcess.push_back(r);
    }
    // Doses given before a series' first age to start still count when no series
    // was begun within its ages.
    if (inProcess.empty())
        for (const SeriesRun *r : runs)
            if (!r->complete() && r->validCount() > 0 && r->startedInTime())
                inProcess.push_back(r);
    const auto first = [](const std::vector<const SeriesRun *> &list) {
        return *std::min_element(
            list.begin(), list.end(),
            [](const SeriesRun *a, const SeriesRun *b) { return ranksBefore(*a, *b); });
    };
    if (!complete.empty()) {
        // Of several complete series, the higher priority, then the one complete
        // first, then the one that counts the most doses.
        const auto better = [](const SeriesRun *a, const SeriesRun *b) {
            if (a->series().priority != b->series().priority)
                return a->series().priority < b->series().priority;
            if (a->lastValidDate() != b->lastValidDate())
                return a->lastValidDate() < b->lastValidDate();
            if (a->validCount() != b->validCount())
                return a->validCount() > b->validCount();
            return ranksBefore(*a, *b);
        };
        const SeriesRun *best = nullptr;
        for (const SeriesRun *r : complete)
            if (!best || better(r, best))
                best = r;
        return best;
    }
    if (!inProcess.empty()) {
        int mostValid = 0;
        int fewestLeft = 1 << 30;
        Day soonest = kNoMaxDay;
        for (const SeriesRun *r : inProcess) {
            mostValid = std::max(mostValid, r->validCount());
            fewestLeft = std::min(fewestLeft, r->remaining());
            if (r->result().status == SeriesStatus::NotComplete)
                soonest = std::min(soonest, r->result().earliest);
        }
        const SeriesRun *best = nullptr;
        int bestScore = -1;
        for (const SeriesRun *r : inProcess) {
            int score = 0;
            score += r->validCount() == mostValid ? 1 : 0;
            // Closest to completion weighs most: fewer doses left for the child.
            score += r->remaining() == fewestLeft ? 2 : 0;
            score +=
                r->result().status == SeriesStatus::NotComplete && r->result().earliest == soonest;
            if (score > bestScore || (score == bestScore && ranksBefore(*r, *best))) {
                best = r;
                bestScore = score;
            }
        }
        return best;
    }
    // Nothing given yet that counts: the default series.
    for (const SeriesRun *r : runs)
        if (r->series().isDefault)
            return r;
    return first(runs);
}

// A series group may be started at the patient's age today (its series' lowest
// start age is reached), or the patient has started it already.
bool groupOpen(const AntigenContext &ctx, const std::vector<const SeriesRun *> &runs) {
    for (const SeriesRun *r : runs)
        if (r->validCount() > 0 || ctx.assessment >= ctx.age(r->series().minAgeToStart, kNoMinDay))
            return true;
    return false;
}

// Across series groups: one the patient has doses in, then the higher priority,
// then the group meant for the older patient (its start age is later).
bool groupRanksBefore(const AntigenContext &ctx, const SeriesRun &a, const SeriesRun &b) {
    // A risk series is only here when the patient has its indication.
    if (a.series().risk != b.series().risk)
        return a.series().risk;
    const bool aStarted = a.validCount() > 0;
    const bool bStarted = b.validCount() > 0;
    if (aStarted != bStarted)
        return aStarted;
    if (a.series().priority != b.series().priority)
        return a.series().priority < b.series().priority;
    return ctx.age(a.series().minAgeToStart, kNoMinDay) >
           ctx.age(b.series().minAgeToStart, kNoMinDay);
}

} // namespace

const SeriesRun *chooseSeries(const AntigenContext &ctx, std::span<const SeriesRun> runs,
                              std::vector<const SeriesRun *> *bests, SelectionScratch *scratch) {
    // Best per series group, then across the groups.
    bests->clear();
    std::vector<int> &groups = scratch->groups;
    groups.clear();
    for (const SeriesRun &r : runs)
        if (std::find(groups.begin(), groups.end(), r.series().group) == groups.end())
            groups.push_back(r.series().group);
    std::vector<const SeriesRun *> &members = scratch->members;
    for (int g : groups) {
        members.clear();
        for (const SeriesRun &r : runs)
            if (r.series().group == g)
                members.push_back(&r);
        if (groupOpen(ctx, members))
            bests->push_back(bestInGroup(members, scratch));
    }
    if (bests->empty())
        bests->push_back(&runs.front());
    const SeriesRun *chosen = bests->front();
    for (const SeriesRun *r : *bests)
        if (groupRanksBefore(ctx, *r, *chosen))
            chosen = r;
    return chosen;
}

} // namespace mirelto::forecast
