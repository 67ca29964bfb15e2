/*
 * Computes a birth cohort's coverage tables. readCohort reads the cards born in the range and
 * their dose records, has the schedule engine judge each child on worker threads, and fills
 * per-child, per-dose grids of valid-dose dates and in-time flags. The dose index of those grids
 * is the position in cohort.doses, built by programmeDoses. coverageOf, coverageByAge and
 * dropoutOf only read the grids. The *Columns and *Rows functions turn the resulting lines into
 * sheet captions and text cells, and previousCohort gives the range of a second cohort to read for
 * comparison.
 */
#include "Coverage.h"

#include "forecast/ScheduleData.h"
#include "programme/ChildDoses.h"
#include "programme/NationalProgramme.h"
#include "programme/ProgrammeLinks.h"
#include "programme/Standing.h"
#include "store/CardFile.h"
#include "store/Database.h"
#include "store/EngineErrors.h"
#include "store/FieldDef.h"
#include "store/Schema.h"
#include "store/StoredText.h"
#include "store/WorkPacer.h"

#include <QHash>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>

#include <atomic>
#include <chrono>
#include <thread>

namespace mirelto::reports {

namespace schema = store::schema;
namespace fc = forecast;

namespace {

// The series a programme dose's ages are read from: the first antigen's
// default series (or its first routine one).
const fc::Series *standardSeries(const fc::ScheduleData &data, int group) {
    // A group out of range, or one with no antigens, gives nullptr, which completeBefore takes as
    // a dose with no age.
    if (group < 0 || size_t(group) >= data.groups.size() ||
        data.groups[size_t(group)].antigens.empty())
        return nullptr;
    const fc::Antigen &antigen = data.antigens[size_t(data.groups[size_t(group)].antigens.front())];
    const fc::Series *routine = nullptr;
    // Risk series are skipped. The first default series wins at once; otherwise the first routine
    // series is kept, and nullptr is returned when every series is a risk one.
    for (const fc::Series &series : antigen.series) {
        if (series.risk)
            continue;
        if (series.isDefault)
            return &series;
        if (!routine)
            routine = &series;
    }
    return routine;
}

// The day a child born on `birth` should have had the dose by, or an
// invalid date when the dose has no such age.
QDate completeBefore(const fc::ScheduleData &data, const CohortDose &dose, QDate birth) {
    const fc::Series *series = standardSeries(data, dose.group);
    // Dose numbers count from 1, so only 1 up to the series' dose count index its doses; any other
    // number gives an invalid date.
    if (!series || dose.dose < 1 || size_t(dose.dose) > series->doses.size())
        return {};
    const fc::Day born = static_cast<fc::Day>(birth.toJulianDay());
    // Only the first age row whose effective-to-cessation span (both ends included) holds the
    // birth day and that has a latest recommended age decides the date. Later rows are not looked
    // at.
    for (const fc::AgeRow &row : series->doses[size_t(dose.dose - 1)].ages) {
        if (born < row.effective || born > row.cessation || row.latestRec.isEmpty())
            continue;
        return QDate::fromJulianDay(row.latestRec.addTo(born, data.policy.monthEnd));
    }
    return {};
}

QString sqlError(const QSqlQuery &query, store::Database &cards) {
    return QStringLiteral("无法读取建卡数据库：%1")
        .arg(store::describeSqlError(query.lastError(), nullptr, {}, cards.connection()));
}

QString dayText(const QVariant &value) {
    // A date may arrive as a date value or as text. Text is cut to its first 10 characters, so
    // "2024-03-05 00:00:00" reads as 2024-03-05.
    if (value.typeId() == QMetaType::QDate || value.typeId() == QMetaType::QDateTime)
        return value.toDate().toString(Qt::ISODate);
    return value.toString().left(10);
}

// The cohort's cards and their dose records.
bool readChildren(store::Database &cards, QDate from, QDate to,
                  std::vector<programme::Child> *children, store::WorkPacer *pacer,
                  QString *error) {
    // Only the fields a child's doses need, read by place: a whole record
    // per card costs more than the engine's judgement of it.
    const auto def = cards.tableDef(schema::CardTable);
    if (!def) {
        *error = cards.tableProblem(QStringLiteral("没有数据表“%1”。").arg(schema::CardTable));
        return false;
    }
    const QList<store::VaccineColumn> vaccines = store::vaccineColumns(*def);
    // The column layout is fixed: 0 number, 1 child, 2 sex, 3 birth, then one pair per vaccine
    // column, with the date at 4+2v and the mark at 5+2v. The reading loop below indexes by this
    // layout.
    QStringList fields{store::quoted(schema::CardNumber),
                       store::readableText(cards, store::quoted(schema::CardChild)),
                       store::readableText(cards, store::quoted(schema::CardSex)),
                       store::quoted(schema::CardBirth)};
    for (const store::VaccineColumn &column : vaccines)
        fields << store::quoted(column.name)
               << store::readableText(cards, store::quoted(column.markName));
    QSqlQuery query(cards.connection());
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 >= ? AND %3 <= ?")
                      .arg(fields.join(QStringLiteral(", ")), store::quoted(schema::CardTable),
                           store::quoted(schema::CardBirth)));
    // Both bounds are included, matching the cohort's from and to.
    query.addBindValue(from.toString(Qt::ISODate));
    query.addBindValue(to.toString(Qt::ISODate));
    if (!query.exec()) {
        *error = sqlError(query, cards);
        return false;
    }
    // Maps a card number to its child's index, so dose records read later can be attached. With a
    // duplicate card number, the last card read wins.
    QHash<int, size_t> byNumber;
    while (query.next()) {
        programme::Child child;
        child.number = query.value(0).toInt();
        child.name = query.value(1).toString();
        child.sex = query.value(2).toString();
        child.birth = QDate::fromString(dayText(query.value(3)), Qt::ISODate);
        for (int v = 0; v < vaccines.size(); ++v) {
            // A vaccine column counts only when its trimmed mark equals GivenMark. A marked column
            // whose date does not parse is dropped.
            if (query.value(5 + 2 * v).toString().trimmed() != schema::GivenMark)
                continue;
            const QDate date = QDate::fromString(dayText(query.value(4 + 2 * v)), Qt::ISODate);
            if (date.isValid())
                child.given << programme::GivenRow{vaccines.at(v).name, date};
        }
        children->push_back(std::move(child));
        byNumber.insert(children->back().number, children->size() - 1);
        // Every 512 cards the pacer gets a turn. A false tick returns false with error left empty,
        // which readCohort reports as cancelled.
        if (pacer && children->size() % 512 == 0 && !pacer->tick())
            return false;
    }
    // next() returns false both at the end and on failure; lastError tells the two apart.
    if (query.lastError().isValid()) {
        *error = sqlError(query, cards);
        return false;
    }
    // Without a dose table the children keep only their marked doses, and this is not an error.
    if (!cards.tableDef(schema::DoseTable))
        return true;
    QSqlQuery records(cards.connection());
    records.setForwardOnly(true);
    // The join to the card table on the same birth range reads only records of cards in the
    // cohort.
    records.prepare(QStringLiteral("SELECT d.%1, d.%2, d.%3 FROM %4 d JOIN %5 c ON c.%6 = d.%1 "
                                   "WHERE c.%7 >= ? AND c.%7 <= ?")
                        .arg(store::quoted(schema::DoseCard), store::quoted(schema::DoseVaccine),
                             store::quoted(schema::DoseGivenOn), store::quoted(schema::DoseTable),
                             store::quoted(schema::CardTable), store::quoted(schema::CardNumber),
                             store::quoted(schema::CardBirth)));
    records.addBindValue(from.toString(Qt::ISODate));
    records.addBindValue(to.toString(Qt::ISODate));
    if (!records.exec()) {
        *error = sqlError(records, cards);
        return false;
    }
    // Records are gathered per card first, so each child gets one addRecordedDoses call with all
    // its records.
    QHash<int, QList<programme::GivenRow>> recorded;
    qint64 read = 0;
    while (records.next()) {
        if (pacer && ++read % 1024 == 0 && !pacer->tick())
            return false;
        const QDate day = QDate::fromString(dayText(records.value(2)), Qt::ISODate);
        if (day.isValid())
            recorded[records.value(0).toInt()]
                << programme::GivenRow{records.value(1).toString(), day};
    }
    if (records.lastError().isValid()) {
        *error = sqlError(records, cards);
        return false;
    }
    // Records whose card number is not in byNumber are left out.
    for (auto it = recorded.cbegin(); it != recorded.cend(); ++it) {
        const auto child = byNumber.constFind(it.key());
        if (child != byNumber.cend())
            programme::addRecordedDoses(&(*children)[*child], it.value());
    }
    return true;
}

// Months of age from birth to day: the last m with birth + m months on or
// before the day (reached), or the first m with birth + m months on or after
// it (!reached). Negative when the day is before the birth and reached.
int monthsUntil(QDate birth, QDate day, bool reached) {
    // Worked example: birth 2024-01-31, day 2024-03-15, so the calendar guess is 2. Reached:
    // 2024-03-31 is after the day, so m becomes 1 (2024-02-29), giving 1. Not reached: start at 1;
    // 2024-02-29 is before the day, so m climbs to 2 (2024-03-31), giving 2. Qt clamps addMonths
    // to the month's last day.
    int m = (day.year() - birth.year()) * 12 + day.month() - birth.month();
    if (reached) {
        // The calendar guess overshoots by one when the day of the month falls earlier than the
        // birth's. The m >= 0 bound lets the result reach -1 when the day is before the birth.
        while (m >= 0 && birth.addMonths(m) > day)
            --m;
        return m;
    }
    // Starting one below the guess, but never below 0, lets the climb find the first month not
    // before the day.
    m = std::max(m - 1, 0);
    while (birth.addMonths(m) < day)
        ++m;
    return m;
}

double percentOf(int part, int whole) {
    // An empty whole gives 0 instead of dividing by zero.
    return whole > 0 ? 100.0 * part / whole : 0.0;
}

} // namespace

QString CohortDose::label() const {
    return QStringLiteral("%1第%2剂").arg(vaccine).arg(dose);
}

QList<CohortDose> programmeDoses(const fc::ScheduleData &data) {
    QList<CohortDose> doses;
    // Groups come in schedule order, with doses 1 to count inside each. The position in this list
    // is the dose index of every grid and line.
    for (int group = 0; group < int(data.groups.size()); ++group) {
        const int count = programme::dosesInGroup(data, group);
        for (int dose = 1; dose <= count; ++dose)
            doses << CohortDose{group, data.groups[size_t(group)].name,
                                programme::groupTitle(data, group), dose};
    }
    return doses;
}

Cohort readCohort(store::Database &cards, const fc::ScheduleData &data,
                  const programme::ProgrammeLinks &links, QDate from, QDate to, QDate asOf,
                  store::WorkPacer *pacer) {
    Cohort cohort;
    cohort.from = from;
    cohort.to = to;
    cohort.asOf = asOf;
    cohort.doses = programmeDoses(data);
    // A bad range still returns the dose list, but with ok false and no children.
    if (!from.isValid() || !to.isValid() || from > to) {
        cohort.error = QStringLiteral("出生日期的范围不正确。");
        return cohort;
    }
    // Whether a dose has a limit is judged for a child born on `from` only. Children born later in
    // the range may fall under another age row.
    for (const CohortDose &dose : std::as_const(cohort.doses))
        cohort.limited.push_back(completeBefore(data, dose, from).isValid());
    std::vector<programme::Child> children;
    if (!readChildren(cards, from, to, &children, pacer, &cohort.error)) {
        // readChildren leaves the error empty only when the pacer stopped it.
        if (cohort.error.isEmpty())
            cohort.error = QStringLiteral("统计已取消。");
        return cohort;
    }
    // Maps (group, dose number) to the dose's column in the grids.
    QHash<QPair<int, int>, qsizetype> doseIndex;
    for (qsizetype i = 0; i < cohort.doses.size(); ++i)
        doseIndex.insert({cohort.doses.at(i).group, cohort.doses.at(i).dose}, i);
    const size_t count = size_t(cohort.doses.size());
    // A child born after the report date is not yet in the cohort.
    std::erase_if(children, [asOf](const programme::Child &child) {
        return !child.birth.isValid() || child.birth > asOf;
    });
    const size_t total = children.size();
    cohort.births.resize(total);
    // The grids are sized before the threads start. judge(c) writes only entry c of births, given
    // and inTime, so no two workers write the same element.
    cohort.given.assign(total, std::vector<QDate>(count));
    cohort.inTime.assign(total, std::vector<qint8>(count, 0));
    const auto judge = [&](size_t c) {
        const programme::Child &child = children[c];
        const programme::Standing standing = programme::standingOf(data, child, links, asOf);
        std::vector<QDate> &given = cohort.given[c];
        std::vector<qint8> &inTime = cohort.inTime[c];
        // When the standing fails, the child has no valid dose. Doses with no age are still marked
        // -1 below.
        if (standing.ok) {
            for (const programme::DoseLine &line : standing.doses) {
                if (!line.valid)
                    continue;
                const auto found = doseIndex.constFind({line.group, line.countsAs});
                // Only the first valid line for a (group, countsAs) slot sets its date; later
                // lines for the same slot are ignored.
                if (found != doseIndex.cend() && !given[size_t(*found)].isValid())
                    given[size_t(*found)] = line.date;
            }
        }
        for (size_t d = 0; d < count; ++d) {
            // The limit uses the child's own birth. A dose given on the limit day itself is not in
            // time, because the test is strictly before.
            const QDate limit = completeBefore(data, cohort.doses.at(qsizetype(d)), child.birth);
            if (!limit.isValid())
                inTime[d] = -1;
            else if (given[d].isValid() && given[d] < limit)
                inTime[d] = 1;
        }
        cohort.births[c] = child.birth;
    };
    // The engine's work is the long part: the children are judged on a
    // thread per core, taking runs of them in turn, while this thread only
    // gives the window its turns (and passes on a stop).
    std::atomic<size_t> next{0};
    std::atomic<bool> stop{false};
    std::atomic<int> running{0};
    // There is at least one worker even when the core count is reported as below 1.
    const int threads = std::max(1, QThread::idealThreadCount());
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        ++running;
        workers.emplace_back([&] {
            for (;;) {
                // Each worker claims the next run of 64 children by atomically adding to the
                // counter. With 150 children the runs start at 0, 64 and 128, and a claim at 192
                // ends the worker. The stop flag is checked only between runs, so a started run
                // finishes.
                const size_t first = next.fetch_add(64);
                if (first >= total || stop)
                    break;
                for (size_t c = first; c < std::min(total, first + 64); ++c)
                    judge(c);
            }
            // running drops as each worker leaves its loop, which lets the waiting loop below end.
            --running;
        });
    }
    // This thread wakes every 5 ms to give the pacer a turn. A false tick sets stop once, and the
    // workers see it at their next claim.
    while (running > 0) {
        if (pacer && !stop && !pacer->tick())
            stop = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Joining is required before returning, because the worker lambdas refer to this function's
    // locals and the cohort.
    for (std::thread &worker : workers)
        worker.join();
    // A stopped run returns with ok false and grids only partly filled.
    if (stop) {
        cohort.error = QStringLiteral("统计已取消。");
        return cohort;
    }
    cohort.ok = true;
    return cohort;
}

CohortRange previousCohort(QDate from, QDate to, QDate asOf) {
    // The range's length in whole months, at least one.
    const int months = std::max(1, (to.year() - from.year()) * 12 + to.month() - from.month() + 1);
    return {from.addMonths(-months), from.addDays(-1), asOf.addMonths(-months)};
}

double CoverageLine::coverage() const {
    return percentOf(valid, children);
}

double CoverageLine::timeliness() const {
    return percentOf(inTime, children);
}

QList<CoverageLine> coverageOf(const Cohort &cohort) {
    QList<CoverageLine> lines;
    for (qsizetype d = 0; d < cohort.doses.size(); ++d) {
        CoverageLine line;
        line.dose = cohort.doses.at(d);
        line.children = cohort.children();
        // The size check covers a cohort returned early on a bad range, whose limited vector is
        // empty.
        line.hasLimit = size_t(d) < cohort.limited.size() && cohort.limited[size_t(d)];
        for (size_t c = 0; c < cohort.births.size(); ++c) {
            if (cohort.given[c][size_t(d)].isValid())
                ++line.valid;
            if (cohort.inTime[c][size_t(d)] == 1)
                ++line.inTime;
        }
        lines << line;
    }
    return lines;
}

QList<doses::sheet::Column> coverageColumns() {
    using doses::sheet::Kind;
    return {{QStringLiteral("疫苗"), Kind::Text},
            {QStringLiteral("剂次"), Kind::Number},
            {QStringLiteral("儿童数"), Kind::Number},
            {QStringLiteral("有效剂次"), Kind::Number},
            {QStringLiteral("接种率(%)"), Kind::Number},
            {QStringLiteral("及时接种率(%)"), Kind::Number},
            {QStringLiteral("上一队列儿童数"), Kind::Number},
            {QStringLiteral("上一队列接种率(%)"), Kind::Number},
            {QStringLiteral("上一队列及时接种率(%)"), Kind::Number}};
}

QList<QStringList> coverageRows(const QList<CoverageLine> &current,
                                const QList<CoverageLine> &previous) {
    QList<QStringList> rows;
    for (qsizetype i = 0; i < current.size(); ++i) {
        const CoverageLine &line = current.at(i);
        const auto timely = [](const CoverageLine &l) {
            // A dose without a "complete before" age shows a dash rather than 0.0.
            return l.hasLimit ? percentText(l.timeliness()) : QStringLiteral("—");
        };
        QStringList row{line.dose.vaccine,
                        QString::number(line.dose.dose),
                        QString::number(line.children),
                        QString::number(line.valid),
                        percentText(line.coverage()),
                        timely(line)};
        // Previous lines are matched by position, which pairs the same doses when both cohorts
        // come from the same schedule data. A missing previous line gives three empty cells.
        if (i < previous.size()) {
            const CoverageLine &before = previous.at(i);
            row << QString::number(before.children) << percentText(before.coverage())
                << timely(before);
        } else {
            row << QString() << QString() << QString();
        }
        rows << row;
    }
    return rows;
}

QList<AgeCurve> coverageByAge(const Cohort &cohort, int months, store::WorkPacer *pacer) {
    QList<AgeCurve> curves;
    // Per child the last month of age reached on the report date (-1 when
    // none): each child counts from month 0 to it, added up by differences
    // instead of month by month.
    const size_t span = size_t(months) + 2;
    std::vector<int> oldest(cohort.births.size());
    std::vector<int> reached(span, 0);
    for (size_t c = 0; c < cohort.births.size(); ++c) {
        if (pacer && c % 4096 == 0)
            pacer->tick();
        // Ages are clamped to months. A result of -1 leaves the child out of every month.
        oldest[c] = std::min(months, monthsUntil(cohort.births[c], cohort.asOf, true));
        if (oldest[c] >= 0) {
            // This is a difference array: +1 at month 0 and -1 just past the oldest month. After
            // the running sum, reached[m] counts the children with oldest >= m. For example,
            // oldest 2 gives 1, 1, 1, 0.
            ++reached[0];
            --reached[size_t(oldest[c]) + 1];
        }
    }
    for (size_t m = 1; m < span; ++m)
        reached[m] += reached[m - 1];
    for (qsizetype d = 0; d < cohort.doses.size(); ++d) {
        if (pacer)
            pacer->tick();
        std::vector<int> had(span, 0);
        for (size_t c = 0; c < cohort.births.size(); ++c) {
            const QDate given = cohort.given[c][size_t(d)];
            if (!given.isValid())
                continue;
            // Had the dose by month m of age: given on or before birth + m months.
            const int first = monthsUntil(cohort.births[c], given, false);
            // A dose whose first month is past the child's oldest reached (or clamped) month adds
            // nothing. This also keeps the index inside span.
            if (first <= oldest[c]) {
                ++had[size_t(first)];
                --had[size_t(oldest[c]) + 1];
            }
        }
        for (size_t m = 1; m < span; ++m)
            had[m] += had[m - 1];
        AgeCurve curve{cohort.doses.at(d), std::vector<double>(size_t(months) + 1, -1.0)};
        for (int m = 0; m <= months; ++m)
            if (reached[size_t(m)] > 0)
                curve.percent[size_t(m)] = percentOf(had[size_t(m)], reached[size_t(m)]);
        curves << curve;
    }
    return curves;
}

QList<int> tableAges() {
    return {1, 2, 3, 4, 5, 6, 8, 9, 12, 18, 24, 36, 48, 72};
}

QList<doses::sheet::Column> ageColumns() {
    using doses::sheet::Kind;
    QList<doses::sheet::Column> columns{{QStringLiteral("疫苗"), Kind::Text},
                                        {QStringLiteral("剂次"), Kind::Number}};
    for (const int age : tableAges())
        columns << doses::sheet::Column{QStringLiteral("%1月龄").arg(age), Kind::Number};
    return columns;
}

QList<QStringList> ageRows(const QList<AgeCurve> &curves) {
    QList<QStringList> rows;
    for (const AgeCurve &curve : curves) {
        QStringList row{curve.dose.vaccine, QString::number(curve.dose.dose)};
        for (const int age : tableAges()) {
            const double share =
                size_t(age) < curve.percent.size() ? curve.percent[size_t(age)] : -1.0;
            row << (share < 0 ? QString() : percentText(share));
        }
        rows << row;
    }
    return rows;
}

double DropoutLine::rate() const {
    // The rate is a share of withFirst, and 0 when no child has the first dose. For example, 200
    // children with the first and 190 with the last give 5.0.
    return percentOf(withFirst - withLast, withFirst);
}

QList<DropoutLine> dropoutOf(const Cohort &cohort) {
    // The pairs the county asks after: HepB and DTaP 1→3, polio 1→4, the
    // two-dose vaccines 1→2.
    static const QHash<QString, int> lastDose = {
        {QStringLiteral("HepB"), 3},  {QStringLiteral("DTaP"), 3}, {QStringLiteral("Polio"), 4},
        {QStringLiteral("MMR"), 2},   {QStringLiteral("JE"), 2},   {QStringLiteral("MenA"), 2},
        {QStringLiteral("MenAC"), 2}, {QStringLiteral("HepA"), 2}, {QStringLiteral("HPV"), 2}};
    QList<DropoutLine> lines;
    QList<int> groups;
    // Groups are listed in the order they first appear in the doses.
    for (const CohortDose &dose : cohort.doses)
        if (!groups.contains(dose.group))
            groups << dose.group;
    for (const int group : groups) {
        QString vaccine;
        QString name;
        for (const CohortDose &dose : cohort.doses)
            if (dose.group == group) {
                // The names are taken from the group's last dose in the list; programmeDoses gives
                // every dose of a group the same names.
                vaccine = dose.vaccine;
                name = dose.groupName;
            }
        const int last = lastDose.value(name, 0);
        qsizetype first = -1;
        qsizetype end = -1;
        for (qsizetype d = 0; d < cohort.doses.size(); ++d) {
            if (cohort.doses.at(d).group != group)
                continue;
            if (cohort.doses.at(d).dose == 1)
                first = d;
            if (cohort.doses.at(d).dose == last)
                end = d;
        }
        // A group is left out when it lacks dose 1 or its listed last dose, for example when its
        // series is shorter than the table says.
        if (first < 0 || end < 0)
            continue;
        // Fields in order: vaccine, first, last, withFirst, withLast.
        DropoutLine line{vaccine, 1, last, 0, 0};
        // A child with the last dose but not the first is not counted at all.
        for (size_t c = 0; c < cohort.births.size(); ++c) {
            if (!cohort.given[c][size_t(first)].isValid())
                continue;
            ++line.withFirst;
            if (cohort.given[c][size_t(end)].isValid())
                ++line.withLast;
        }
        lines << line;
    }
    return lines;
}

QList<doses::sheet::Column> dropoutColumns() {
    using doses::sheet::Kind;
    return {
        {QStringLiteral("疫苗"), Kind::Text},       {QStringLiteral("剂次"), Kind::Text},
        {QStringLiteral("首剂人数"), Kind::Number}, {QStringLiteral("末剂人数"), Kind::Number},
        {QStringLiteral("脱漏人数"), Kind::Number}, {QStringLiteral("脱漏率(%)"), Kind::Number}};
}

QList<QStringList> dropoutRows(const QList<DropoutLine> &lines) {
    QList<QStringList> rows;
    for (const DropoutLine &line : lines)
        rows << QStringList{line.vaccine,
                            QStringLiteral("%1→%2").arg(line.first).arg(line.last),
                            QString::number(line.withFirst),
                            QString::number(line.withLast),
                            QString::number(line.withFirst - line.withLast),
                            percentText(line.rate())};
    return rows;
}

QString cohortText(QDate from, QDate to) {
    // Days are not shown, so a range starting or ending mid-month reads as whole months.
    if (from.year() == to.year() && from.month() == to.month())
        return QStringLiteral("%1年%2月出生").arg(from.year()).arg(from.month());
    return QStringLiteral("%1年%2月至%3年%4月出生")
        .arg(from.year())
        .arg(from.month())
        .arg(to.year())
        .arg(to.month());
}

QString percentText(double percent) {
    // Fixed notation with one decimal: two thirds of 100 shows as 66.7.
    return QString::number(percent, 'f', 1);
}

} // namespace mirelto::reports
