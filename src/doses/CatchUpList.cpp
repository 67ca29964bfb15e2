#include "CatchUpList.h"

#include "DoseScan.h"

#include "forecast/Engine.h"
#include "programme/NationalProgramme.h"
#include "store/CardFile.h"
#include "store/Database.h"
#include "store/EngineErrors.h"
#include "store/Schema.h"
#include "store/WorkPacer.h"
#include "text/DateForms.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

namespace mirelto::doses {

namespace schema = store::schema;
namespace fc = forecast;

namespace {

QString stoppedText() {
    return QStringLiteral("已取消。");
}

fc::Day dayOf(QDate date) {
    return static_cast<fc::Day>(date.toJulianDay());
}

QDate dateOf(fc::Day day) {
    return day > 0 && day < fc::kNoMaxDay ? QDate::fromJulianDay(day) : QDate();
}

// A stored date's first ten characters as a day; dates are kept as
// yyyy-MM-dd (a time after them is left aside).
QDate storedDate(const char *text) {
    if (!text || std::strlen(text) < 10)
        return {};
    return QDate::fromString(QLatin1StringView(text, 10), Qt::ISODate);
}

QDate valueDate(const QVariant &value) {
    if (value.isNull())
        return {};
    if (value.metaType().id() == QMetaType::QDate)
        return value.toDate();
    if (value.metaType().id() == QMetaType::QDateTime)
        return value.toDateTime().date();
    return QDate::fromString(value.toString().trimmed().left(10), Qt::ISODate);
}

// A text with the spaces around it left out (the full-width one too, as
// QString::trimmed does), compared to a word.
bool sameWord(const char *text, const QByteArray &word) {
    if (!text)
        return false;
    static const char Wide[] = "\xE3\x80\x80"; // U+3000
    const auto space = [](const char *at, const char *end) -> int {
        if (at < end && (*at == ' ' || (*at >= '\t' && *at <= '\r')))
            return 1;
        return end - at >= 3 && std::memcmp(at, Wide, 3) == 0 ? 3 : 0;
    };
    const char *begin = text;
    const char *end = text + std::strlen(text);
    while (int n = space(begin, end))
        begin += n;
    for (;;) {
        if (end - begin >= 1 && (end[-1] == ' ' || (end[-1] >= '\t' && end[-1] <= '\r')))
            --end;
        else if (end - begin >= 3 && std::memcmp(end - 3, Wide, 3) == 0)
            end -= 3;
        else
            break;
    }
    return end - begin == word.size() &&
           std::memcmp(begin, word.constData(), size_t(word.size())) == 0;
}

// A vaccine row of the clinic's table as the engine takes it.
struct LinkedRow {
    QString row;
    QString code;
    fc::Code interned = -1;
};

struct Recorded {
    int row = 0; // into the linked rows
    fc::Day day = 0;
};

// 接种记录 by card, only the doses of linked rows. A file without the table
// has none.
bool readRecorded(store::Database &cards, const QHash<QString, int> &rowOf,
                  QHash<int, QList<Recorded>> *out, store::WorkPacer *pacer, QString *error) {
    if (!cards.hasTable(schema::DoseTable))
        return true;
    QSqlQuery query(cards.connection());
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT %1, %2, %3 FROM %4")
                        .arg(store::quoted(schema::DoseCard), store::quoted(schema::DoseVaccine),
                             store::quoted(schema::DoseGivenOn),
                             store::quoted(schema::DoseTable)))) {
        *error = store::describeSqlError(query.lastError(), nullptr, {}, cards.connection());
        return false;
    }
    qint64 read = 0;
    while (query.next()) {
        const auto row = rowOf.constFind(query.value(1).toString());
        const QDate given = valueDate(query.value(2));
        if (row != rowOf.cend() && given.isValid())
            (*out)[query.value(0).toInt()] << Recorded{row.value(), dayOf(given)};
        if (++read % 256 == 0 && pacer && !pacer->tick()) {
            *error = stoppedText();
            return false;
        }
    }
    if (query.lastError().isValid()) {
        *error = store::describeSqlError(query.lastError(), nullptr, {}, cards.connection());
        return false;
    }
    return true;
}

// A dose of the card or its records: the day and the linked row.
struct DatedRow {
    fc::Day day;
    int row;
};

// What judging a child needs, kept by each part of the pass from one child to
// the next: a million children then take no lists of their own.
struct JudgeScratch {
    std::vector<DatedRow> doses;
    std::vector<fc::GivenDose> input;
    std::vector<fc::GroupResult> groups;
    fc::EngineWorkspace engine;
};

// What the parts of the pass find, gathered under a lock: a child's doses
// come in at once, and the calling thread hands on what is new.
struct Gathered {
    std::mutex lock;
    std::vector<CatchUpEntry> entries;
    qint64 children = 0;
    qint64 unreadable = 0;
    size_t handedOn = 0;
};

} // namespace

QDate missedFrom(QDate recommended, QDate overdue) {
    if (overdue.isValid())
        return overdue;
    return recommended.isValid() ? recommended.addMonths(1) : QDate();
}

void sortCatchUp(std::vector<CatchUpEntry> &entries) {
    std::sort(entries.begin(), entries.end(), [](const CatchUpEntry &a, const CatchUpEntry &b) {
        if (a.number != b.number)
            return a.number < b.number;
        if (a.rowid != b.rowid)
            return a.rowid < b.rowid;
        return a.group < b.group;
    });
}

CatchUpEntries findCatchUp(store::Database &cards, const programme::ProgrammeLinks &links,
                           const CatchUpRequest &request, store::WorkPacer *pacer,
                           const CatchUpFound &found) {
    CatchUpEntries result;
    result.request = request;
    if (!links.national) {
        result.error = QStringLiteral("尚未选择免疫规划，请在设置程序中选择。");
        return result;
    }
    if (!request.asOf.isValid() || request.underYears < CatchUpMinYears ||
        request.underYears > CatchUpMaxYears) {
        result.error =
            QStringLiteral("年龄应在%1至%2岁之间。").arg(CatchUpMinYears).arg(CatchUpMaxYears);
        return result;
    }
    QString error;
    const fc::ScheduleData *data = programme::nationalSchedule(&error);
    if (!data) {
        result.error = QStringLiteral("无法读取免疫规划的数据：%1").arg(error);
        return result;
    }
    const auto def = cards.tableDef(schema::CardTable);
    if (!def) {
        result.error =
            cards.tableProblem(QStringLiteral("没有数据表“%1”。").arg(schema::CardTable));
        return result;
    }
    // Only the columns that stand for a programme dose are read and judged.
    QList<store::VaccineColumn> columns;
    std::vector<LinkedRow> rows;
    QHash<QString, int> rowOf;
    for (const store::VaccineColumn &column : store::vaccineColumns(*def)) {
        const programme::Link link = links.linkOf(column.name);
        const fc::Code code = link.linked() ? data->codeOf(link.code) : -1;
        if (code < 0)
            continue;
        rowOf.insert(column.name, int(rows.size()));
        rows.push_back({column.name, link.code, code});
        columns << column;
    }
    // A dose record of a linked row no longer on the card table still counts.
    for (const programme::Link &link : links.links) {
        const fc::Code code = link.linked() ? data->codeOf(link.code) : -1;
        if (code >= 0 && !rowOf.contains(link.row)) {
            rowOf.insert(link.row, int(rows.size()));
            rows.push_back({link.row, link.code, code});
        }
    }
    QHash<int, QList<Recorded>> recorded;
    if (!readRecorded(cards, rowOf, &recorded, pacer, &result.error))
        return result;

    const QByteArray bornAfter =
        request.asOf.addYears(-request.underYears).toString(Qt::ISODate).toLatin1();
    const QByteArray bornBy = request.asOf.toString(Qt::ISODate).toLatin1();
    const QByteArray given = schema::GivenMark.toUtf8();
    const QByteArray male = QStringLiteral("男").toUtf8();
    const QByteArray female = QStringLiteral("女").toUtf8();
    const fc::Day asOf = dayOf(request.asOf);
    const fc::Engine engine(*data);
    const int count = static_cast<int>(columns.size());
    Gathered gathered;
    std::vector<JudgeScratch> scratches(size_t(std::max(1, doseScanParts())));

    const auto judge = [&](int part, const ScannedCard &card) {
        const char *birthText = card.field(0);
        // Born within the range: after the day the age is reached, by asOf.
        if (!birthText || std::strlen(birthText) < 10 ||
            std::memcmp(birthText, bornAfter.constData(), 10) <= 0 ||
            std::memcmp(birthText, bornBy.constData(), 10) > 0)
            return;
        const QDate born = storedDate(birthText);
        if (!born.isValid())
            return;
        fc::Patient patient;
        patient.birth = dayOf(born);
        const char *sex = card.field(1);
        patient.gender = sameWord(sex, male) ? 'M' : sameWord(sex, female) ? 'F' : 0;
        std::optional<JudgeScratch> spare; // a part beyond those foreseen
        if (part < 0 || size_t(part) >= scratches.size())
            spare.emplace();
        JudgeScratch &scratch = spare ? *spare : scratches[size_t(part)];
        // The card's doses in its columns' order, then its records, ordered
        // by date keeping that order among one day's doses.
        std::vector<DatedRow> &doses = scratch.doses;
        doses.clear();
        for (int k = 0; k < count; ++k) {
            if (!sameWord(card.mark(k), given))
                continue;
            const QDate date = storedDate(card.date(k));
            if (date.isValid() && date <= request.asOf && date >= born)
                doses.push_back({dayOf(date), k});
        }
        const size_t onCard = doses.size();
        if (const auto records = recorded.constFind(card.number); records != recorded.cend()) {
            for (const Recorded &r : records.value()) {
                if (r.day > asOf || r.day < patient.birth)
                    continue;
                const bool twice = std::any_of(
                    doses.begin(), doses.begin() + std::ptrdiff_t(onCard),
                    [&](const DatedRow &d) { return d.day == r.day && d.row == r.row; });
                if (!twice)
                    doses.push_back({r.day, r.row});
            }
        }
        // An insertion sort, stable as it must be: the library's stable sort
        // takes a buffer of its own per child.
        for (size_t i = 1; i < doses.size(); ++i) {
            const DatedRow d = doses[i];
            size_t j = i;
            for (; j > 0 && doses[j - 1].day > d.day; --j)
                doses[j] = doses[j - 1];
            doses[j] = d;
        }
        std::vector<fc::GivenDose> &input = scratch.input;
        input.clear();
        for (const DatedRow &d : doses) {
            const LinkedRow &row = rows[size_t(d.row)];
            // The interned code only: a copy of the code's text on every
            // dose would have the parts' threads share its reference count.
            input.push_back({d.day, QString(), row.interned});
        }
        std::vector<fc::GroupResult> &groups = scratch.groups;
        QString why;
        if (!engine.evaluate(patient, input, asOf, -1, &groups, &why, scratch.engine)) {
            std::lock_guard hold(gathered.lock);
            ++gathered.unreadable;
            return;
        }
        CatchUpEntry mine[16];
        int missing = 0;
        for (const fc::GroupResult &g : groups) {
            const fc::Forecast &f = g.forecast;
            if (f.status != fc::SeriesStatus::NotComplete || f.nextDose <= 0)
                continue;
            // Overdue from the day after the engine's last day on time, as the
            // standing window says it.
            const QDate overdue = f.pastDue > 0 ? dateOf(f.pastDue + 1) : QDate();
            const QDate missed = missedFrom(dateOf(f.recommended), overdue);
            if (!missed.isValid() || dayOf(missed) > asOf || missing == 16)
                continue;
            CatchUpEntry &e = mine[missing++];
            e.rowid = card.rowid;
            e.number = card.number;
            e.birthDay = patient.birth;
            e.earliestDay = dateOf(f.earliest).isValid() ? f.earliest : 0;
            e.overdueDay = dayOf(missed);
            e.group = static_cast<qint16>(g.group);
            e.dose = static_cast<qint8>(f.nextDose);
            e.sex = patient.gender;
        }
        if (missing == 0)
            return;
        std::lock_guard hold(gathered.lock);
        gathered.entries.insert(gathered.entries.end(), mine, mine + missing);
        ++gathered.children;
    };

    // What is found goes to the window between the pacer's turns, the first
    // rows at once, then every half second.
    QElapsedTimer sinceHanded;
    const auto handOn = [&](bool now) {
        if (!found || (sinceHanded.isValid() && !now && sinceHanded.elapsed() < 500))
            return;
        std::vector<CatchUpEntry> fresh;
        {
            std::lock_guard hold(gathered.lock);
            if (gathered.handedOn == gathered.entries.size())
                return;
            fresh.assign(gathered.entries.begin() + qsizetype(gathered.handedOn),
                         gathered.entries.end());
            gathered.handedOn = gathered.entries.size();
        }
        sinceHanded.start();
        found(std::move(fresh));
    };
    store::WorkPacer turns(
        [&] {
            handOn(false);
            return pacer ? pacer->tick() : true;
        },
        0);
    const bool scanned = scanCards(cards, columns, {schema::CardBirth, schema::CardSex}, judge,
                                   pacer || found ? &turns : nullptr, &result.error);
    if (!scanned)
        return result;
    result.entries = std::move(gathered.entries);
    result.children = gathered.children;
    result.unreadable = gathered.unreadable;
    // Millions of doses take a third of a second to sort: on a thread of its
    // own, while the window's thread keeps turning.
    std::atomic<bool> sorted = false;
    std::thread sorter([&] {
        sortCatchUp(result.entries);
        sorted = true;
    });
    bool stopped = false;
    while (!sorted) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        stopped = stopped || (pacer && !pacer->tick());
    }
    sorter.join();
    if (stopped || (pacer && !pacer->tick())) {
        result.error = stoppedText();
        result.entries.clear();
        return result;
    }
    result.ok = true;
    return result;
}

CatchUpDose catchUpDoseOf(const CatchUpEntry &entry, const QStringList &fields) {
    CatchUpDose dose;
    dose.number = entry.number;
    dose.child = fields.value(0);
    dose.father = fields.value(1);
    dose.address = fields.value(2);
    dose.sex = entry.sex == 'M'   ? QStringLiteral("男")
               : entry.sex == 'F' ? QStringLiteral("女")
                                  : QString();
    dose.birth = QDate::fromJulianDay(entry.birthDay);
    if (const fc::ScheduleData *data = programme::nationalSchedule())
        dose.vaccine = programme::groupTitle(*data, entry.group);
    dose.dose = entry.dose;
    if (entry.earliestDay > 0)
        dose.earliest = QDate::fromJulianDay(entry.earliestDay);
    dose.overdue = QDate::fromJulianDay(entry.overdueDay);
    return dose;
}

QStringList catchUpHeader() {
    return {schema::CardNumber,      schema::CardChild,      schema::CardSex,
            schema::CardBirth,       schema::CardFather,     schema::CardAddress,
            QStringLiteral("疫苗"),  QStringLiteral("剂次"), QStringLiteral("最早可种"),
            QStringLiteral("逾期自")};
}

QList<sheet::Column> catchUpColumns() {
    using sheet::Kind;
    const Kind kinds[] = {Kind::Text, Kind::Text, Kind::Text,   Kind::Date, Kind::Text,
                          Kind::Text, Kind::Text, Kind::Number, Kind::Date, Kind::Date};
    QList<sheet::Column> columns;
    const QStringList header = catchUpHeader();
    for (qsizetype j = 0; j < header.size(); ++j)
        columns << sheet::Column{header.at(j), kinds[j]};
    return columns;
}

QStringList catchUpRow(const CatchUpDose &dose) {
    return {QString::number(dose.number),
            dose.child,
            dose.sex,
            text::forms::shortDate(dose.birth),
            dose.father,
            dose.address,
            dose.vaccine,
            QString::number(dose.dose),
            dose.earliest.isValid() ? text::forms::shortDate(dose.earliest) : QString(),
            text::forms::shortDate(dose.overdue)};
}

QString catchUpTitle(const CatchUpRequest &request) {
    return QStringLiteral("%1需补种名单（%2岁以下）")
        .arg(text::forms::longDate(request.asOf))
        .arg(request.underYears);
}

} // namespace mirelto::doses
