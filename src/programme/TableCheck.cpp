/*
 * Checks the clinic's vaccine table against the national programme one birthday at a time. For
 * each day of each year checked, dosesOn has the clinic's rule date every row and keeps the rows
 * linked to a programme vaccine as given doses. The forecast Engine then judges those doses, and
 * Judge turns each dose refused as too young, too soon or too close to a live vaccine into the
 * programme figure it falls short of, with the first day that figure allows. checkBirthday folds
 * these into one TableProblem per row, counting birthdays and keeping the worst case, and
 * checkTable gathers the rows that have any. A Doses list and the engine's per-dose results are
 * read with the same index throughout.
 */
#include "TableCheck.h"

#include "forecast/Engine.h"
#include "programme/NationalProgramme.h"
#include "programme/Standing.h"
#include "text/DateForms.h"

#include <QHash>

#include <algorithm>
#include <vector>

namespace mirelto::programme {

namespace fc = forecast;

namespace {

using Unit = fc::Period::Unit;

// fc::Day values here are Julian day numbers, the form QDate converts to and from.
QDate dateOf(fc::Day day) {
    return QDate::fromJulianDay(day);
}

fc::Day dayOf(QDate date) {
    return static_cast<fc::Day>(date.toJulianDay());
}

// "2个月", "1岁6个月", "28天": a period as the programme's tables say it.
QString periodWords(const fc::Period &period, bool age) {
    // Each term is written in turn with no separator, and a negative count is led by a minus sign.
    // With age set, a year term reads 岁, otherwise 年. Example: one year and six months as an age
    // gives 1岁6个月, and as an interval 1年6个月.
    QString out;
    for (int i = 0; i < period.termCount(); ++i) {
        const fc::Period::Term t = period.term(i);
        if (t.count < 0)
            out += u'-';
        const int n = std::abs(int(t.count));
        switch (t.unit) {
        case Unit::Days:
            out += QStringLiteral("%1天").arg(n);
            break;
        case Unit::Weeks:
            out += QStringLiteral("%1周").arg(n);
            break;
        case Unit::Months:
            out += QStringLiteral("%1个月").arg(n);
            break;
        case Unit::Years:
            out += age ? QStringLiteral("%1岁").arg(n) : QStringLiteral("%1年").arg(n);
            break;
        }
    }
    return out;
}

// A minimum of only months, say 2 months, reads 最小月龄2月龄; any other, say 1 year 6 months, reads
// 最小年龄1岁6个月.
QString minimumAgeWords(const fc::Period &period) {
    if (period.termCount() == 1 && period.term(0).unit == Unit::Months)
        return QStringLiteral("最小月龄%1月龄").arg(period.term(0).count);
    return QStringLiteral("最小年龄%1").arg(periodWords(period, true));
}

// The result is a reference into one of the arguments, so the row it came from must stay alive
// while it is used.
const fc::Period &absoluteMinimum(const fc::Period &absMin, const fc::Period &min) {
    return absMin.isEmpty() ? min : absMin;
}

// Gives the first row, in stored order, whose effective and cessation days both include day (both
// ends inclusive), or null when none does.
template <typename Row> const Row *rowOn(const std::vector<Row> &rows, fc::Day day) {
    for (const Row &r : rows)
        if (r.effective <= day && day <= r.cessation)
            return &r;
    return nullptr;
}

// One birthday's doses: each linked row given on the table's date for it.
struct Doses {
    std::vector<fc::GivenDose> given; // by date, ties in table order
    // Parallel to given: rows[i] is the clinic row that dose i came from, used to file a problem
    // and to name the dose an interval counts from.
    std::vector<int> rows;            // the table row of each
};

// The programme's figure that a dose the engine refused falls short of.
struct Shortfall {
    QString figure;
    QDate required;
    // Stays -1 for an age figure, which counts from birth; otherwise it is an index into Doses.
    int from = -1; // the dose an interval counts from
};

// Holds references to the schedule data and the doses, so it must not outlive them; one Judge
// serves one birthday.
class Judge {
public:
    Judge(const fc::ScheduleData &data, const Doses &doses, fc::Day birth)
        : m_data(data), m_doses(doses), m_birth(birth) {}

    // A live conflict is looked up across the whole dose list. For other reasons, each antigen
    // with a series that refused dose i for the same reason is tried in turn, and the first that
    // yields a figure wins. Returns false when no antigen explains the refusal, and the caller
    // then files nothing.
    bool shortfall(const fc::GroupResult &group, size_t i, fc::DoseReason reason,
                   Shortfall *out) const {
        if (reason == fc::DoseReason::LiveVirusConflict)
            return liveShortfall(i, out);
        for (const fc::AntigenResult &a : group.antigens) {
            if (!a.series || a.doses[i].status != fc::DoseStatus::NotValid ||
                a.doses[i].reason != reason)
                continue;
            // The engine judged the dose against the target after the valid ones before it.
            const size_t target = size_t(std::count_if(
                a.doses.begin(), a.doses.begin() + long(i),
                [](const fc::DoseResult &d) { return d.status == fc::DoseStatus::Valid; }));
            // Example: with dose 0 valid and dose 1 not valid, dose 2 has target 1, the series'
            // second dose. A count past the series' end has no target to read, so that antigen is
            // skipped.
            if (target >= a.series->doses.size())
                continue;
            const fc::TargetDose &dose = a.series->doses[target];
            // TooYoung reads the target's age rows; any other reason reaching here is judged as an
            // interval shortfall.
            const bool found = reason == fc::DoseReason::TooYoung
                                   ? ageShortfall(dose, i, out)
                                   : intervalShortfall(a, dose, i, out);
            if (found)
                return true;
        }
        return false;
    }

private:
    fc::Day dayAt(size_t i) const { return m_doses.given[i].date; }

    // The required day is birth plus the minimum age, with month ends following the programme's
    // policy. Example: for a child born on the 5th, a 2-month minimum gives the 5th two months
    // later, so a table date on the 1st of that month is 4 days short. There is no shortfall when
    // no age row covers the dose date or the date already meets the minimum.
    bool ageShortfall(const fc::TargetDose &dose, size_t i, Shortfall *out) const {
        const fc::AgeRow *age = rowOn(dose.ages, dayAt(i));
        if (!age)
            return false;
        const fc::Period &min = absoluteMinimum(age->absMin, age->min);
        const fc::Day required = min.addTo(m_birth, m_data.policy.monthEnd);
        if (dayAt(i) >= required)
            return false;
        *out = {minimumAgeWords(min), dateOf(required), -1};
        return true;
    }

    bool intervalShortfall(const fc::AntigenResult &a, const fc::TargetDose &dose, size_t i,
                           Shortfall *out) const {
        // Every interval row in force on the dose date is tried. The first one whose from-dose
        // exists and whose minimum the dose misses gives the figure.
        for (const fc::IntervalRow &interval : dose.intervals) {
            if (interval.effective > dayAt(i) || dayAt(i) > interval.cessation)
                continue;
            const int from = fromDose(a, interval, i);
            if (from < 0)
                continue;
            const fc::Period &min = absoluteMinimum(interval.absMin, interval.min);
            const fc::Day required = min.addTo(dayAt(size_t(from)), m_data.policy.monthEnd);
            if (dayAt(i) >= required)
                continue;
            // 第N剂 names a counted target dose, and any other interval is worded 上一剂. Example: a
            // 28-day minimum from a dose on day D gives a required day of D+28 and reads
            // 与上一剂最小间隔28天.
            const QString which = interval.from == fc::IntervalRow::From::TargetDose
                                      ? QStringLiteral("第%1剂").arg(interval.targetDose)
                                      : QStringLiteral("上一剂");
            *out = {QStringLiteral("与%1最小间隔%2").arg(which, periodWords(min, false)),
                    dateOf(required), from};
            return true;
        }
        return false;
    }

    // The dose before i that an interval counts from, or -1.
    int fromDose(const fc::AntigenResult &a, const fc::IntervalRow &interval, size_t i) const {
        // Walks back from the dose just before i to the first; the j-- > 0 test stops at zero
        // without wrapping the unsigned index.
        for (size_t j = i; j-- > 0;) {
            const fc::DoseResult &d = a.doses[j];
            switch (interval.from) {
            // Previous: the nearest earlier dose the engine evaluated at all, whether valid or
            // not.
            case fc::IntervalRow::From::Previous:
                if (d.status != fc::DoseStatus::NotEvaluated)
                    return int(j);
                break;
            // TargetDose: the nearest earlier valid dose that satisfied the interval's target
            // number.
            case fc::IntervalRow::From::TargetDose:
                if (d.status == fc::DoseStatus::Valid && d.target == interval.targetDose)
                    return int(j);
                break;
            // MostRecent: the nearest earlier dose whose code is among the interval's codes.
            case fc::IntervalRow::From::MostRecent: {
                const auto &codes = interval.codes;
                if (std::find(codes.begin(), codes.end(), m_doses.given[j].code) != codes.end())
                    return int(j);
                break;
            }
            // An interval counted from an observation is never reported.
            case fc::IntervalRow::From::Observation:
                return -1;
            }
        }
        return -1;
    }

    // Conflicts are listed per code, so a negative code or one past the list has none. Walking
    // back, each dose on an earlier day is matched against the conflicts of dose i's code. The
    // window runs from begin to minEnd after that dose, with the end excluded. The first hit
    // reports minEnd as the figure and the window's end as the required day.
    bool liveShortfall(size_t i, Shortfall *out) const {
        const fc::Code code = m_doses.given[i].code;
        if (code < 0 || size_t(code) >= m_data.liveConflicts.size())
            return false;
        for (size_t j = i; j-- > 0;) {
            if (dayAt(j) >= dayAt(i))
                continue; // the same day is no conflict
            for (const fc::LiveConflict &c : m_data.liveConflicts[size_t(code)]) {
                if (c.previous != m_doses.given[j].code)
                    continue;
                const fc::Day begin = c.begin.addTo(dayAt(j), m_data.policy.monthEnd);
                const fc::Day end = c.minEnd.addTo(dayAt(j), m_data.policy.monthEnd);
                if (dayAt(i) >= begin && dayAt(i) < end) {
                    *out = {QStringLiteral("与上一剂活疫苗最小间隔%1")
                                .arg(periodWords(c.minEnd, false)),
                            dateOf(end), int(j)};
                    return true;
                }
            }
        }
        return false;
    }

    const fc::ScheduleData &m_data;
    const Doses &m_doses;
    fc::Day m_birth;
};

// Only these three refusals count as faults of the table's timing; a dose refused for any other
// reason is not reported.
bool tableFault(fc::DoseReason reason) {
    return reason == fc::DoseReason::TooYoung || reason == fc::DoseReason::TooSoon ||
           reason == fc::DoseReason::LiveVirusConflict;
}

// The table's rows by name, each name's rows in table order.
using RowsByName = QHash<QString, QList<int>>;

// One walk of the clinic's rule gives every row's date, in the order a child
// meets them (ties in table order).
Doses dosesOn(const fc::ScheduleData &data, const schedule::ScheduleInputs &inputs,
              const QList<Link> &links, const RowsByName &rowsByName) {
    Doses doses;
    const schedule::ScheduleResult dates = schedule::DateOut(inputs);
    QHash<QString, int> met; // how many rows of a name were met
    for (const schedule::ScheduleEntry &entry : dates.entries) {
        const QList<int> &named = rowsByName[entry.name];
        // The k-th entry of a name is taken as that name's k-th row, and an entry beyond that
        // name's rows gets -1 and is dropped. Unlinked rows, entries without a valid date or dated
        // before birth, and links whose code the programme data does not know are dropped too.
        const int r = named.value(met[entry.name]++, -1);
        if (r < 0 || !links.at(r).linked() || !entry.date.isValid() || entry.date < inputs.bornDate)
            continue;
        const fc::Code code = data.codeOf(links.at(r).code);
        if (code < 0)
            continue;
        // given and rows are pushed together so they stay parallel.
        doses.given.push_back({dayOf(entry.date), links.at(r).code, code});
        doses.rows.push_back(r);
    }
    return doses;
}

// Adds one birthday's problems to the problems by row.
bool checkBirthday(const fc::ScheduleData &data, const schedule::ScheduleInputs &inputs,
                   const QList<Link> &links, const RowsByName &rowsByName,
                   QList<TableProblem> *byRow, QString *error) {
    const Doses doses = dosesOn(data, inputs, links, rowsByName);
    // A birthday whose table gives no programme dose has nothing to judge and succeeds.
    if (doses.given.empty())
        return true;
    const fc::Day birth = dayOf(inputs.bornDate);
    fc::Patient patient;
    patient.birth = birth;
    patient.gender = 'F'; // so that a girls' vaccine is judged too
    std::vector<fc::GroupResult> groups;
    // The assessment day is the last dose's date, so every dose is judged; an engine error ends
    // the whole check with its message.
    if (!fc::Engine(data).evaluate(patient, doses.given, doses.given.back().date, -1, &groups,
                                   error))
        return false;
    const Judge judge(data, doses, birth);
    for (size_t i = 0; i < doses.given.size(); ++i) {
        // Only the result of the group that the dose's vaccine belongs to is read for that dose.
        const int group = groupOfCode(data, doses.given[i].code);
        for (const fc::GroupResult &g : groups) {
            if (g.group != group || g.doses[i].status != fc::DoseStatus::NotValid ||
                !tableFault(g.doses[i].reason))
                continue;
            Shortfall s;
            if (!judge.shortfall(g, i, g.doses[i].reason, &s))
                continue;
            // byRow is indexed by table row, so every dose and birthday of one row folds into one
            // problem.
            TableProblem &p = (*byRow)[doses.rows[i]];
            const QDate date = dateOf(doses.given[i].date);
            ++p.birthdays;
            // The first birthday always fills the problem; a later one replaces it only when it
            // falls strictly more days short. Example: with 4 days short kept, a birthday 6 days
            // short replaces it, while another 4 days short does not, so ties keep the earlier
            // birthday.
            if (p.birthdays > 1 && date.daysTo(s.required) <= p.daysShort())
                continue;
            p.reason = reasonText(int(g.doses[i].reason));
            p.figure = s.figure;
            p.birth = inputs.bornDate;
            p.date = date;
            p.required = s.required;
            // For an interval, this is the name of the row whose dose it counts from and that
            // dose's table date; both stay empty for an age.
            p.from = s.from >= 0 ? inputs.rows.at(doses.rows[size_t(s.from)]).name : QString();
            p.fromDate = s.from >= 0 ? dateOf(doses.given[size_t(s.from)].date) : QDate();
        }
    }
    return true;
}

} // namespace

// The first arg call fills %1 to %5; the next two fill %6 with the days short and %7 with the
// birthday count. The worst case adds the from-row and its date in brackets only for an interval.
QString TableProblem::text() const {
    QString worst = QStringLiteral("出生于%1的儿童，本表定于%2接种")
                        .arg(text::forms::longDate(birth), text::forms::longDate(date));
    if (!from.isEmpty())
        worst += QStringLiteral("（%1定于%2）").arg(from, text::forms::longDate(fromDate));
    return QStringLiteral("%1：%2（%3）。最不利的情况：%4，按规划应在%5或以后，早了%6天；"
                          "所查出生日中有%7个如此。")
        .arg(row, reason, figure, worst, text::forms::longDate(required))
        .arg(daysShort())
        .arg(birthdays);
}

// Linear search by the row's name; the first match is returned, or null when none matches.
const TableProblem *TableCheck::problemOf(const QString &row) const {
    for (const TableProblem &p : problems)
        if (p.row == row)
            return &p;
    return nullptr;
}

// Gives the first leap year and the first common year from today's year on, earlier first.
// Example: in a leap year the pair is that year and the next; in the year after a leap year it is
// that year and the leap year three years on.
QList<int> yearsToCheck(QDate today) {
    int leap = today.year();
    while (!QDate::isLeapYear(leap))
        ++leap;
    int common = today.year();
    while (QDate::isLeapYear(common))
        ++common;
    return {std::min(leap, common), std::max(leap, common)};
}

TableCheck checkTable(const QList<schedule::VaccineRow> &rows, const ProgrammeLinks &links,
                      const QList<int> &years, const std::atomic<bool> *stop) {
    TableCheck check;
    check.years = years;
    // When the national schedule cannot be loaded, the check comes back not ok, with its error and
    // years but no birthdays.
    const fc::ScheduleData *data = nationalSchedule(&check.error);
    return data ? checkTable(*data, rows, links, years, stop) : check;
}

TableCheck checkTable(const fc::ScheduleData &data, const QList<schedule::VaccineRow> &rows,
                      const ProgrammeLinks &links, const QList<int> &years,
                      const std::atomic<bool> *stop) {
    TableCheck check;
    check.years = years;
    QStringList names;
    RowsByName rowsByName;
    // rowsByName keeps each name's rows in table order, which dosesOn relies on to match a name's
    // entries to rows.
    for (int r = 0; r < rows.size(); ++r) {
        names << rows.at(r).name;
        rowsByName[rows.at(r).name] << r;
    }
    // A table whose rows refer to one another in a loop is refused before any birthday is tried.
    const QStringList loop = schedule::findReferenceLoop(rows);
    if (!loop.isEmpty()) {
        check.error = schedule::referenceLoopMessage(loop);
        return check;
    }
    const QList<Link> linked = links.linksFor(names);
    // One slot per table row, later reduced to the rows that showed a problem.
    QList<TableProblem> byRow(rows.size());
    schedule::ScheduleInputs inputs;
    inputs.rows = rows;
    for (int year : years) {
        // Walks every day of the year, so 365 or 366 birthdays; the stop flag is read before each
        // one, and a stop returns with no problems collected.
        for (QDate birth(year, 1, 1); birth.year() == year; birth = birth.addDays(1)) {
            if (stop && stop->load()) {
                check.error = QStringLiteral("核对已停止。");
                return check;
            }
            inputs.bornDate = birth;
            inputs.cardDate = birth; // carded at birth: no date is lifted by a later card
            // An engine failure returns at once, with error set and ok still false.
            if (!checkBirthday(data, inputs, linked, rowsByName, &byRow, &check.error))
                return check;
            ++check.birthdays;
        }
    }
    // Only rows with at least one problem birthday are kept, in table order, and only these get
    // their row name.
    for (int r = 0; r < rows.size(); ++r) {
        if (byRow.at(r).birthdays == 0)
            continue;
        byRow[r].row = rows.at(r).name;
        check.problems << byRow.at(r);
    }
    // ok is set only after every birthday has been judged.
    check.ok = true;
    return check;
}

} // namespace mirelto::programme
