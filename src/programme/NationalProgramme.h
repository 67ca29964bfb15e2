#pragma once

#include "forecast/ScheduleData.h"

#include <QString>

// The national immunization programme as shipped with the program (the
// engine's data under :/forecast/china-nip), loaded once per run, and the
// Chinese names the desk shows for its vaccines.
namespace mirelto::programme {

// The schedule, or null with the reason when its data cannot be read.
const forecast::ScheduleData *nationalSchedule(QString *error = nullptr);

// The programme's vaccine (one of the schedule's vaccine groups) by its index,
// as the desk names it: 乙肝疫苗, 百白破疫苗 …
QString groupTitle(const forecast::ScheduleData &data, int group);

// A national vaccine code as the desk names it (0303 → 脊灰灭活疫苗（IPV）);
// a code without a Chinese name of ours is shown as itself, an unknown one as "".
QString vaccineTitle(const forecast::ScheduleData &data, const QString &code);

// The vaccine group a code belongs to (the first, for a combined vaccine), or -1.
int groupOfCode(const forecast::ScheduleData &data, forecast::Code code);

// How many doses the group's longest standard series has (for the link editor's choice).
int dosesInGroup(const forecast::ScheduleData &data, int group);

} // namespace mirelto::programme
