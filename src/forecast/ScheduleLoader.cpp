#include "forecast/JsonView.h"
#include "forecast/ScheduleData.h"

#include <QDate>
#include <QFile>
#include <QJsonDocument>

#include <string>
#include <unordered_map>

// Reading the JSON folder into ScheduleData. Every failure names the file and
// the element, so that whoever edits the data finds the line. The files are
// parsed with simdjson and read through views, without a tree of Qt values:
// CDC's schedule is 2.6 MB of JSON, and the lists load it on every start.
namespace mirelto::forecast {

namespace {

struct LoadError {
    QString message;
};

// The same few periods and codes recur thousands of times in a schedule: each
// text is read once, and looked up by its bytes without a copy.
struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
template <typename T> using TextMap = std::unordered_map<std::string, T, TextHash, std::equal_to<>>;

// What the files of one schedule share while they are read.
struct Known {
    TextMap<Period> periods;
    TextMap<Code> codes;
};

QString qtext(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

class Reader {
public:
    Reader(ScheduleData *data, QString file, Known *known)
        : m_data(data), m_file(std::move(file)), m_known(known) {}

    [[noreturn]] void fail(const QString &element, const QString &what) const {
        throw LoadError{QStringLiteral("%1：%2 %3").arg(m_file, element, what)};
    }

    Period period(const JsonView &o, const char *key, const QString &where) const {
        const std::string_view raw = o[key].str();
        const auto known = m_known->periods.find(raw);
        if (known != m_known->periods.end())
            return known->second;
        const QString text = qtext(raw);
        Period p;
        if (!Period::parse(text, &p))
            fail(where + u'/' + QLatin1String(key),
                 QStringLiteral("的时间段“%1”无法识别").arg(text));
        m_known->periods.emplace(std::string(raw), p);
        return p;
    }

    Day date(const JsonView &o, const char *key, Day fallback, const QString &where) const {
        const std::string_view raw = o[key].str();
        if (raw.empty())
            return fallback;
        const QString text = qtext(raw);
        const Day day = parseCompact(text, fallback);
        if (day == 0 && !text.trimmed().isEmpty())
            fail(where + u'/' + QLatin1String(key), QStringLiteral("的日期“%1”无法识别").arg(text));
        return day;
    }

    Code code(std::string_view raw, const QString &where) const {
        const std::string_view cvx = trimmed(raw);
        const auto known = m_known->codes.find(cvx);
        if (known != m_known->codes.end())
            return known->second;
        const Code c = m_data->codeOf(qtext(cvx));
        if (c < 0)
            fail(where, QStringLiteral("的疫苗代码“%1”不在疫苗表中").arg(qtext(cvx)));
        m_known->codes.emplace(std::string(cvx), c);
        return c;
    }

    std::vector<Code> codeList(std::string_view text, const QString &where) const {
        std::vector<Code> codes;
        while (!text.empty()) {
            const size_t end = std::min(text.find(';'), text.size());
            if (!trimmed(text.substr(0, end)).empty())
                codes.push_back(code(text.substr(0, end), where));
            text.remove_prefix(std::min(end + 1, text.size()));
        }
        return codes;
    }

    static int observation(const JsonView &v) { return v.text().trimmed().toInt(); }

    const QString &file() const { return m_file; }

    ScheduleData *m_data;
    QString m_file;
    Known *m_known;
};

// Reads one file of the folder at a time; a view of the last file stays valid
// until the next is read.
class Files {
public:
    explicit Files(QString dir) : m_dir(std::move(dir)) {}

    JsonView read(const QString &name) {
        QFile file(m_dir + u'/' + name);
        if (!file.open(QIODevice::ReadOnly))
            throw LoadError{QStringLiteral("%1：文件无法打开（%2）").arg(name, file.errorString())};
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            throw LoadError{QStringLiteral("%1：文件无法读取（%2）").arg(name, file.errorString())};
        simdjson::dom::element root;
        const auto error = m_parser.parse(bytes.constData(), size_t(bytes.size()), true).get(root);
        if (error == simdjson::UTF8_ERROR)
            throw LoadError{QStringLiteral("%1：含有不是 UTF-8 编码的文字").arg(name)};
        if (error != simdjson::SUCCESS)
            throw LoadError{
                badJson(name, bytes, QString::fromUtf8(simdjson::error_message(error)))};
        if (!root.is_object())
            throw LoadError{QStringLiteral("%1：不是有效的 JSON（最外层应为对象）").arg(name)};
        return JsonView(root);
    }

private:
    // Only for the message: Qt's parser says where in the file it went wrong.
    static QString badJson(const QString &name, const QByteArray &bytes, const QString &fallback) {
        QJsonParseError parseError;
        QJsonDocument::fromJson(bytes, &parseError);
        if (parseError.error == QJsonParseError::NoError)
            return QStringLiteral("%1：不是有效的 JSON（%2）").arg(name, fallback);
        return QStringLiteral("%1：不是有效的 JSON（%2，位置 %3）")
            .arg(name, parseError.errorString())
            .arg(parseError.offset);
    }

    QString m_dir;
    simdjson::dom::parser m_parser;
};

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

bool yes(const JsonView &v) {
    return isYes(v.str());
}

void readSchedule(Files *files, ScheduleData *data, Known *known) {
    const QString name = QStringLiteral("schedule.json");
    const JsonView root = files->read(name);
    Reader r(data, name, known);
    const JsonView::Elements maps = root["cvxToAntigenMap"]["cvxMap"].elements();
    for (const JsonView v : maps)
        intern(data, v["cvx"].text());
    // Antigens are known by name from index.json; associations are read after them.
    QHash<QString, int> antigenIndex;
    for (int i = 0; i < static_cast<int>(data->antigens.size()); ++i)
        antigenIndex.insert(data->antigens[size_t(i)].name, i);
    for (const JsonView v : maps) {
        const JsonView m = v;
        const QString cvx = m["cvx"].text();
        const QString where = QStringLiteral("cvxMap[%1]").arg(cvx);
        for (const JsonView a : m["association"].elements()) {
            const JsonView ao = a;
            const QString antigen = ao["antigen"].text();
            if (!antigenIndex.contains(antigen))
                r.fail(where, QStringLiteral("的抗原“%1”未在 index.json 中列出").arg(antigen));
            Association assoc;
            assoc.antigen = antigenIndex.value(antigen);
            assoc.beginAge = r.period(ao, "associationBeginAge", where);
            assoc.endAge = r.period(ao, "associationEndAge", where);
            data->associations[size_t(data->codeOf(cvx))].push_back(assoc);
        }
    }
    const JsonView::Elements conflicts = root["liveVirusConflicts"]["liveVirusConflict"].elements();
    for (const JsonView v : conflicts) {
        const JsonView c = v;
        const QString where = QStringLiteral("liveVirusConflict");
        LiveConflict lc;
        lc.previous = intern(data, c["previous"]["cvx"].text());
        const Code current = intern(data, c["current"]["cvx"].text());
        lc.begin = r.period(c, "conflictBeginInterval", where);
        lc.minEnd = r.period(c, "minConflictEndInterval", where);
        lc.end = r.period(c, "conflictEndInterval", where);
        data->liveConflicts[size_t(current)].push_back(lc);
    }
    for (const JsonView v : root["vaccineGroups"]["vaccineGroup"].elements()) {
        VaccineGroup g;
        g.name = v["name"].text();
        g.administerFull = yes(v["administerFullVaccineGroup"]);
        data->groups.push_back(g);
    }
    for (const JsonView v : root["vaccineGroupToAntigenMap"]["vaccineGroupMap"].elements()) {
        const JsonView m = v;
        const int g = data->groupIndex(m["name"].text());
        if (g < 0)
            r.fail(QStringLiteral("vaccineGroupMap[%1]").arg(m["name"].text()),
                   QStringLiteral("不是已列出的疫苗组"));
        for (const JsonView a : m["antigen"].elements()) {
            if (!antigenIndex.contains(a.text()))
                r.fail(QStringLiteral("vaccineGroupMap[%1]").arg(m["name"].text()),
                       QStringLiteral("的抗原“%1”未在 index.json 中列出").arg(a.text()));
            data->groups[size_t(g)].antigens.push_back(antigenIndex.value(a.text()));
        }
    }
}

IntervalRow readInterval(const Reader &r, const JsonView &o, const QString &where) {
    IntervalRow row;
    const QString target = o["fromTargetDose"].text().trimmed();
    const std::string_view recent = trimmed(o["fromMostRecent"].str());
    const JsonView obs = o["fromRelevantObs"];
    if (!target.isEmpty()) {
        row.from = IntervalRow::From::TargetDose;
        row.targetDose = target.toInt();
        if (row.targetDose <= 0)
            r.fail(where + QStringLiteral("/fromTargetDose"),
                   QStringLiteral("的剂次“%1”无法识别").arg(target));
    } else if (!recent.empty()) {
        row.from = IntervalRow::From::MostRecent;
        row.codes = r.codeList(recent, where + QStringLiteral("/fromMostRecent"));
    } else if (!obs.isEmptyObject()) {
        row.from = IntervalRow::From::Observation;
        row.observation = Reader::observation(obs["code"]);
    }
    row.absMin = r.period(o, "absMinInt", where);
    row.min = r.period(o, "minInt", where);
    row.earliestRec = r.period(o, "earliestRecInt", where);
    row.latestRec = r.period(o, "latestRecInt", where);
    row.override = o["intervalPriority"].text().contains(u"override", Qt::CaseInsensitive);
    row.effective = r.date(o, "effectiveDate", kNoMinDay, where);
    row.cessation = r.date(o, "cessationDate", kNoMaxDay, where);
    if (row.absMin.isEmpty() && !row.min.isEmpty())
        row.absMin = row.min.minusDays(r.m_data->policy.gracePeriodDays);
    return row;
}

std::vector<VaccineRule> readVaccines(const Reader &r, const JsonView::Elements &list,
                                      const QString &where) {
    std::vector<VaccineRule> rules;
    for (const JsonView v : list) {
        const JsonView o = v;
        VaccineRule rule;
        rule.code = r.code(o["cvx"].str(), where);
        rule.beginAge = r.period(o, "beginAge", where);
        rule.endAge = r.period(o, "endAge", where);
        rule.forecast = yes(o["forecastVaccineType"]);
        rules.push_back(rule);
    }
    return rules;
}

Condition readCondition(const Reader &r, const JsonView &o, const QString &where) {
    Condition c;
    const QString type = o["conditionType"].text().trimmed().toLower();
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
    c.doseCount = o["doseCount"].text().toInt();
    c.validOnly = o["doseType"].text().trimmed().compare(u"Valid", Qt::CaseInsensitive) == 0;
    const QString logic = o["doseCountLogic"].text().trimmed().toLower();
    c.logic = logic.startsWith(u"equal")  ? Condition::Logic::Equal
              : logic.startsWith(u"less") ? Condition::Logic::Less
                                          : Condition::Logic::Greater;
    c.codes = r.codeList(o["vaccineTypes"].str(), where + QStringLiteral("/vaccineTypes"));
    for (const QString &g : o["seriesGroups"].text().split(u';', Qt::SkipEmptyParts))
        if (!g.trimmed().isEmpty())
            c.seriesGroups.push_back(g.trimmed().toInt());
    return c;
}

ConditionalSkip readSkip(const Reader &r, const JsonView &o, const QString &where) {
    ConditionalSkip skip;
    const QString context = o["context"].text().trimmed().toLower();
    skip.forEvaluation = context != u"forecast";
    skip.forForecast = context != u"evaluation";
    skip.allSets = o["setLogic"].text().trimmed().compare(u"AND", Qt::CaseInsensitive) == 0;
    for (const JsonView sv : o["set"].elements()) {
        const JsonView so = sv;
        const QString setWhere = where + QStringLiteral("/set[%1]").arg(so["setID"].text());
        ConditionSet set;
        set.effective = r.date(so, "effectiveDate", kNoMinDay, setWhere);
        set.cessation = r.date(so, "cessationDate", kNoMaxDay, setWhere);
        set.allConditions =
            so["conditionLogic"].text().trimmed().compare(u"OR", Qt::CaseInsensitive) != 0;
        for (const JsonView cv : so["condition"].elements())
            set.conditions.push_back(readCondition(r, cv, setWhere));
        skip.sets.push_back(std::move(set));
    }
    return skip;
}

TargetDose readDose(const Reader &r, const JsonView &o, const QString &where) {
    TargetDose dose;
    dose.number = o["doseNumber"].text().remove(QStringLiteral("Dose")).trimmed().toInt();
    dose.recurring = yes(o["recurringDose"]);
    const JsonView season = o["seasonalRecommendation"];
    if (!season.isEmptyObject()) {
        dose.seasonStart =
            r.date(season, "startDate", 0, where + QStringLiteral("/seasonalRecommendation"));
        dose.seasonEnd =
            r.date(season, "endDate", 0, where + QStringLiteral("/seasonalRecommendation"));
    }
    const int grace = r.m_data->policy.gracePeriodDays;
    for (const JsonView v : o["age"].elements()) {
        const JsonView a = v;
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
    for (const JsonView v : o["interval"].elements())
        dose.intervals.push_back(readInterval(r, v, where + QStringLiteral("/interval")));
    for (const JsonView v : o["allowableInterval"].elements())
        dose.allowableIntervals.push_back(
            readInterval(r, v, where + QStringLiteral("/allowableInterval")));
    dose.preferable = readVaccines(r, o["preferableVaccine"].elements(),
                                   where + QStringLiteral("/preferableVaccine"));
    dose.allowable = readVaccines(r, o["allowableVaccine"].elements(),
                                  where + QStringLiteral("/allowableVaccine"));
    for (const JsonView v : o["inadvertentVaccine"].elements())
        dose.inadvertent.push_back(
            r.code(v["cvx"].str(), where + QStringLiteral("/inadvertentVaccine")));
    for (const JsonView v : o["conditionalSkip"].elements())
        dose.skips.push_back(readSkip(r, v, where + QStringLiteral("/conditionalSkip")));
    return dose;
}

Series readSeries(const Reader &r, const JsonView &o) {
    Series s;
    s.name = o["seriesName"].text();
    const QString where = QStringLiteral("series“%1”").arg(s.name);
    s.risk = o["seriesType"].text().trimmed().compare(u"Risk", Qt::CaseInsensitive) == 0;
    s.evaluationOnly =
        o["seriesType"].text().trimmed().compare(u"Evaluation Only", Qt::CaseInsensitive) == 0;
    const JsonView select = o["selectSeries"];
    s.isDefault = yes(select["defaultSeries"]);
    s.productPath = yes(select["productPath"]);
    s.group = select["seriesGroup"].text().toInt();
    const QString priority = select["seriesPriority"].text().trimmed();
    s.priority = priority.isEmpty() ? 'Z' : char(priority.at(0).toLatin1());
    s.preference = select["seriesPreference"].text().toInt();
    s.minAgeToStart = r.period(select, "minAgeToStart", where);
    s.maxAgeToStart = r.period(select, "maxAgeToStart", where);
    for (const JsonView g : o["requiredGender"].elements()) {
        const QString gender = g.text().trimmed().toLower();
        if (gender.startsWith(u'f'))
            s.requiredGender = 'F';
        else if (gender.startsWith(u'm'))
            s.requiredGender = 'M';
    }
    for (const JsonView v : o["indication"].elements()) {
        const JsonView io = v;
        Indication ind;
        ind.observation = Reader::observation(io["observationCode"]["code"]);
        ind.beginAge = r.period(io, "beginAge", where + QStringLiteral("/indication"));
        ind.endAge = r.period(io, "endAge", where + QStringLiteral("/indication"));
        s.indications.push_back(ind);
    }
    for (const JsonView v : o["seriesDose"].elements()) {
        const JsonView d = v;
        s.doses.push_back(readDose(r, d, where + u'/' + d["doseNumber"].text()));
    }
    for (const TargetDose &d : s.doses)
        for (const ConditionalSkip &skip : d.skips)
            for (const ConditionSet &set : skip.sets)
                for (const Condition &c : set.conditions)
                    s.asksCompletedSeries |= c.type == Condition::Type::CompletedSeries;
    return s;
}

void readAntigen(Files *files, const QString &file, Antigen *antigen, ScheduleData *data,
                 Known *known) {
    const JsonView root = files->read(file);
    Reader r(data, file, known);
    const JsonView immunity = root["immunity"];
    for (const JsonView v : immunity["clinicalHistory"].elements())
        antigen->immunityObservations.push_back(Reader::observation(v["guidelineCode"]));
    for (const JsonView v : immunity["dateOfBirth"].elements()) {
        const JsonView b = v;
        const QString text = b["immunityBirthDate"].text().trimmed();
        QDate date = QDate::fromString(text, QStringLiteral("MM/dd/yyyy"));
        if (!date.isValid())
            date = QDate::fromString(text, QStringLiteral("yyyyMMdd"));
        if (!date.isValid())
            r.fail(QStringLiteral("immunity/immunityBirthDate"),
                   QStringLiteral("的日期“%1”无法识别").arg(text));
        antigen->immunityBirthDate = static_cast<Day>(date.toJulianDay());
        for (const JsonView e : b["exclusion"].elements())
            antigen->immunityExclusions.push_back(Reader::observation(e["exclusionCode"]));
    }
    const JsonView contra = root["contraindications"];
    for (const char *level : {"vaccineGroup", "vaccine"}) {
        const QString where = QStringLiteral("contraindications/") + QLatin1String(level);
        for (const JsonView v : contra[level]["contraindication"].elements()) {
            const JsonView c = v;
            AgeWindowedObservation obs;
            obs.observation = Reader::observation(c["observationCode"]);
            obs.beginAge = r.period(c, "beginAge", where);
            obs.endAge = r.period(c, "endAge", where);
            for (const JsonView cv : c["contraindicatedVaccine"].elements())
                obs.codes.push_back(r.code(cv["cvx"].str(), where));
            if (QLatin1String(level) == QLatin1String("vaccine") && obs.codes.empty())
                continue;
            antigen->contraindications.push_back(obs);
        }
    }
    for (const JsonView v : root["series"].elements())
        antigen->series.push_back(readSeries(r, v));
}

void readPolicy(const JsonView &index, ScheduleData *data) {
    if (!index.has("policy"))
        return;
    const JsonView p = index["policy"];
    if (p.has("gracePeriodDays")) {
        const std::int64_t grace = p["gracePeriodDays"].toInt(-1);
        if (grace < 0 || grace > 365)
            throw LoadError{
                QStringLiteral("index.json：policy/gracePeriodDays 应为 0 到 365 的整数")};
        data->policy.gracePeriodDays = int(grace);
    }
    if (p.has("monthEnd")) {
        const QString rule = p["monthEnd"].text();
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
        Files reader(dir);
        const JsonView index = reader.read(QStringLiteral("index.json"));
        data.version = index["supportingDataVersion"].text();
        readPolicy(index, &data);
        const JsonView::Elements list = index["antigens"].elements();
        if (list.empty())
            throw LoadError{QStringLiteral("index.json：antigens 为空")};
        // Taken out of index.json before the next file replaces it in the parser.
        QStringList files;
        for (const JsonView v : list) {
            Antigen a;
            a.name = v["antigen"].text();
            data.antigens.push_back(a);
            files << v["file"].text();
        }
        Known known;
        readSchedule(&reader, &data, &known);
        for (size_t i = 0; i < data.antigens.size(); ++i)
            readAntigen(&reader, files[qsizetype(i)], &data.antigens[i], &data, &known);
    } catch (const LoadError &e) {
        if (error)
            *error = e.message;
        return false;
    }
    *out = std::move(data);
    return true;
}

} // namespace mirelto::forecast
