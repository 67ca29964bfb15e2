#include "DueList.h"

#include "DoseScan.h"

#include "store/CardFile.h"
#include "store/Database.h"
#include "store/FieldDef.h"
#include "store/Schema.h"
#include "store/WorkPacer.h"
#include "text/DateForms.h"

#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <memory>

namespace mirelto::doses {

namespace schema = store::schema;
using store::VaccineColumn;

namespace {

// The lowest text a stored date can be; dates are kept as yyyy-MM-dd, so a
// range on the text is a range on the days.
const QByteArray BeforeAllDates("0");

QByteArray dateKey(QDate date) {
    return date.toString(Qt::ISODate).toLatin1();
}

// strcmp's order, inline: the pass compares 44 million dates with the
// range's ends, and most differ from them within the year's digits, so a
// call each (two per date) cost more than the comparing.
inline int compareText(const char *a, const char *b) {
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return static_cast<unsigned char>(*a) - static_cast<unsigned char>(*b);
}

bool listOrder(const DueEntry &a, const DueEntry &b) {
    if (a.dueDay != b.dueDay)
        return a.dueDay < b.dueDay;
    if (a.number != b.number)
        return a.number < b.number;
    return a.column < b.column;
}

// Sorts in runs of a size that takes a few milliseconds, then merges them
// pairwise into a second buffer and back, with a tick every few thousand
// entries even inside one merge: millions of overdue doses take a second to
// sort, and the last merge alone holds them all. False when the pacer said
// stop.
bool sortPaced(std::vector<DueEntry> &entries, store::WorkPacer *pacer) {
    constexpr size_t Run = 65536;
    constexpr size_t MergeSlice = 65536;
    const size_t size = entries.size();
    for (size_t first = 0; first < size; first += Run) {
        std::sort(entries.begin() + static_cast<std::ptrdiff_t>(first),
                  entries.begin() + static_cast<std::ptrdiff_t>(std::min(size, first + Run)),
                  listOrder);
        if (pacer && !pacer->tick())
            return false;
    }
    if (size <= Run)
        return true;
    // Left unset: each merge writes every entry of it, and zeroing a
    // hundred megabytes first would hold the window for a tenth of a second.
    const std::unique_ptr<DueEntry[]> other(new DueEntry[size]);
    DueEntry *from = entries.data();
    DueEntry *to = other.get();
    for (size_t width = Run; width < size; width *= 2) {
        for (size_t first = 0; first < size; first += 2 * width) {
            const DueEntry *left = from + first;
            const DueEntry *middle = from + std::min(size, first + width);
            const DueEntry *right = middle;
            const DueEntry *end = from + std::min(size, first + 2 * width);
            DueEntry *out = to + first;
            while (left != middle || right != end) {
                // One slice of the merge, then a turn.
                for (size_t n = 0; n < MergeSlice && (left != middle || right != end); ++n) {
                    if (right == end || (left != middle && !listOrder(*right, *left)))
                        *out++ = *left++;
                    else
                        *out++ = *right++;
                }
                if (pacer && !pacer->tick())
                    return false;
            }
        }
        std::swap(from, to);
    }
    if (from != entries.data()) {
        // Copied back in slices too.
        for (size_t first = 0; first < size; first += MergeSlice) {
            std::copy(from + first, from + std::min(size, first + MergeSlice),
                      entries.data() + first);
            if (pacer && !pacer->tick())
                return false;
        }
    }
    return true;
}

// The doses one part of the pass finds, kept in chunks of a megabyte, so a
// growing list is never copied whole between two turns of the window's
// event loop.
struct FoundDoses {
    static constexpr size_t Chunk = 65536;
    std::vector<std::vector<DueEntry>> chunks;
    qint64 overdue = 0;

    size_t size() const {
        size_t n = 0;
        for (const auto &chunk : chunks)
            n += chunk.size();
        return n;
    }
    void add(const DueEntry &entry) {
        if (chunks.empty() || chunks.back().size() == Chunk) {
            chunks.emplace_back();
            chunks.back().reserve(Chunk);
        }
        chunks.back().push_back(entry);
    }
};

} // namespace

DueEntries findDueEntries(store::Database &cards, const DueRequest &request,
                          store::WorkPacer *pacer) {
    DueEntries result;
    if (!request.from.isValid() || !request.to.isValid() || request.to < request.from) {
        result.error = QStringLiteral("日期范围不正确：起始日期不能晚于结束日期。");
        return result;
    }
    const auto def = cards.tableDef(schema::CardTable);
    if (!def) {
        result.error =
            cards.tableProblem(QStringLiteral("没有数据表“%1”。").arg(schema::CardTable));
        return result;
    }
    QList<VaccineColumn> columns = store::vaccineColumns(*def);
    if (!request.vaccine.isEmpty()) {
        columns.erase(
            std::remove_if(columns.begin(), columns.end(),
                           [&](const VaccineColumn &c) { return c.name != request.vaccine; }),
            columns.end());
        if (columns.isEmpty()) {
            result.error = QStringLiteral("数据库中没有疫苗“%1”。").arg(request.vaccine);
            return result;
        }
    }
    result.from = request.from;
    for (const VaccineColumn &column : columns)
        result.vaccines << column.name;
    if (columns.isEmpty()) {
        result.ok = true;
        return result;
    }

    QByteArray lower = dateKey(request.from);
    if (request.overdue)
        lower = request.overdueDays < 0 ? BeforeAllDates
                                        : dateKey(request.from.addDays(-request.overdueDays));
    const QByteArray upper = dateKey(request.to);
    const char *lowest = lower.constData();
    const char *highest = upper.constData();
    const int count = static_cast<int>(columns.size());
    const qint64 fromDay = request.from.toJulianDay();
    // Each part of the pass keeps its own doses; joined in the parts' order
    // they are in the cards' order, as one pass would have found them.
    std::vector<FoundDoses> found(static_cast<size_t>(doseScanParts()));
    QString error;
    const bool scanned = scanDoses(
        cards, columns,
        [&](int part, const ScannedCard &card) {
            FoundDoses &mine = found[static_cast<size_t>(part)];
            for (int k = 0; k < count; ++k) {
                const char *date = card.date(k);
                if (!date || compareText(date, lowest) < 0 || compareText(date, highest) > 0 ||
                    card.marked(k))
                    continue;
                const QDate due = QDate::fromString(QLatin1StringView(date), Qt::ISODate);
                if (!due.isValid())
                    continue; // not a date the store would have written
                const auto day = static_cast<qint32>(due.toJulianDay());
                mine.add(DueEntry{card.rowid, k, card.number, day});
                mine.overdue += day < fromDay ? 1 : 0;
            }
        },
        pacer, &error);
    if (!scanned) {
        result.error = error;
        return result;
    }
    size_t total = 0;
    for (const FoundDoses &part : found)
        total += part.size();
    result.entries.reserve(total);
    for (FoundDoses &part : found) {
        for (std::vector<DueEntry> &chunk : part.chunks) {
            result.entries.insert(result.entries.end(), chunk.begin(), chunk.end());
            std::vector<DueEntry>().swap(chunk);
            if (pacer && !pacer->tick()) {
                result.error = QStringLiteral("已取消。");
                result.entries.clear();
                return result;
            }
        }
        result.overdue += part.overdue;
    }
    if (!sortPaced(result.entries, pacer)) {
        result.error = QStringLiteral("已取消。");
        result.entries.clear();
        return result;
    }
    result.ok = true;
    return result;
}

DueDose dueDoseOf(const DueEntries &list, const DueEntry &entry, const QString &child,
                  const QString &father, const QString &address) {
    DueDose dose;
    dose.number = entry.number;
    dose.child = child;
    dose.father = father;
    dose.address = address;
    dose.vaccine = list.vaccines.value(entry.column);
    dose.due = QDate::fromJulianDay(entry.dueDay);
    if (dose.due < list.from)
        dose.daysOverdue = static_cast<int>(dose.due.daysTo(list.from));
    return dose;
}

struct DueCardReader::Statement {
    store::Database *cards = nullptr;
    int generation = -1; // of the connection the query was prepared on
    QSqlDatabase connection;
    QSqlQuery query;
};

DueCardReader::DueCardReader(store::Database &cards) : m_statement(std::make_unique<Statement>()) {
    m_statement->cards = &cards;
}

DueCardReader::~DueCardReader() = default;

std::optional<QStringList> DueCardReader::read(qint64 rowid) {
    Statement &statement = *m_statement;
    // Prepared again on a connection opened again after the server dropped it.
    const QSqlDatabase connection = statement.cards->connection();
    if (statement.generation != statement.cards->connectionGeneration()) {
        statement.generation = statement.cards->connectionGeneration();
        statement.connection = connection;
        statement.query = QSqlQuery(connection);
        statement.query.setForwardOnly(true);
        statement.query.prepare(
            QStringLiteral("SELECT %1, %2, %3 FROM %4 WHERE rowid = ?")
                .arg(store::readableText(*statement.cards, store::quoted(schema::CardChild)),
                     store::readableText(*statement.cards, store::quoted(schema::CardFather)),
                     store::readableText(*statement.cards, store::quoted(schema::CardAddress)),
                     store::quoted(schema::CardTable)));
    }
    QSqlQuery &query = statement.query;
    query.addBindValue(rowid);
    QStringList fields{QString(), QString(), QString()};
    const bool ran = query.exec();
    if (ran && query.next()) {
        for (int i = 0; i < 3; ++i)
            fields[i] = query.value(i).toString();
    }
    // No row is a card deleted meanwhile; a failed statement is not.
    const QSqlError failed = query.lastError();
    query.finish();
    if (!ran || failed.isValid()) {
        m_error = QStringLiteral("无法读取卡片：%1")
                      .arg(store::describeSqlError(failed, nullptr, {}, m_statement->connection));
        return std::nullopt;
    }
    return fields;
}

DueResult findDueDoses(store::Database &cards, const DueRequest &request) {
    DueResult result;
    const DueEntries list = findDueEntries(cards, request);
    if (!list.ok) {
        result.error = list.error;
        return result;
    }
    DueCardReader reader(cards);
    result.doses.reserve(static_cast<qsizetype>(list.entries.size()));
    for (const DueEntry &entry : list.entries) {
        const std::optional<QStringList> fields = reader.read(entry.rowid);
        if (!fields) {
            result.error = reader.error();
            result.doses.clear();
            return result;
        }
        result.doses << dueDoseOf(list, entry, fields->at(0), fields->at(1), fields->at(2));
    }
    result.ok = true;
    return result;
}

QStringList dueListHeader() {
    return {schema::CardNumber,        schema::CardChild,      schema::CardFather,
            schema::CardAddress,       QStringLiteral("疫苗"), QStringLiteral("应种日期"),
            QStringLiteral("逾期天数")};
}

QList<sheet::Column> dueListColumns() {
    using sheet::Kind;
    const Kind kinds[] = {Kind::Text, Kind::Text, Kind::Text,  Kind::Text,
                          Kind::Text, Kind::Date, Kind::Number};
    QList<sheet::Column> columns;
    const QStringList header = dueListHeader();
    for (qsizetype j = 0; j < header.size(); ++j)
        columns << sheet::Column{header.at(j), kinds[j]};
    return columns;
}

QStringList dueListRow(const DueDose &dose) {
    return {QString::number(dose.number),
            dose.child,
            dose.father,
            dose.address,
            dose.vaccine,
            text::forms::shortDate(dose.due),
            dose.daysOverdue > 0 ? QString::number(dose.daysOverdue) : QString()};
}

QString dueListTitle(const DueRequest &request) {
    return QStringLiteral("%1至%2应种名单")
        .arg(text::forms::longDate(request.from), text::forms::longDate(request.to));
}

} // namespace mirelto::doses
