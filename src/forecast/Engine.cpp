#include "forecast/Engine.h"

#include "forecast/SeriesRun.h"
#include "forecast/SeriesSelection.h"

#include <algorithm>

namespace mirelto::forecast {

struct EngineWorkspace::Buffers {
    std::vector<AntigenDose> all;
    std::vector<std::vector<AntigenDose>> byAntigen; // the doses each antigen is in
    std::vector<Code> livePrevious;                  // codes a dose given may conflict with
    std::vector<AntigenDose> live;                   // the doses of those codes
    AntigenContext ctx;
    // A pool of runs: the first ones serve the antigen at hand, their lists
    // keeping their room for the next.
    std::vector<SeriesRun> runs;
    std::vector<const SeriesRun *> bests;
    SelectionScratch selection;
};

EngineWorkspace::EngineWorkspace() : m_buffers(std::make_unique<Buffers>()) {}
EngineWorkspace::~EngineWorkspace() = default;

namespace {

bool withinAge(const AntigenContext &ctx, const Period &begin, const Period &end, Day day) {
    return day >= ctx.age(begin, kNoMinDay) && day < ctx.age(end, kNoMaxDay);
}

bool isImmune(const AntigenContext &ctx, const Antigen &antigen) {
    if (ctx.patient->observations.empty() && antigen.immunityBirthDate == 0)
        return false;
    for (int code : antigen.immunityObservations)
        if (ctx.hasObservation(code))
            return true;
    if (antigen.immunityBirthDate != 0 && ctx.patient->birth < antigen.immunityBirthDate)
        return std::none_of(antigen.immunityExclusions.begin(), antigen.immunityExclusions.end(),
                            [&](int code) { return ctx.hasObservation(code); });
    return false;
}

bool isContraindicated(const AntigenContext &ctx, const Antigen &antigen) {
    if (ctx.patient->observations.empty())
        return false;
    for (const AgeWindowedObservation &c : antigen.contraindications)
        if (c.codes.empty() && ctx.hasObservation(c.observation) &&
            withinAge(ctx, c.beginAge, c.endAge, ctx.assessment))
            return true;
    return false;
}

// A risk series applies while the patient's age is within its indication's
// ages; when none of the antigen's does, one whose ages are still to come (the
// child is forecast the series from its begin age).
bool relevant(const AntigenContext &ctx, const Series &series, bool later) {
    if (series.evaluationOnly ||
        (series.requiredGender != 0 && ctx.patient->gender != series.requiredGender))
        return false;
    if (!series.risk)
        return true;
    if (ctx.patient->observations.empty())
        return false;
    for (const Indication &ind : series.indications)
        if (ctx.hasObservation(ind.observation) &&
            (later ? ctx.assessment < ctx.age(ind.endAge, kNoMaxDay)
                   : withinAge(ctx, ind.beginAge, ind.endAge, ctx.assessment)))
            return true;
    return false;
}

void evaluateAntigen(const ScheduleData &data, int antigenIndex, EngineWorkspace::Buffers &ws,
                     size_t givenCount, AntigenResult &result) {
    AntigenContext &ctx = ws.ctx;
    const Antigen &antigen = data.antigens[size_t(antigenIndex)];
    result.antigen = antigenIndex;
    result.series = nullptr;
    result.doses.assign(givenCount, DoseResult{});
    result.forecast = Forecast{};
    ctx.doses = ws.byAntigen[size_t(antigenIndex)];
    size_t used = 0;
    const auto add = [&](const Series &s) {
        if (used == ws.runs.size())
            ws.runs.emplace_back(ctx, s);
        else
            ws.runs[used].reset(ctx, s);
        ++used;
    };
    bool riskNow = false;
    for (const Series &s : antigen.series)
        if (relevant(ctx, s, false)) {
            add(s);
            riskNow = riskNow || s.risk;
        }
    if (!riskNow)
        for (const Series &s : antigen.series)
            if (s.risk && relevant(ctx, s, true))
                add(s);
    if (used == 0) {
        result.forecast.status = SeriesStatus::NotRecommended;
        return;
    }
    const std::span<SeriesRun> runs(ws.runs.data(), used);
    ctx.completeGroups.clear();
    for (SeriesRun &r : runs) {
        r.evaluate();
        r.forecast();
    }
    // A skip that asks whether another series is complete is answered once the
    // others have been worked through.
    bool again = false;
    for (const SeriesRun &r : runs) {
        if (r.complete() && r.validCount() > 0 && !r.series().asksCompletedSeries)
            ctx.completeGroups.push_back(r.series().group);
        again |= r.series().asksCompletedSeries;
    }
    if (again && !ctx.completeGroups.empty())
        for (SeriesRun &r : runs)
            if (r.series().asksCompletedSeries) {
                r.evaluate();
                r.forecast();
            }
    std::vector<const SeriesRun *> &bests = ws.bests;
    const SeriesRun *chosen = chooseSeries(ctx, runs, &bests, &ws.selection);
    result.series = &chosen->series();
    // A dose that counts in the best series of another series group (the
    // standard doses of a child now on a risk series) still counts.
    int merged = 0;
    for (size_t i = 0; i < ctx.doses.size(); ++i) {
        DoseResult d = chosen->results()[i];
        for (const SeriesRun *r : bests)
            if (r->results()[i].status == DoseStatus::Valid)
                d = r->results()[i];
        result.doses[size_t(ctx.doses[i].given)] = d;
        merged += d.status == DoseStatus::Valid ? 1 : 0;
    }
    result.forecast = chosen->result();
    // The dose number counts those doses as the patient's too.
    if (result.forecast.status == SeriesStatus::NotComplete &&
        result.forecast.nextDose == chosen->validCount() + 1)
        result.forecast.nextDose = merged + 1;
    if (isImmune(ctx, antigen))
        result.forecast = Forecast{SeriesStatus::Immune, 0, 0, 0, 0, 0};
    else if (isContraindicated(ctx, antigen))
        result.forecast = Forecast{SeriesStatus::Contraindicated, 0, 0, 0, 0, 0};
}

// Each antigen's doses, by date, read off the associations once for all the
// antigens: a dose counts for an antigen when one of its associations with it
// holds at the dose's age.
void sortByAntigen(const ScheduleData &data, EngineWorkspace::Buffers &ws) {
    ws.byAntigen.resize(data.antigens.size());
    for (std::vector<AntigenDose> &list : ws.byAntigen)
        list.clear();
    for (const AntigenDose &d : ws.all)
        for (const Association &a : data.associations[size_t(d.code)]) {
            if (a.antigen < 0 || size_t(a.antigen) >= ws.byAntigen.size())
                continue;
            std::vector<AntigenDose> &list = ws.byAntigen[size_t(a.antigen)];
            if ((list.empty() || list.back().given != d.given) &&
                withinAge(ws.ctx, a.beginAge, a.endAge, d.date))
                list.push_back(d);
        }
}

// The doses a live vaccine given may be too close to: only those of the codes
// the conflicts of the child's own vaccines name.
void findLiveDoses(const ScheduleData &data, EngineWorkspace::Buffers &ws) {
    ws.livePrevious.clear();
    ws.live.clear();
    for (const AntigenDose &d : ws.all)
        for (const LiveConflict &lc : data.liveConflicts[size_t(d.code)])
            if (std::find(ws.livePrevious.begin(), ws.livePrevious.end(), lc.previous) ==
                ws.livePrevious.end())
                ws.livePrevious.push_back(lc.previous);
    if (!ws.livePrevious.empty())
        for (const AntigenDose &d : ws.all)
            if (std::find(ws.livePrevious.begin(), ws.livePrevious.end(), d.code) !=
                ws.livePrevious.end())
                ws.live.push_back(d);
    ws.ctx.live = &ws.live;
}

// One answer for the group from its antigens' answers.
void combine(const VaccineGroup &group, GroupResult *out) {
    const size_t n = out->doses.size();
    for (size_t i = 0; i < n; ++i) {
        DoseResult merged;
        for (const AntigenResult &a : out->antigens) {
            const DoseResult &d = a.doses[i];
            if (d.status == DoseStatus::NotValid) {
                merged = d;
                break;
            }
            if (d.status == DoseStatus::Valid ||
                (d.status == DoseStatus::Extraneous && merged.status == DoseStatus::NotEvaluated))
                merged = d;
        }
        // The first antigen the dose does not count for names the reason; the
        // group keeps every antigen's reasons.
        if (merged.status == DoseStatus::NotValid)
            for (const AntigenResult &a : out->antigens)
                if (a.doses[i].status == DoseStatus::NotValid)
                    merged.failed |= a.doses[i].failed;
        out->doses[i] = merged;
    }
    const auto has = [&](SeriesStatus s) {
        return std::any_of(out->antigens.begin(), out->antigens.end(),
                           [s](const AntigenResult &a) { return a.forecast.status == s; });
    };
    const auto all = [&](SeriesStatus s) {
        return std::all_of(out->antigens.begin(), out->antigens.end(),
                           [s](const AntigenResult &a) { return a.forecast.status == s; });
    };
    Forecast f;
    if (has(SeriesStatus::Contraindicated)) {
        f.status = SeriesStatus::Contraindicated;
    } else if (has(SeriesStatus::NotComplete)) {
        bool first = true;
        for (const AntigenResult &a : out->antigens) {
            const Forecast &af = a.forecast;
            if (af.status != SeriesStatus::NotComplete)
                continue;
            if (first) {
                f = af;
                first = false;
            } else if (group.administerFull) {
                // One vaccine for all antigens: the antigen furthest behind leads,
                // and the dose waits until every antigen may have it.
                const Day earliest = std::max(f.earliest, af.earliest);
                if (af.nextDose < f.nextDose)
                    f = af;
                f.earliest = earliest;
                f.recommended = std::max(f.recommended, earliest);
                if (f.pastDue != 0)
                    f.pastDue = std::max(f.pastDue, f.recommended);
            } else {
                // Antigens given apart: the soonest due leads; the dose number is
                // the one of the antigen given most often.
                const int next = std::max(f.nextDose, af.nextDose);
                if (af.earliest < f.earliest)
                    f = af;
                f.nextDose = next;
            }
        }
    } else if (all(SeriesStatus::Immune)) {
        f.status = SeriesStatus::Immune;
    } else if (has(SeriesStatus::AgedOut)) {
        f.status = SeriesStatus::AgedOut;
    } else if (has(SeriesStatus::Complete) || has(SeriesStatus::Immune)) {
        f.status = SeriesStatus::Complete;
    } else {
        f.status = SeriesStatus::NotRecommended;
    }
    out->forecast = f;
}

} // namespace

bool Engine::evaluate(const Patient &patient, const std::vector<GivenDose> &doses, Day assessment,
                      int group, std::vector<GroupResult> *out, QString *error) const {
    thread_local EngineWorkspace workspace;
    return evaluate(patient, doses, assessment, group, out, error, workspace);
}

bool Engine::evaluate(const Patient &patient, const std::vector<GivenDose> &doses, Day assessment,
                      int group, std::vector<GroupResult> *out, QString *error,
                      EngineWorkspace &workspace) const {
    EngineWorkspace::Buffers &ws = *workspace.m_buffers;
    const auto fail = [out, error](const QString &why) {
        out->clear();
        if (error)
            *error = why;
        return false;
    };
    if (patient.birth == 0 || assessment == 0)
        return fail(QStringLiteral("缺少出生日期或评估日期"));
    std::vector<AntigenDose> &all = ws.all;
    all.clear();
    for (size_t i = 0; i < doses.size(); ++i) {
        const Code known = doses[i].code;
        const Code code = known >= 0 && size_t(known) < m_data.cvxCodes.size()
                              ? known
                              : m_data.codeOf(doses[i].vaccine);
        if (code < 0)
            return fail(QStringLiteral("第 %1 剂的疫苗代码“%2”不在本方案的疫苗表中")
                            .arg(i + 1)
                            .arg(doses[i].vaccine));
        if (doses[i].date == 0)
            return fail(QStringLiteral("第 %1 剂缺少接种日期").arg(i + 1));
        // By date, keeping the given order among one day's doses: an insertion
        // into the few doses of one child, with no buffer of the sort's own.
        const AntigenDose dose{doses[i].date, code, static_cast<int>(i)};
        auto at = all.end();
        while (at != all.begin() && (at - 1)->date > dose.date)
            --at;
        all.insert(at, dose);
    }
    if (group >= static_cast<int>(m_data.groups.size()))
        return fail(QStringLiteral("疫苗组编号 %1 不存在").arg(group));
    AntigenContext &ctx = ws.ctx;
    ctx.data = &m_data;
    ctx.patient = &patient;
    ctx.all = &all;
    ctx.assessment = assessment;
    ctx.monthEnd = m_data.policy.monthEnd;
    ctx.birthMonths.reset(patient.birth, ctx.monthEnd);
    sortByAntigen(m_data, ws);
    findLiveDoses(m_data, ws);
    const int firstGroup = group < 0 ? 0 : group;
    const int lastGroup = group < 0 ? static_cast<int>(m_data.groups.size()) - 1 : group;
    // The results of the call before are overwritten in place, their lists
    // keeping their room.
    out->resize(size_t(std::max(0, lastGroup - firstGroup + 1)));
    for (int g = firstGroup; g <= lastGroup; ++g) {
        const VaccineGroup &vg = m_data.groups[size_t(g)];
        GroupResult &result = (*out)[size_t(g - firstGroup)];
        result.group = g;
        result.doses.assign(doses.size(), DoseResult{});
        result.forecast = Forecast{};
        result.antigens.resize(vg.antigens.size());
        for (size_t a = 0; a < vg.antigens.size(); ++a)
            evaluateAntigen(m_data, vg.antigens[a], ws, doses.size(), result.antigens[a]);
        combine(vg, &result);
    }
    return true;
}

} // namespace mirelto::forecast
