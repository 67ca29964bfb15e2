#include "forecast/ScheduleData.h"

#include <QDate>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// Reading the JSON folder into ScheduleData. Every failure names the file and
// the element, so that whoever edits the data finds the line.
namespace mirelto::forecast {

namespace {

struct LoadError {
    QString message;
};

class Reader {
public:
    Reader(ScheduleData *data, QString file, QHash<QString, Period> *periods)
        : m_data(data), m_file(std::move(file)), m_periods(periods) {}

    [[noreturn]] void fail(const QString &element, const QString &what) const {
        throw LoadError{QStringLiteral("%1：%2 %3").arg(m_file, element, what)};
    }

    Period period(const QJsonObject &o, const char *key, const QString &where) const {
        const QString text = o.value(QLatin1String(key)).toString();
        // The same few periods recur thousands of times in a schedule.
        const auto known = m_periods->constFind(text);
        if (known != m_periods->constEnd())
            return *known;
        Period p;
        if (!Period::parse(text, &p))
            fail(where + u'/' + QLatin1String(key),
                 QStringLiteral("的时间段“%1”无法识别").arg(text));
        m_periods->insert(text, p);
        return p;
    }

    Day date(const QJsonObject &o, const char *key, Day fallback, const QString &where) const {
        const QString text = o.value(QLatin1String(key)).toString();
        const Day day = parseCompact(text, fallback);
        if (day == 0 && !text.trimmed().isEmpty())
            fail(where + u'/' + QLatin1String(key), QStringLiteral("的日期“%1”无法识别").arg(text));
        return day;
    }

    Code code(const QString &cvx, const QString &where) const {
        const Code c = m_data->codeOf(cvx);
        if (c < 0)
            fail(where, QStringLiteral("的疫苗代码“%1”不在疫苗表中").arg(cvx));
        return c;
    }

    std::vector<Code> codeList(const QString &text, const QString &where) const {
        std::vector<Code> codes;
        for (const QString &part : text.split(u';', Qt::SkipEmptyParts))
            if (!part.trimmed().isEmpty())
                codes.push_back(code(part.trimmed(), where));
        return codes;
    }

    static int observation(const QJsonValue &v) { return v.toString().trimmed().toInt(); }

    const QString &file() const { return m_file; }

    ScheduleData *m_data;
    QString m_file;
    QHash<QString, Period> *m_periods;
};

QJsonObject readJson(const QString &dir, const QString &name) {
    QFile file(dir + u'/' + name);
    if (!file.open(QIODevice::ReadOnly))
        throw LoadError{QStringLiteral("%1：文件无法打开（%2）").arg(name, file.errorString())};
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (!doc.isObject())
        throw LoadError{QStringLiteral("%1：不是有效的 JSON（%2，位置 %3）")
                            .arg(name, parseError.errorString())
                            .arg(parseError.offset)};
    return doc.object();
}

Code intern(ScheduleData *data, const QString &cvx) {
    const QString key = cvx.trimmed();
    auto it = data->codeIndex.constFind(key);
    if (it != data->codeIndex.constEnd())
        return *it;
    const Code c = static_cast<Code>(data->cvxCodes.size());
    data->cvxCodes.push_back(key);
    data->associations.emplace_back();
    data->liveConflicts.emplace_back();
    data->codeIndex.insert(key, c);
    return c;
}

bool yes(const QJsonValue &v) {
    return v.toString().trimmed().compare(u"Yes", Qt::CaseInsensitive) == 0 ||
           v.toString().trimmed().compare(u"Y", Qt::CaseInsensitive) == 0;
}

void readSchedule(const QString &dir, ScheduleData *data, QHash<QString, Period> *periods) {
    const QString name = QStringLiteral("schedule.json");
    const QJsonObject root = readJson(dir, name);
    Reader r(data, name, periods);
    const QJsonArray maps = root.value(u"cvxToAntigenMap").toObject().value(u"cvxMap").toArray();
    for (const QJsonValue &v : maps)
        intern(data, v.toObject().value(u"cvx").toString());
    // Antigens are known by name from index.json; associations are read after them.
    QHash<QString, int> antigenIndex;
    for (int i = 0; i < static_cast<int>(data->antigens.size()); ++i)
        antigenIndex.insert(data->antigens[size_t(i)].name, i);
    for (const QJsonValue &v : maps) {
        const QJsonObject m = v.toObject();
        const QString cvx = m.value(u"cvx").toString();
        const QString where = QStringLiteral("cvxMap[%1]").arg(cvx);
        for (const QJsonValue &a : m.value(u"association").toArray()) {
            const QJsonObject ao = a.toObject();
            const QString antigen = ao.value(u"antigen").toString();
            if (!antigenIndex.contains(antigen))
                r.fail(where, QStringLiteral("的抗原“%1”未在 index.json 中列出").arg(antigen));
            Association assoc;
            assoc.antigen = antigenIndex.value(antigen);
            assoc.beginAge = r.period(ao, "associationBeginAge", where);
            assoc.endAge = r.period(ao, "associationEndAge", where);
            data->associations[size_t(data->codeOf(cvx))].push_back(assoc);
        }
    }
    const QJsonArray conflicts =
        root.value(u"liveVirusConflicts").toObject().value(u"liveVirusConflict").toArray();
    for (const QJsonValue &v : conflicts) {
        const QJsonObject c = v.toObject();
        const QString where = QStringLiteral("liveVirusConflict");
        LiveConflict lc;
        lc.previous = intern(data, c.value(u"previous").toObject().value(u"cvx").toString());
        const Code current = intern(data, c.value(u"current").toObject().value(u"cvx").toString());
        lc.begin = r.period(c, "conflictBeginInterval", where);
        lc.minEnd = r.period(c, "minConflictEndInterval", where);
        lc.end = r.period(c, "conflictEndInterval", where);
        data->liveConflicts[size_t(current)].push_back(lc);
    }
    for (const QJsonValue &v :
         root.value(u"vaccineGroups").toObject().value(u"vaccineGroup").toArray()) {
        VaccineGroup g;
        g.name = v.toObject().value(u"name").toString();
        g.administerFull = yes(v.toObject().value(u"administerFullVaccineGroup"));
        data->groups.push_back(g);
    }
    for (const QJsonValue &v :
         root.value(u"vaccineGroupToAntigenMap").toObject().value(u"vaccineGroupMap").toArray()) {
        const QJsonObject m = v.toObject();
        const int g = data->groupIndex(m.value(u"name").toString());
        if (g < 0)
            r.fail(QStringLiteral("vaccineGroupMap[%1]").arg(m.value(u"name").toString()),
                   QStringLiteral("不是已列出的疫苗组"));
        for (const QJsonValue &a : m.value(u"antigen").toArray()) {
            if (!antigenIndex.contains(a.toString()))
                r.fail(QStringLiteral("vaccineGroupMap[%1]").arg(m.value(u"name").toString()),
                       QStringLiteral("的抗原“%1”未在 index.json 中列出").arg(a.toString()));
            data->groups[size_t(g)].antigens.push_back(antigenIndex.value(a.toString()));
        }
    }
}

IntervalRow readInterval(const Reader &r, const QJsonObject &o, const QString &where) {
    IntervalRow row;
    const QString target = o.value(u"fromTargetDose").toString().trimmed();
    const QString recent = o.value(u"fromMostRecent").toString().trimmed();
    const QJsonObject obs = o.value(u"fromRelevantObs").toObject();
    if (!target.isEmpty()) {
        row.from = IntervalRow::From::TargetDose;
        row.targetDose = target.toInt();
        if (row.targetDose <= 0)
            r.fail(where + QStringLiteral("/fromTargetDose"),
                   QStringLiteral("的剂次“%1”无法识别").arg(target));
    } else if (!recent.isEmpty()) {
        row.from = IntervalRow::From::MostRecent;
        row.codes = r.codeList(recent, where + QStringLiteral("/fromMostRecent"));
    } else if (!obs.isEmpty()) {
        row.from = IntervalRow::From::Observation;
        row.observation = Reader::observation(obs.value(u"code"));
    }
    row.absMin = r.period(o, "absMinInt", where);
    row.min = r.period(o, "minInt", where);
    row.earliestRec = r.period(o, "earliestRecInt", where);
    row.latestRec = r.period(o, "latestRecInt", where);
    row.override =
        o.value(u"intervalPriority").toString().contains(u"override", Qt::CaseInsensitive);
    row.effective = r.date(o, "effectiveDate", kNoMinDay, where);
    row.cessation = r.date(o, "cessationDate", kNoMaxDay, where);
    if (row.absMin.isEmpty() && !row.min.isEmpty())
        row.absMin = row.min.minusDays(r.m_data->policy.gracePeriodDays);
    return row;
}

std::vector<VaccineRule> readVaccines(const Reader &r, const QJsonArray &list,
                                      const QString &where) {
    std::vector<VaccineRule> rules;
    for (const QJsonValue &v : list) {
        const QJsonObject o = v.toObject();
        VaccineRule rule;
        rule.code = r.code(o.value(u"cvx").toString(), where);
        rule.beginAge = r.period(o, "beginAge", where);
        rule.endAge = r.period(o, "endAge", where);
        rule.forecast = yes(o.value(u"forecastVaccineType"));
        rules.push_back(rule);
    }
    return rules;
}

Condition readCondition(const Reader &r, const QJsonObject &o, const QString &where) {
    Condition c;
    const QString type = o.value(u"conditionType").toString().trimmed().toLower();
    if (type == u"age")
        c.type = Condition::Type::Age;
    else if (type == u"interval")
        c.type = Condition::Type::Interval;
    else if (type == u"vaccine count by age")
        c.type = Condition::Type::CountByAge;
    else if (type.startsWith(u"vaccine count by date"))
        c.type = Condition::Type::CountByDate; // "... and age" also checks the ages below
    else if (type == u"completed series")
        c.type = Condition::Type::CompletedSeries;
    else
        r.fail(where + QStringLiteral("/conditionType"),
               QStringLiteral("的条件类型“%1”无法识别").arg(type));
    c.startDate = r.date(o, "startDate", kNoMinDay, where);
    c.endDate = r.date(o, "endDate", kNoMaxDay, where);
    c.beginAge = r.period(o, "beginAge", where);
    c.endAge = r.period(o, "endAge", where);
    c.interval = r.period(o, "interval", where);
    c.doseCount = o.value(u"doseCount").toString().toInt();
    c.validOnly =
        o.value(u"doseType").toString().trimmed().compare(u"Valid", Qt::CaseInsensitive) == 0;
    const QString logic = o.value(u"doseCountLogic").toString().trimmed().toLower();
    c.logic = logic.startsWith(u"equal")  ? Condition::Logic::Equal
              : logic.startsWith(u"less") ? Condition::Logic::Less
                                          : Condition::Logic::Greater;
    c.codes =
        r.codeList(o.value(u"vaccineTypes").toString(), where + QStringLiteral("/vaccineTypes"));
    for (const QString &g : o.value(u"seriesGroups").toString().split(u';', Qt::SkipEmptyParts))
        if (!g.trimmed().isEmpty())
            c.seriesGroups.push_back(g.trimmed().toInt());
    return c;
}

ConditionalSkip readSkip(const Reader &r, const QJsonObject &o, const QString &where) {
    ConditionalSkip skip;
    const QString context = o.value(u"context").toString().trimmed().toLower();
    skip.forEvaluation = context != u"forecast";
    skip.forForecast = context != u"evaluation";
    skip.allSets =
        o.value(u"setLogic").toString().trimmed().compare(u"AND", Qt::CaseInsensitive) == 0;
    for (const QJsonValue &sv : o.value(u"set").toArray()) {
        const QJsonObject so = sv.toObject();
        const QString setWhere =
            where + QStringLiteral("/set[%1]").arg(so.value(u"setID").toString());
        ConditionSet set;
        set.effective = r.date(so, "effectiveDate", kNoMinDay, setWhere);
        set.cessation = r.date(so, "cessationDate", kNoMaxDay, setWhere);
        set.allConditions =
            so.value(u"conditionLogic").toString().trimmed().compare(u"OR", Qt::CaseInsensitive) !=
            0;
        for (const QJsonValue &cv : so.value(u"condition").toArray())
            set.conditions.push_back(readCondition(r, cv.toObject(), setWhere));
        skip.sets.push_back(std::move(set));
    }
    return skip;
}

TargetDose readDose(const Reader &r, const QJsonObject &o, const QString &where) {
    TargetDose dose;
    dose.number =
        o.value(u"doseNumber").toString().remove(QStringLiteral("Dose")).trimmed().toInt();
    dose.recurring = yes(o.value(u"recurringDose"));
    const QJsonObject season = o.value(u"seasonalRecommendation").toObject();
    if (!season.isEmpty()) {
        dose.seasonStart =
            r.date(season, "startDate", 0, where + QStringLiteral("/seasonalRecommendation"));
        dose.seasonEnd =
            r.date(season, "endDate", 0, where + QStringLiteral("/seasonalRecommendation"));
    }
    const int grace = r.m_data->policy.gracePeriodDays;
    for (const QJsonValue &v : o.value(u"age").toArray()) {
        const QJsonObject a = v.toObject();
        AgeRow row;
        row.absMin = r.period(a, "absMinAge", where);
        row.min = r.period(a, "minAge", where);
        row.earliestRec = r.period(a, "earliestRecAge", where);
        row.latestRec = r.period(a, "latestRecAge", where);
        row.max = r.period(a, "maxAge", where);
        row.effective = r.date(a, "effectiveDate", kNoMinDay, where);
        row.cessation = r.date(a, "cessationDate", kNoMaxDay, where);
        if (row.absMin.isEmpty() && !row.min.isEmpty())
            row.absMin = row.min.minusDays(grace);
        dose.ages.push_back(row);
    }
    for (const QJsonValue &v : o.value(u"interval").toArray())
        dose.intervals.push_back(
            readInterval(r, v.toObject(), where + QStringLiteral("/interval")));
    for (const QJsonValue &v : o.value(u"allowableInterval").toArray())
        dose.allowableIntervals.push_back(
            readInterval(r, v.toObject(), where + QStringLiteral("/allowableInterval")));
    dose.preferable = readVaccines(r, o.value(u"preferableVaccine").toArray(),
                                   where + QStringLiteral("/preferableVaccine"));
    dose.allowable = readVaccines(r, o.value(u"allowableVaccine").toArray(),
                                  where + QStringLiteral("/allowableVaccine"));
    for (const QJsonValue &v : o.value(u"inadvertentVaccine").toArray())
        dose.inadvertent.push_back(r.code(v.toObject().value(u"cvx").toString(),
                                          where + QStringLiteral("/inadvertentVaccine")));
    for (const QJsonValue &v : o.value(u"conditionalSkip").toArray())
        dose.skips.push_back(readSkip(r, v.toObject(), where + QStringLiteral("/conditionalSkip")));
    return dose;
}

Series readSeries(const Reader &r, const QJsonObject &o) {
    Series s;
    s.name = o.value(u"seriesName").toString();
    const QString where = QStringLiteral("series“%1”").arg(s.name);
    s.risk = o.value(u"seriesType").toString().trimmed().compare(u"Risk", Qt::CaseInsensitive) == 0;
    s.evaluationOnly = o.value(u"seriesType")
                           .toString()
                           .trimmed()
                           .compare(u"Evaluation Only", Qt::CaseInsensitive) == 0;
    const QJsonObject select = o.value(u"selectSeries").toObject();
    s.isDefault = yes(select.value(u"defaultSeries"));
    s.productPath = yes(select.value(u"productPath"));
    s.group = select.value(u"seriesGroup").toString().toInt();
    const QString priority = select.value(u"seriesPriority").toString().trimmed();
    s.priority = priority.isEmpty() ? 'Z' : char(priority.at(0).toLatin1());
    s.preference = select.value(u"seriesPreference").toString().toInt();
    s.minAgeToStart = r.period(select, "minAgeToStart", where);
    s.maxAgeToStart = r.period(select, "maxAgeToStart", where);
    for (const QJsonValue &g : o.value(u"requiredGender").toArray()) {
        const QString gender = g.toString().trimmed().toLower();
        if (gender.startsWith(u'f'))
            s.requiredGender = 'F';
        else if (gender.startsWith(u'm'))
            s.requiredGender = 'M';
    }
    for (const QJsonValue &v : o.value(u"indication").toArray()) {
        const QJsonObject io = v.toObject();
        Indication ind;
        ind.observation =
            Reader::observation(io.value(u"observationCode").toObject().value(u"code"));
        ind.beginAge = r.period(io, "beginAge", where + QStringLiteral("/indication"));
        ind.endAge = r.period(io, "endAge", where + QStringLiteral("/indication"));
        s.indications.push_back(ind);
    }
    for (const QJsonValue &v : o.value(u"seriesDose").toArray()) {
        const QJsonObject d = v.toObject();
        s.doses.push_back(readDose(r, d, where + u'/' + d.value(u"doseNumber").toString()));
    }
    for (const TargetDose &d : s.doses)
        for (const ConditionalSkip &skip : d.skips)
            for (const ConditionSet &set : skip.sets)
                for (const Condition &c : set.conditions)
                    s.asksCompletedSeries |= c.type == Condition::Type::CompletedSeries;
    return s;
}

void readAntigen(const QString &dir, const QString &file, Antigen *antigen, ScheduleData *data,
                 QHash<QString, Period> *periods) {
    const QJsonObject root = readJson(dir, file);
    Reader r(data, file, periods);
    const QJsonObject immunity = root.value(u"immunity").toObject();
    for (const QJsonValue &v : immunity.value(u"clinicalHistory").toArray())
        antigen->immunityObservations.push_back(
            Reader::observation(v.toObject().value(u"guidelineCode")));
    for (const QJsonValue &v : immunity.value(u"dateOfBirth").toArray()) {
        const QJsonObject b = v.toObject();
        const QString text = b.value(u"immunityBirthDate").toString().trimmed();
        QDate date = QDate::fromString(text, QStringLiteral("MM/dd/yyyy"));
        if (!date.isValid())
            date = QDate::fromString(text, QStringLiteral("yyyyMMdd"));
        if (!date.isValid())
            r.fail(QStringLiteral("immunity/immunityBirthDate"),
                   QStringLiteral("的日期“%1”无法识别").arg(text));
        antigen->immunityBirthDate = static_cast<Day>(date.toJulianDay());
        for (const QJsonValue &e : b.value(u"exclusion").toArray())
            antigen->immunityExclusions.push_back(
                Reader::observation(e.toObject().value(u"exclusionCode")));
    }
    const QJsonObject contra = root.value(u"contraindications").toObject();
    for (const char *level : {"vaccineGroup", "vaccine"}) {
        const QString where = QStringLiteral("contraindications/") + QLatin1String(level);
        for (const QJsonValue &v :
             contra.value(QLatin1String(level)).toObject().value(u"contraindication").toArray()) {
            const QJsonObject c = v.toObject();
            AgeWindowedObservation obs;
            obs.observation = Reader::observation(c.value(u"observationCode"));
            obs.beginAge = r.period(c, "beginAge", where);
            obs.endAge = r.period(c, "endAge", where);
            for (const QJsonValue &cv : c.value(u"contraindicatedVaccine").toArray())
                obs.codes.push_back(r.code(cv.toObject().value(u"cvx").toString(), where));
            if (QLatin1String(level) == QLatin1String("vaccine") && obs.codes.empty())
                continue;
            antigen->contraindications.push_back(obs);
        }
    }
    for (const QJsonValue &v : root.value(u"series").toArray())
        antigen->series.push_back(readSeries(r, v.toObject()));
}

void readPolicy(const QJsonObject &index, ScheduleData *data) {
    if (!index.contains(u"policy"))
        return;
    const QJsonObject p = index.value(u"policy").toObject();
    if (p.contains(u"gracePeriodDays")) {
        const QJsonValue grace = p.value(u"gracePeriodDays");
        if (!grace.isDouble() || grace.toInt(-1) < 0 || grace.toInt() > 365)
            throw LoadError{
                QStringLiteral("index.json：policy/gracePeriodDays 应为 0 到 365 的整数")};
        data->policy.gracePeriodDays = grace.toInt();
    }
    if (p.contains(u"monthEnd")) {
        const QString rule = p.value(u"monthEnd").toString();
        if (rule == u"firstOfNextMonth")
            data->policy.monthEnd = MonthEnd::FirstOfNextMonth;
        else if (rule == u"clampToLastDay")
            data->policy.monthEnd = MonthEnd::ClampToLastDay;
        else
            throw LoadError{QStringLiteral("index.json：policy/monthEnd 的值“%1”无法识别"
                                           "（应为 firstOfNextMonth 或 clampToLastDay）")
                                .arg(rule)};
    }
}

} // namespace

int ScheduleData::groupIndex(const QString &name) const {
    for (size_t i = 0; i < groups.size(); ++i)
        if (groups[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

bool ScheduleData::load(const QString &dir, ScheduleData *out, QString *error) {
    ScheduleData data;
    try {
        const QJsonObject index = readJson(dir, QStringLiteral("index.json"));
        data.version = index.value(u"supportingDataVersion").toString();
        readPolicy(index, &data);
        const QJsonArray list = index.value(u"antigens").toArray();
        if (list.isEmpty())
            throw LoadError{QStringLiteral("index.json：antigens 为空")};
        QStringList files;
        for (const QJsonValue &v : list) {
            Antigen a;
            a.name = v.toObject().value(u"antigen").toString();
            data.antigens.push_back(a);
            files << v.toObject().value(u"file").toString();
        }
        QHash<QString, Period> periods;
        readSchedule(dir, &data, &periods);
        for (size_t i = 0; i < data.antigens.size(); ++i)
            readAntigen(dir, files[qsizetype(i)], &data.antigens[i], &data, &periods);
    } catch (const LoadError &e) {
        if (error)
            *error = e.message;
        return false;
    }
    *out = std::move(data);
    return true;
}

} // namespace mirelto::forecast
