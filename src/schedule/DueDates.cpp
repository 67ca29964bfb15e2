#include "DueDates.h"

#include <QHash>

#include <algorithm>
#include <utility>
#include <vector>

namespace mirelto::schedule {

namespace {

const QString BirthReference = QStringLiteral("出生时");

// A reference to no row counts from this day; after any interval it still lies
// long before a real card date, so the card-date floor turns it into the card date.
const QDate NoRowBase(1899, 12, 30);

struct Offset {
    int years = 0;
    int months = 0;
};

// In the order the setup editor offers them. "一岁半" is a year and then, as a
// second step, six months: 29 Feb 2004 gives 28 Feb 2005 and then 28 Aug 2005.
const std::vector<std::pair<QString, Offset>> &intervalTable() {
    static const std::vector<std::pair<QString, Offset>> table = {
        {QStringLiteral("零个月"), {0, 0}},   {QStringLiteral("一个月"), {0, 1}},
        {QStringLiteral("二个月"), {0, 2}},   {QStringLiteral("三个月"), {0, 3}},
        {QStringLiteral("四个月"), {0, 4}},   {QStringLiteral("五个月"), {0, 5}},
        {QStringLiteral("六个月"), {0, 6}},   {QStringLiteral("七个月"), {0, 7}},
        {QStringLiteral("八个月"), {0, 8}},   {QStringLiteral("九个月"), {0, 9}},
        {QStringLiteral("十个月"), {0, 10}},  {QStringLiteral("十一个月"), {0, 11}},
        {QStringLiteral("十二个月"), {1, 0}}, {QStringLiteral("一岁半"), {1, 6}},
        {QStringLiteral("二岁"), {2, 0}},     {QStringLiteral("三岁"), {3, 0}},
        {QStringLiteral("四岁"), {4, 0}},     {QStringLiteral("五岁"), {5, 0}},
        {QStringLiteral("六岁"), {6, 0}},     {QStringLiteral("七岁"), {7, 0}},
    };
    return table;
}

const QHash<QString, Offset> &intervalOffsets() {
    static const QHash<QString, Offset> offsets = [] {
        QHash<QString, Offset> map;
        for (const auto &[word, offset] : intervalTable())
            map.insert(word, offset);
        return map;
    }();
    return offsets;
}

const QStringList &weekdayWords() {
    static const QStringList words = {
        QStringLiteral("星期一"), QStringLiteral("星期二"), QStringLiteral("星期三"),
        QStringLiteral("星期四"), QStringLiteral("星期五"), QStringLiteral("星期六"),
        QStringLiteral("星期天"),
    };
    return words;
}

// A specific-day word: a weekday (Qt's 1 = Monday … 7 = Sunday) or a day of
// the month (1 … 30).
struct DayWord {
    int weekday = 0;
    int monthDay = 0;
};

const QHash<QString, DayWord> &dayWords() {
    static const QHash<QString, DayWord> words = [] {
        QHash<QString, DayWord> map;
        for (int i = 0; i < weekdayWords().size(); ++i)
            map.insert(weekdayWords().at(i), DayWord{i + 1, 0});
        for (int day = 1; day <= 30; ++day)
            map.insert(QStringLiteral("%1日").arg(day), DayWord{0, day});
        return map;
    }();
    return words;
}

// The first date on or after `date` whose day of the month is `day`.
QDate nextMonthDay(QDate date, int day) {
    if (date.day() <= day && day <= date.daysInMonth())
        return QDate(date.year(), date.month(), day);
    QDate month = QDate(date.year(), date.month(), 1).addMonths(1);
    while (month.daysInMonth() < day)
        month = month.addMonths(1);
    return QDate(month.year(), month.month(), day);
}

// Works out due dates for one set of inputs. A row's computed date does not
// change during one preview, so each is worked out once and kept: a chain of
// references costs one step per row, however many rows count from it.
class DueDateCalculator {
public:
    explicit DueDateCalculator(const ScheduleInputs &inputs)
        : m_inputs(inputs), m_known(static_cast<size_t>(inputs.rows.size())),
          m_chainPlace(static_cast<size_t>(inputs.rows.size()), -1) {
        // A reference finds the first row of that name in table order.
        m_firstRow.reserve(inputs.rows.size());
        for (int i = 0; i < inputs.rows.size(); ++i) {
            if (!m_firstRow.contains(inputs.rows.at(i).name))
                m_firstRow.insert(inputs.rows.at(i).name, i);
        }
        const QString choice = inputs.dayChoice.trimmed();
        m_dayChoice = choice.isEmpty() ? std::optional<QString>() : inputs.dayChoice;
    }

    std::optional<QDate> dateFor(const QString &reference, const QString &interval,
                                 const QString &day) {
        const Step step = follow(reference);
        QDate base = step.base;
        if (step.row >= 0) {
            const auto rowBase = rowDate(step.row);
            if (!rowBase)
                return std::nullopt;
            base = *rowBase;
        }
        return finish(base, interval, day);
    }

    // The computed due date of a row (its given date plays no part here).
    std::optional<QDate> rowDate(int row) {
        if (const auto &known = m_known[static_cast<size_t>(row)])
            return known;

        // Walk the references down to a date to count from, then count back up
        // the chain. Walking instead of recursing keeps long chains off the stack.
        std::vector<int> chain;
        QDate base;
        int current = row;
        for (;;) {
            m_chainPlace[static_cast<size_t>(current)] = static_cast<int>(chain.size());
            chain.push_back(current);
            const Step step = follow(m_inputs.rows.at(current).reference);
            if (step.row < 0) {
                base = step.base;
                break;
            }
            const int place = m_chainPlace[static_cast<size_t>(step.row)];
            if (place >= 0) {
                m_loop.clear();
                for (size_t i = static_cast<size_t>(place); i < chain.size(); ++i)
                    m_loop << m_inputs.rows.at(chain[i]).name;
                leaveChain(chain);
                return std::nullopt;
            }
            current = step.row;
        }
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            const VaccineRow &vaccine = m_inputs.rows.at(*it);
            base = finish(base, vaccine.interval, vaccine.day);
            m_known[static_cast<size_t>(*it)] = base;
        }
        leaveChain(chain);
        return base;
    }

    const QStringList &loop() const { return m_loop; }

private:
    // Where a reference word leads: a date to count from, or (row >= 0) a row
    // whose own due date has still to be worked out.
    struct Step {
        QDate base;
        int row = -1;
    };

    Step follow(const QString &reference) const {
        if (reference == BirthReference)
            return {m_inputs.bornDate};
        // An empty reference names no row, even a row whose name is empty.
        const auto found =
            reference.isEmpty() ? m_firstRow.cend() : m_firstRow.constFind(reference);
        if (found == m_firstRow.cend())
            return {NoRowBase};
        const int row = found.value();
        // Counted from the day the other vaccine was actually given, where entered.
        if (const auto given = givenAt(row))
            return {*given};
        if (const auto &known = m_known[static_cast<size_t>(row)])
            return {*known};
        return {QDate(), row};
    }

    std::optional<QDate> givenAt(int row) const {
        if (row >= m_inputs.given.size())
            return std::nullopt;
        const auto &given = m_inputs.given.at(row);
        if (!given || !given->isValid())
            return std::nullopt;
        return given;
    }

    QDate finish(QDate base, const QString &interval, const QString &day) const {
        QDate date = addInterval(base, interval);
        if (date < m_inputs.cardDate)
            date = m_inputs.cardDate;
        // The clinic-wide day choice overrides every row's own word, including
        // rows reached only as the base of another.
        return moveToDay(date, m_dayChoice ? *m_dayChoice : day);
    }

    void leaveChain(const std::vector<int> &chain) {
        for (int row : chain)
            m_chainPlace[static_cast<size_t>(row)] = -1;
    }

    const ScheduleInputs &m_inputs;
    QHash<QString, int> m_firstRow;
    std::optional<QString> m_dayChoice;
    std::vector<std::optional<QDate>> m_known;
    std::vector<int> m_chainPlace; // place on the chain being walked, -1 when off it
    QStringList m_loop;
};

bool datesUsable(const ScheduleInputs &inputs) {
    return inputs.bornDate.isValid() && inputs.cardDate.isValid();
}

} // namespace

QDate addInterval(QDate date, const QString &interval) {
    const auto found = intervalOffsets().constFind(interval);
    if (found == intervalOffsets().cend())
        return date;
    // Qt keeps the day of the month and takes the month's last day where it
    // does not exist, as the calendar rule wants; the year comes first.
    return date.addYears(found->years).addMonths(found->months);
}

QDate moveToDay(QDate date, const QString &day) {
    const auto found = dayWords().constFind(day);
    if (found == dayWords().cend() || !date.isValid())
        return date;
    if (found->weekday > 0)
        return date.addDays((found->weekday - date.dayOfWeek() + 7) % 7);
    // "29日" and "30日" aim at the 28th when the date lies in February; the
    // target is fixed once, before the date moves.
    int target = found->monthDay;
    if (target >= 29 && date.month() == 2)
        target = 28;
    return nextMonthDay(date, target);
}

QStringList intervalWords() {
    QStringList words;
    for (const auto &entry : intervalTable())
        words << entry.first;
    return words;
}

QStringList specificDayWords() {
    QStringList words{QStringLiteral("无")};
    words << weekdayWords();
    for (int day = 1; day <= 30; ++day)
        words << QStringLiteral("%1日").arg(day);
    return words;
}

QString referenceLoopMessage(const QStringList &loop) {
    QStringList path = loop;
    if (!loop.isEmpty())
        path << loop.first();
    return QStringLiteral("疫苗的参照时间形成了循环：%1，无法计算接种日期。请在初始设置中修改。")
        .arg(path.join(QStringLiteral(" → ")));
}

std::optional<QDate> xDate(const ScheduleInputs &inputs, const QString &reference,
                           const QString &interval, const QString &day) {
    if (!datesUsable(inputs))
        return std::nullopt;
    DueDateCalculator calculator(inputs);
    return calculator.dateFor(reference, interval, day);
}

QStringList findReferenceLoop(const QList<VaccineRow> &rows) {
    // The same walk as the due dates, without given dates, so the two agree on
    // what a loop is; the dates themselves are of no interest here.
    ScheduleInputs inputs;
    inputs.rows = rows;
    inputs.bornDate = QDate(2000, 1, 1);
    inputs.cardDate = inputs.bornDate;
    DueDateCalculator calculator(inputs);
    for (int row = 0; row < rows.size(); ++row) {
        if (!calculator.rowDate(row))
            return calculator.loop();
    }
    return {};
}

ScheduleResult DateOut(const ScheduleInputs &inputs) {
    ScheduleResult result;
    if (!datesUsable(inputs)) {
        result.error = QStringLiteral("出生日期或建卡日期不是有效的日期，无法计算接种日期。");
        return result;
    }
    DueDateCalculator calculator(inputs);
    result.entries.reserve(inputs.rows.size());
    for (int row = 0; row < inputs.rows.size(); ++row) {
        const auto computed = calculator.rowDate(row);
        if (!computed) {
            result.entries.clear();
            result.loop = calculator.loop();
            result.error = referenceLoopMessage(result.loop);
            return result;
        }
        // A given date stands as it is: not raised to the card date, not moved.
        QDate date = *computed;
        if (row < inputs.given.size() && inputs.given.at(row) && inputs.given.at(row)->isValid())
            date = *inputs.given.at(row);
        result.entries.append({inputs.rows.at(row).name, date});
    }
    // The exchange sort of the schedule swaps only strictly earlier dates, so
    // equal dates keep table order: exactly a stable sort by date.
    std::stable_sort(
        result.entries.begin(), result.entries.end(),
        [](const ScheduleEntry &a, const ScheduleEntry &b) { return a.date < b.date; });
    result.ok = true;
    return result;
}

} // namespace mirelto::schedule
