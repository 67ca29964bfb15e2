#pragma once

#include "programme/ChildDoses.h"
#include "programme/ProgrammeLinks.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

namespace mirelto::forecast {
struct ScheduleData;
}

// A child's standing in the programme on a given day: each programme dose
// given, valid or not and why, and each programme vaccine complete, due, or no
// longer given.
namespace mirelto::programme {

struct DoseLine {
    QString row;     // the clinic's vaccine the dose was given as
    QString vaccine; // the programme's vaccine (乙肝疫苗 …)
    int group = -1;  // its index among the schedule's vaccine groups
    QDate date;
    bool valid = false;
    int countsAs = 0; // the programme dose it counts as; 0 when not valid
    QString reason;   // why it does not count; empty when valid
};

enum class VaccineState { Due, Complete, AgedOut, Immune, Contraindicated, NotApplicable };

struct VaccineLine {
    int group = -1;
    QString vaccine;
    VaccineState state = VaccineState::NotApplicable;
    int validDoses = 0;
    int nextDose = 0;  // the programme dose due next, when Due
    QDate earliest;    // from when it counts
    QDate recommended; // when it is due
    QDate overdue;     // from when it is overdue (invalid when the dose has no such age)
    QDate latest;      // the last day it may be given (invalid when no limit)

    // 已完成 / 第2剂 … as the desk says it.
    QString stateText() const;
};

struct Standing {
    bool ok = false;
    QString error;
    QDate asOf;
    QList<DoseLine> doses;       // programme doses given, by date
    QList<VaccineLine> vaccines; // every programme vaccine, in the schedule's order
};

// The clinic's rows read through the links once for many standings: each row's
// programme code and its code in the schedule, looked up by the row's name the
// first time it is met (a name the links do not hold is read for what it
// proposes, which takes a pattern match). One per thread: the lookups fill it.
class PreparedLinks {
public:
    PreparedLinks(const forecast::ScheduleData &data, const ProgrammeLinks &links);

    struct Row {
        QString code;      // the programme's vaccine code; empty outside the programme
        int interned = -1; // the code in the schedule; -1 when it has none
    };
    // The reference holds until the next lookup.
    const Row &rowOf(const QString &row) const;

    const forecast::ScheduleData &data() const { return m_data; }

private:
    const forecast::ScheduleData &m_data;
    const ProgrammeLinks &m_links;
    mutable QHash<QString, Row> m_rows;
};

// The Chinese words for why a dose does not count (未到最小月龄 …).
QString reasonText(int reason);

// The standing of `child` on `asOf` under the national programme, with the
// clinic's rows read through `links`. Doses of rows outside the programme and
// doses after asOf are left out.
Standing standingOf(const Child &child, const ProgrammeLinks &links, QDate asOf);
Standing standingOf(const forecast::ScheduleData &data, const Child &child,
                    const ProgrammeLinks &links, QDate asOf);
// The same for one of many children, with the links prepared once.
Standing standingOf(const Child &child, const PreparedLinks &links, QDate asOf);

// What giving a dose of `row` on `givenOn` would mean.
struct DoseVerdict {
    bool inProgramme = false; // the row stands for a programme dose
    bool valid = true;
    QString reason;    // why it would not count
    QDate countsFrom;  // the first day it would count (invalid when never)
    QString completes; // "乙肝疫苗全程接种完成" when this dose completes the vaccine
    QString error;     // the check could not be made (unknown data)
};
DoseVerdict checkNewDose(const Child &child, const ProgrammeLinks &links, const QString &row,
                         QDate givenOn);

} // namespace mirelto::programme
