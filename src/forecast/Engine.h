#pragma once

#include "forecast/ScheduleData.h"

#include <QString>

#include <memory>
#include <vector>

// What the desk asks of a schedule: is each dose a child was given valid, and
// what is due next in each vaccine group, on a given day.
namespace mirelto::forecast {

struct GivenDose {
    Day date = 0;
    QString vaccine; // the schedule's vaccine code (CVX in CDC's data, national codes in China's)
    // The code as ScheduleData::codeOf interns it, when the caller knows it: a
    // list of a million children looks each vaccine up once, not per dose.
    Code code = -1;
};

struct Observation {
    int code = 0; // the schedule's observation code ("080" is 80)
    Day date = 0;
};

struct Patient {
    Day birth = 0;
    char gender = 0; // 'M', 'F' or 0 when unknown
    std::vector<Observation> observations;
};

enum class DoseStatus : std::uint8_t { Valid, NotValid, Extraneous, NotEvaluated };

// Why a dose does not count; the desk translates these for the operator.
enum class DoseReason : std::uint8_t {
    None,
    TooYoung,
    TooSoon,
    TooOld,
    LiveVirusConflict,
    NotPreferableOrAllowable,
    Inadvertent,
    SeriesComplete,
};

enum class SeriesStatus : std::uint8_t {
    NotComplete,
    Complete,
    AgedOut,
    Immune,
    Contraindicated,
    NotRecommended,
};

struct DoseResult {
    DoseStatus status = DoseStatus::NotEvaluated;
    DoseReason reason = DoseReason::None; // the first check in order the dose failed
    // Every check the dose failed, one bit per DoseReason: a dose can be both
    // too young and too soon, and each is a reason it does not count.
    std::uint16_t failed = 0;
    int target = 0; // the target dose (1-based) a valid dose counts as; 0 otherwise

    static constexpr std::uint16_t bit(DoseReason r) {
        return static_cast<std::uint16_t>(1u << static_cast<unsigned>(r));
    }
    bool failedFor(DoseReason r) const { return (failed & bit(r)) != 0; }
};

struct Forecast {
    SeriesStatus status = SeriesStatus::NotComplete;
    int nextDose = 0; // target dose number, 0 when nothing is due
    Day earliest = 0; // 0 when nothing is due
    Day recommended = 0;
    Day pastDue = 0; // 0 when the dose has no latest recommended age or interval
    Day latest = 0;  // the last day before the maximum age; 0 when none
};

struct AntigenResult {
    int antigen = 0;
    const Series *series = nullptr; // the series chosen; null when none applies
    std::vector<DoseResult> doses;  // by given dose; NotEvaluated for doses without this antigen
    Forecast forecast;
};

struct GroupResult {
    int group = 0;
    std::vector<DoseResult> doses; // by given dose, for the group as a whole
    Forecast forecast;
    std::vector<AntigenResult> antigens;
};

// Buffers one thread reuses from one child to the next, so that a list of a
// million children does not allocate them again per child. One per thread.
class EngineWorkspace {
public:
    EngineWorkspace();
    ~EngineWorkspace();
    EngineWorkspace(const EngineWorkspace &) = delete;
    EngineWorkspace &operator=(const EngineWorkspace &) = delete;

    struct Buffers; // the engine's own

private:
    friend class Engine;
    std::unique_ptr<Buffers> m_buffers;
};

class Engine {
public:
    explicit Engine(const ScheduleData &data) : m_data(data) {}

    // Evaluates the doses for one vaccine group (by index in data().groups), or every
    // group when group is -1. Returns false with a message when a dose names a
    // vaccine the schedule does not know or a date is missing.
    // out keeps its vectors' room from the call before. This form uses a
    // workspace of the calling thread's own.
    bool evaluate(const Patient &patient, const std::vector<GivenDose> &doses, Day assessment,
                  int group, std::vector<GroupResult> *out, QString *error) const;
    // The same with the caller's workspace.
    bool evaluate(const Patient &patient, const std::vector<GivenDose> &doses, Day assessment,
                  int group, std::vector<GroupResult> *out, QString *error,
                  EngineWorkspace &workspace) const;

    const ScheduleData &data() const { return m_data; }

private:
    const ScheduleData &m_data;
};

} // namespace mirelto::forecast
