#pragma once

#include "forecast/SeriesRun.h"

#include <span>
#include <vector>

// Which of an antigen's series, each already evaluated and forecast, answers for
// the patient: the best of each series group (complete, else in process by
// score, else the default), then the best across the groups (an indicated risk
// series, then one the patient has doses in, then priority).
namespace mirelto::forecast {

// Lists chooseSeries fills and empties, kept by the caller so that a child's
// antigens reuse them.
struct SelectionScratch {
    std::vector<int> groups;
    std::vector<const SeriesRun *> members;
    std::vector<const SeriesRun *> complete;
    std::vector<const SeriesRun *> inProcess;
};

// runs is not empty. bests receives the best series of every group the patient
// may be on.
const SeriesRun *chooseSeries(const AntigenContext &ctx, std::span<const SeriesRun> runs,
                              std::vector<const SeriesRun *> *bests, SelectionScratch *scratch);

} // namespace mirelto::forecast
