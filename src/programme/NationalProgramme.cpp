/*
 * Loads the shipped national schedule once per process and turns its groups and vaccine codes into
 * the names the desk shows. nationalSchedule hands out the single loaded copy, which groupTitle,
 * vaccineTitle, groupOfCode and dosesInGroup then read without changing it. Lookups that miss
 * return a fallback instead of failing: the schedule's own name, the code itself, an empty string,
 * -1 or 0.
 */
#include "NationalProgramme.h"

#include <QHash>

#include <algorithm>
#include <mutex>

namespace mirelto::programme {

namespace {

// The outcome of the one load: the data, the reason it failed, and whether it succeeded.
struct Loaded {
    forecast::ScheduleData data;
    QString error;
    bool ok = false;
};

const Loaded &loaded() {
    static Loaded once;
    static std::once_flag flag;
    // std::call_once runs the load exactly once, even when several threads ask at the same time.
    // The flag is never reset, so a failed load stays failed for the rest of the run.
    std::call_once(flag, [] {
        once.ok = forecast::ScheduleData::load(QStringLiteral(":/forecast/china-nip"), &once.data,
                                               &once.error);
    });
    return once;
}

} // namespace

const forecast::ScheduleData *nationalSchedule(QString *error) {
    const Loaded &l = loaded();
    if (!l.ok) {
        // error may be null; the reason is then dropped, but null is still returned.
        if (error)
            *error = QStringLiteral("国家免疫规划的数据无法读取：%1").arg(l.error);
        return nullptr;
    }
    return &l.data;
}

QString groupTitle(const forecast::ScheduleData &data, int group) {
    static const QHash<QString, QString> titles{
        {QStringLiteral("HepB"), QStringLiteral("乙肝疫苗")},
        {QStringLiteral("BCG"), QStringLiteral("卡介苗")},
        {QStringLiteral("Polio"), QStringLiteral("脊灰疫苗")},
        {QStringLiteral("DTaP"), QStringLiteral("百白破疫苗")},
        {QStringLiteral("MMR"), QStringLiteral("麻腮风疫苗")},
        {QStringLiteral("JE"), QStringLiteral("乙脑疫苗")},
        {QStringLiteral("MenA"), QStringLiteral("A群流脑多糖疫苗")},
        {QStringLiteral("MenAC"), QStringLiteral("A群C群流脑多糖疫苗")},
        {QStringLiteral("HepA"), QStringLiteral("甲肝疫苗")},
        {QStringLiteral("HPV"), QStringLiteral("HPV疫苗")},
    };
    // An index outside the schedule's groups gives an empty title rather than an out-of-range
    // read.
    if (group < 0 || size_t(group) >= data.groups.size())
        return {};
    const QString &name = data.groups[size_t(group)].name;
    // A group name with no entry in the table is shown as itself, so a group the table lacks still
    // gets a title.
    return titles.value(name, name);
}

QString vaccineTitle(const forecast::ScheduleData &data, const QString &code) {
    static const QHash<QString, QString> titles{
        {QStringLiteral("0101"), QStringLiteral("卡介苗")},
        {QStringLiteral("0201"), QStringLiteral("乙肝疫苗（CHO）")},
        {QStringLiteral("0202"), QStringLiteral("乙肝疫苗（酿酒酵母）")},
        {QStringLiteral("0203"), QStringLiteral("乙肝疫苗（汉逊酵母）")},
        {QStringLiteral("0303"), QStringLiteral("脊灰灭活疫苗（IPV）")},
        {QStringLiteral("0306"), QStringLiteral("脊灰灭活疫苗（sIPV）")},
        {QStringLiteral("0311"), QStringLiteral("二价脊灰减毒活疫苗（bOPV）")},
        {QStringLiteral("0402"), QStringLiteral("无细胞百白破疫苗")},
        {QStringLiteral("0601"), QStringLiteral("白破疫苗")},
        {QStringLiteral("5001"), QStringLiteral("百白破-IPV-Hib联合疫苗")},
        {QStringLiteral("1201"), QStringLiteral("麻腮风疫苗")},
        {QStringLiteral("1301"), QStringLiteral("麻腮疫苗")},
        {QStringLiteral("1401"), QStringLiteral("麻风疫苗")},
        {QStringLiteral("1601"), QStringLiteral("A群流脑多糖疫苗")},
        {QStringLiteral("1701"), QStringLiteral("A群C群流脑多糖疫苗")},
        {QStringLiteral("1801"), QStringLiteral("乙脑减毒活疫苗")},
        {QStringLiteral("1802"), QStringLiteral("乙脑灭活疫苗")},
        {QStringLiteral("1901"), QStringLiteral("甲肝减毒活疫苗")},
        {QStringLiteral("1902"), QStringLiteral("甲肝灭活疫苗")},
        {QStringLiteral("5501"), QStringLiteral("双价HPV疫苗")},
    };
    const auto it = titles.constFind(code);
    if (it != titles.constEnd())
        return *it;
    // There are three outcomes: the Chinese name from the table above, the code itself when only
    // the schedule knows it, or an empty string when neither does. For example, a code that the
    // table lacks but codeOf finds comes back unchanged.
    return data.codeOf(code) >= 0 ? code : QString();
}

int groupOfCode(const forecast::ScheduleData &data, forecast::Code code) {
    if (code < 0 || size_t(code) >= data.associations.size())
        return -1;
    // Walks the code's associations in stored order and, for each, the groups in schedule order.
    // The first group that lists the association's antigen wins, so a combined vaccine reports its
    // first matching group.
    for (const forecast::Association &a : data.associations[size_t(code)])
        for (size_t g = 0; g < data.groups.size(); ++g) {
            const std::vector<int> &antigens = data.groups[g].antigens;
            if (std::find(antigens.begin(), antigens.end(), a.antigen) != antigens.end())
                return int(g);
        }
    return -1;
}

int dosesInGroup(const forecast::ScheduleData &data, int group) {
    if (group < 0 || size_t(group) >= data.groups.size())
        return 0;
    size_t most = 0;
    // Only series without the risk flag count. The result is the largest dose count among them
    // across all of the group's antigens; for example, standard series of 3 and 4 doses give 4.
    for (int antigen : data.groups[size_t(group)].antigens)
        for (const forecast::Series &s : data.antigens[size_t(antigen)].series)
            if (!s.risk)
                most = std::max(most, s.doses.size());
    return int(most);
}

} // namespace mirelto::programme
