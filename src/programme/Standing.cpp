/*
 * Evaluates a child's recorded doses against the national schedule with the forecast engine and
 * turns the results into desk lines. inputFor filters and sorts the card's doses and maps each row
 * to an engine code through PreparedLinks. It keeps a parallel list of rows so that each engine
 * dose can be traced back to its card entry. standingOf runs the engine once and builds one
 * DoseLine per kept dose and one VaccineLine per group result. checkNewDose runs standingOf
 * repeatedly, with and without a trial dose, to judge a new dose.
 */
#include "Standing.h"

#include "forecast/Engine.h"
#include "programme/NationalProgramme.h"

#include <algorithm>
#include <numeric>

namespace mirelto::programme {

namespace fc = forecast;

namespace {

fc::Day dayOf(QDate date) {
    // Days are Julian day numbers, so a date and its day convert back and forth exactly.
    return static_cast<fc::Day>(date.toJulianDay());
}

QDate dateOf(fc::Day day) {
    // Day 0, and any day at or beyond the engine's no-maximum marker, become an invalid QDate,
    // which the sheet shows as a blank cell.
    return day > 0 && day < fc::kNoMaxDay ? QDate::fromJulianDay(day) : QDate();
}

VaccineState stateOf(fc::SeriesStatus status) {
    switch (status) {
    case fc::SeriesStatus::NotComplete:
        return VaccineState::Due;
    case fc::SeriesStatus::Complete:
        return VaccineState::Complete;
    case fc::SeriesStatus::AgedOut:
        return VaccineState::AgedOut;
    case fc::SeriesStatus::Immune:
        return VaccineState::Immune;
    case fc::SeriesStatus::Contraindicated:
        return VaccineState::Contraindicated;
    case fc::SeriesStatus::NotRecommended:
        // NotRecommended falls through to NotApplicable.
        break;
    }
    return VaccineState::NotApplicable;
}

// The child's programme doses up to asOf, by date, with the row each came from.
struct EngineInput {
    fc::Patient patient;
    std::vector<fc::GivenDose> doses;
    // Same length and order as doses: rows[i] is the card entry that became doses[i].
    std::vector<const GivenRow *> rows; // by engine dose
};

EngineInput inputFor(const Child &child, const PreparedLinks &links, QDate asOf) {
    EngineInput in;
    in.patient.birth = dayOf(child.birth);
    in.patient.gender = genderOf(child.sex);
    std::vector<const GivenRow *> kept;
    for (const GivenRow &g : child.given)
        if (g.date.isValid() && g.date <= asOf && g.date >= child.birth)
            kept.push_back(&g);
    // stable_sort keeps the card order among doses given on the same day. checkNewDose relies on
    // this to find a trial dose that it appended last.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const GivenRow *a, const GivenRow *b) { return a->date < b->date; });
    for (const GivenRow *g : kept) {
        const PreparedLinks::Row &link = links.rowOf(g->row);
        // Rows outside the programme, or whose code the schedule lacks, are skipped, so they
        // appear in neither doses nor rows.
        if (link.interned < 0)
            continue;
        in.doses.push_back({dayOf(g->date), link.code, link.interned});
        in.rows.push_back(g);
    }
    return in;
}

DoseLine lineFor(const fc::ScheduleData &data, const EngineInput &in,
                 const std::vector<fc::GroupResult> &groups, size_t i) {
    DoseLine line;
    line.row = in.rows[i]->row;
    line.date = in.rows[i]->date;
    line.group = groupOfCode(data, in.doses[i].code);
    line.vaccine = groupTitle(data, line.group);
    for (const fc::GroupResult &g : groups) {
        if (g.group != line.group)
            continue;
        // Indexing a group's dose results with i assumes they follow the order of in.doses, so i
        // picks the same dose. Only the group that this dose's code belongs to is read.
        const fc::DoseResult &d = g.doses[i];
        line.valid = d.status == fc::DoseStatus::Valid;
        line.countsAs = line.valid ? d.target : 0;
        // A dose beyond a complete series gets the series-complete wording. Other invalid doses
        // keep the engine's reason, and valid doses get no reason.
        if (d.status == fc::DoseStatus::Extraneous)
            line.reason = reasonText(int(fc::DoseReason::SeriesComplete));
        else if (!line.valid)
            line.reason = reasonText(int(d.reason));
    }
    return line;
}

VaccineLine vaccineFor(const fc::ScheduleData &data, const fc::GroupResult &g) {
    VaccineLine line;
    line.group = g.group;
    line.vaccine = groupTitle(data, g.group);
    line.state = stateOf(g.forecast.status);
    line.validDoses =
        int(std::count_if(g.doses.begin(), g.doses.end(), [](const fc::DoseResult &d) {
            return d.status == fc::DoseStatus::Valid;
        }));
    // Dates are filled in only for Due; every other state leaves them invalid.
    if (line.state == VaccineState::Due) {
        line.nextDose = g.forecast.nextDose;
        line.earliest = dateOf(g.forecast.earliest);
        line.recommended = dateOf(g.forecast.recommended);
        // The engine's past-due day is the last day still on time; the desk
        // says the day after, when the child turns the age it was due by.
        line.overdue = g.forecast.pastDue > 0 ? dateOf(g.forecast.pastDue + 1) : QDate();
        line.latest = dateOf(g.forecast.latest);
    }
    return line;
}

} // namespace

PreparedLinks::PreparedLinks(const fc::ScheduleData &data, const ProgrammeLinks &links)
    : m_data(data), m_links(links) {}

const PreparedLinks::Row &PreparedLinks::rowOf(const QString &row) const {
    auto it = m_rows.constFind(row);
    // A row met for the first time is resolved and cached. A linked code that the schedule does
    // not know is cached as an empty code with -1, so the row counts as outside the programme.
    if (it == m_rows.cend()) {
        const Link link = m_links.linkOf(row);
        const fc::Code code = link.linked() ? m_data.codeOf(link.code) : -1;
        // Inserting can rehash the table, which is why a returned reference lasts only until the
        // next lookup.
        it = m_rows.insert(row, Row{code >= 0 ? link.code : QString(), code});
    }
    return it.value();
}

QString VaccineLine::stateText() const {
    switch (state) {
    case VaccineState::Due:
        return QStringLiteral("待种第%1剂").arg(nextDose);
    case VaccineState::Complete:
        return QStringLiteral("已完成");
    case VaccineState::AgedOut:
        return QStringLiteral("已超过接种年龄");
    case VaccineState::Immune:
        return QStringLiteral("已有免疫力");
    case VaccineState::Contraindicated:
        return QStringLiteral("有禁忌，不接种");
    case VaccineState::NotApplicable:
        break;
    }
    return QStringLiteral("不适用");
}

QString reasonText(int reason) {
    // None and any unlisted value fall back to the generic 不计剂次 wording.
    switch (fc::DoseReason(reason)) {
    case fc::DoseReason::TooYoung:
        return QStringLiteral("未到最小月龄");
    case fc::DoseReason::TooSoon:
        return QStringLiteral("与上一剂间隔不足");
    case fc::DoseReason::TooOld:
        return QStringLiteral("超过最大年龄");
    case fc::DoseReason::LiveVirusConflict:
        return QStringLiteral("活疫苗间隔不足28天");
    case fc::DoseReason::NotPreferableOrAllowable:
        return QStringLiteral("不是该剂次可用的疫苗");
    case fc::DoseReason::Inadvertent:
        return QStringLiteral("误种的疫苗，不计剂次");
    case fc::DoseReason::SeriesComplete:
        return QStringLiteral("已全程接种，此剂不计");
    case fc::DoseReason::None:
        break;
    }
    return QStringLiteral("不计剂次");
}

Standing standingOf(const Child &child, const ProgrammeLinks &links, QDate asOf) {
    QString error;
    const fc::ScheduleData *data = nationalSchedule(&error);
    // When the shipped schedule cannot be loaded, the standing carries only the date and the load
    // error, with ok false.
    if (!data) {
        Standing s;
        s.asOf = asOf;
        s.error = error;
        return s;
    }
    return standingOf(*data, child, links, asOf);
}

Standing standingOf(const fc::ScheduleData &data, const Child &child, const ProgrammeLinks &links,
                    QDate asOf) {
    // The PreparedLinks here is a temporary, so its cache lasts only for this one evaluation.
    return standingOf(child, PreparedLinks(data, links), asOf);
}

Standing standingOf(const Child &child, const PreparedLinks &links, QDate asOf) {
    const fc::ScheduleData &data = links.data();
    Standing s;
    s.asOf = asOf;
    // Without a birth date, or with asOf before birth, there is nothing to evaluate: ok stays
    // false and error says which case applies.
    if (!child.birth.isValid()) {
        s.error = QStringLiteral("卡片上没有出生日期，无法评估。");
        return s;
    }
    if (!asOf.isValid() || asOf < child.birth) {
        s.error = QStringLiteral("评估日期早于出生日期。");
        return s;
    }
    const EngineInput in = inputFor(child, links, asOf);
    std::vector<fc::GroupResult> groups;
    const fc::Engine engine(data);
    // When the engine fails, s keeps empty lists and the engine's error, with ok false.
    if (!engine.evaluate(in.patient, in.doses, dayOf(asOf), -1, &groups, &s.error))
        return s;
    for (size_t i = 0; i < in.doses.size(); ++i)
        s.doses << lineFor(data, in, groups, i);
    for (const fc::GroupResult &g : groups)
        s.vaccines << vaccineFor(data, g);
    s.ok = true;
    return s;
}

DoseVerdict checkNewDose(const Child &child, const ProgrammeLinks &links, const QString &row,
                         QDate givenOn) {
    DoseVerdict verdict;
    const Link link = links.linkOf(row);
    const fc::ScheduleData *data = nationalSchedule(&verdict.error);
    // A row outside the programme, or a schedule that cannot be read, returns early with
    // inProgramme false and valid still true. Only the schedule failure sets error.
    if (!link.linked() || !data || data->codeOf(link.code) < 0)
        return verdict;
    verdict.inProgramme = true;
    const int group = groupOfCode(*data, data->codeOf(link.code));
    // The same child is judged on many days: the links are read once.
    const PreparedLinks prepared(*data, links);
    const auto withDoseOn = [&](QDate day) {
        Child c = child;
        c.given << GivenRow{row, day};
        return standingOf(c, prepared, day);
    };
    const auto lineOf = [&](const Standing &s, QDate day) {
        // Searching from the end finds the trial dose itself, because it was appended last and the
        // stable sort keeps it after any dose of the same row on the same day.
        for (auto it = s.doses.crbegin(); it != s.doses.crend(); ++it)
            if (it->row == row && it->date == day)
                return *it;
        return DoseLine{};
    };
    // before is the standing on the same day without the trial dose. It is used to detect
    // completion and to find the earliest date.
    const Standing before = standingOf(child, prepared, givenOn);
    const Standing after = withDoseOn(givenOn);
    if (!after.ok) {
        verdict.error = after.error;
        return verdict;
    }
    const DoseLine line = lineOf(after, givenOn);
    verdict.valid = line.valid;
    verdict.reason = line.reason;
    if (line.valid) {
        const auto complete = [&](const Standing &s) {
            return std::any_of(s.vaccines.begin(), s.vaccines.end(), [&](const VaccineLine &v) {
                return v.group == group && v.state == VaccineState::Complete;
            });
        };
        // Completion is reported only when this dose turns the group Complete; a group that was
        // already complete gives no message.
        if (complete(after) && !complete(before))
            verdict.completes = QStringLiteral("%1全程接种完成").arg(groupTitle(*data, group));
        return verdict;
    }
    // The first later day on which the same dose would count: from the
    // forecast's earliest date on, checked day by day, since live-virus spacing
    // is not in that date. Never, when waiting would not mend the reason.
    QDate from = givenOn.addDays(1);
    // The search starts on the day after givenOn, or on the group's earliest date if that is
    // later.
    for (const VaccineLine &v : before.vaccines)
        if (v.group == group && v.earliest.isValid() && v.earliest > from)
            from = v.earliest;
    // The search covers up to 19 years after givenOn; if no day in that span counts, countsFrom
    // stays invalid.
    for (QDate day = from; day <= givenOn.addYears(19); day = day.addDays(1)) {
        const DoseLine later = lineOf(withDoseOn(day), day);
        if (later.valid) {
            verdict.countsFrom = day;
            break;
        }
        // Reasons are compared by their Chinese text. Only too young, too soon and live-virus
        // spacing can be cured by waiting. A failed standing gives an empty reason, which also
        // stops the search.
        const bool waiting = later.reason == reasonText(int(fc::DoseReason::TooYoung)) ||
                             later.reason == reasonText(int(fc::DoseReason::TooSoon)) ||
                             later.reason == reasonText(int(fc::DoseReason::LiveVirusConflict));
        if (!waiting)
            break; // too old, a vaccine not for this dose, or the series complete
    }
    return verdict;
}

} // namespace mirelto::programme
