#pragma once

#include "forecast/Engine.h"

#include <span>
#include <vector>

// One patient series worked through: the doses of one antigen evaluated against
// the series' target doses, then the forecast of the next one.
namespace mirelto::forecast {

struct AntigenDose {
    Day date = 0;
    Code code = -1;
    int given = 0; // index into the patient's given doses
};

// What every series of one antigen shares while one patient is evaluated.
struct AntigenContext {
    const ScheduleData *data = nullptr;
    const Patient *patient = nullptr;
    const std::vector<AntigenDose> *all = nullptr; // every dose of the patient, by date
    std::span<const AntigenDose> doses;            // the doses carrying this antigen, by date
    // The doses of codes a live vaccine of the patient's conflicts with, by date.
    const std::vector<AntigenDose> *live = nullptr;
    Day assessment = 0;
    MonthEnd monthEnd = MonthEnd::FirstOfNextMonth;

    MonthsFrom birthMonths; // the patient's birth, with monthEnd

    Day age(const Period &p, Day fallback) const {
        return p.isEmpty() ? fallback : p.addTo(birthMonths);
    }
    bool hasObservation(int code) const;
    std::vector<int> completeGroups; // series groups with a complete series so far
    Day observationDate(int code) const;
};

class SeriesRun {
public:
    static constexpr int kSkipped = -2;
    static constexpr int kOpen = -1;

    SeriesRun(const AntigenContext &ctx, const Series &series);
    // Points the run at another series, keeping its buffers for the next child.
    void reset(const AntigenContext &ctx, const Series &series);
    void evaluate();
    void forecast();

    const Series &series() const { return *m_series; }
    const std::vector<DoseResult> &results() const { return m_results; }
    const Forecast &result() const { return m_forecast; }
    int validCount() const { return m_valid; }
    Day lastValidDate() const { return m_lastValid; }
    bool complete() const { return m_forecast.status == SeriesStatus::Complete; }
    // Target doses still to give, from the one forecast (skipped ones are none).
    int remaining() const { return static_cast<int>(m_series->doses.size()) - m_forecastTarget; }
    // The first valid dose was given within the series' age window to start.
    bool startedInWindow() const;
    // The first valid dose was given before the series' last age to start.
    bool startedInTime() const;

private:
    DoseResult check(size_t i, const TargetDose &target) const;
    bool intervalsHold(size_t i, const TargetDose &target) const;
    bool noGrace(size_t i) const;
    void forecastTarget(const TargetDose &target);
    bool liveConflict(size_t i) const;
    bool skipped(const TargetDose &target, bool forForecast, Day ref, size_t before) const;
    bool conditionHolds(const Condition &c, Day ref, size_t before) const;
    // The date an interval counts from, or 0 when it does not apply.
    Day reference(const IntervalRow &row, size_t before, Day at) const;
    int previousDose(size_t before) const;
    Day startDate() const;

    const AntigenContext *m_ctx;
    const Series *m_series;
    std::vector<DoseResult> m_results; // by antigen dose
    std::vector<int> m_satisfiedBy;    // by target dose: antigen dose, kSkipped or kOpen
    int m_next = 0;
    int m_forecastTarget = 0; // index of the target dose forecast; the size when complete
    int m_valid = 0;
    Day m_lastValid = 0;
    Forecast m_forecast;
};

const AgeRow *ageRowAt(const TargetDose &dose, Day day);

} // namespace mirelto::forecast
