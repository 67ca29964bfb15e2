#pragma once

#include "forecast/SeriesRun.h"

#include <vector>

// Which of an antigen's series, each already evaluated and forecast, answers for
// the patient: the best of each series group (complete, else in process by
// score, else the default), then the best across the groups (an indicated risk
// series, then one the patient has doses in, then priority).
namespace mirelto::forecast {

// runs is not empty. bests receives the best series of every group the patient
// may be on.
const SeriesRun *chooseSeries(const AntigenContext &ctx, const std::vector<SeriesRun> &runs,
                              std::vector<const SeriesRun *> *bests);

} // namespace mirelto::forecast
