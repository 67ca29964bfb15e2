/*
 * Counts the doses given in each month of one year for each vaccine column of the card table. It
 * reads the year's dose records once, then makes one pass over the cards, and builds one line of
 * twelve month counts per vaccine. Doses found in the records are counted from there and their
 * keys are kept, so that the card pass skips a marked date the records already counted. Record
 * rows that name no card column get lines of their own after the card columns. The shown results
 * then feed a sheet layout: one row per vaccine, then a row of sums.
 */
#include "MonthlyDoses.h"

#include "doses/DoseScan.h"
#include "store/CardFile.h"
#include "store/Database.h"
#include "store/EngineErrors.h"
#include "store/FieldDef.h"
#include "store/Schema.h"
#include "store/WorkPacer.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QSqlQuery>

#include <unordered_set>

#include <cstring>
#include <vector>

namespace mirelto::reports {

namespace schema = store::schema;

namespace {

// One dose of a vaccine column: the card, the column and the day of the
// year, as one number (the card's 编号 in the high half).
quint64 doseKey(int card, int column, int dayOfYear) {
    // Days of the year (at most 366) fit in the low 9 bits and the column fits in the bits above
    // them. For example card 5, column 2 and day 40 give (5 << 32) | 1024 | 40 = 21474837544.
    return (quint64(quint32(card)) << 32) | (quint64(column) << 9) | quint64(dayOfYear);
}

// A stored date: the server gives dates, the file its yyyy-MM-dd texts.
QDate dateOf(const QVariant &value) {
    // Anything that is not a date or date-time is taken as text, and its first ten characters are
    // parsed; text that does not parse gives an invalid date, which the callers skip.
    if (value.typeId() == QMetaType::QDate || value.typeId() == QMetaType::QDateTime)
        return value.toDate();
    return QDate::fromString(value.toString().left(10), Qt::ISODate);
}

// The year's dose records, each dose once: those of a vaccine column by
// their keys (the card pass skips them), any other under its own name.
struct Recorded {
    // Keys of the column doses already counted; the card pass reads this set but never changes it.
    std::unordered_set<quint64> keys;
    std::vector<std::array<qint64, 12>> columns; // per vaccine column
    QSet<QString> others;                        // card, name and day of the rest
    // Kept in the order in which each unknown vaccine name first appears.
    QList<MonthlyLine> otherLines;
};

bool readRecords(store::Database &cards, int year, const QList<store::VaccineColumn> &columns,
                 Recorded *recorded, store::WorkPacer *pacer, QString *error) {
    // Maps a column name to its index. QHash::insert replaces an earlier value, so when two
    // columns share a name, the later index wins.
    QHash<QString, int> columnOf;
    for (int k = 0; k < columns.size(); ++k)
        columnOf.insert(columns.at(k).name, k);
    // One zeroed year of counts per column, so every index from columnOf is in range.
    recorded->columns.assign(size_t(columns.size()), {});
    QSqlQuery query(cards.connection());
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT %1, %2, %3 FROM %4 WHERE %3 >= ? AND %3 <= ?")
                      .arg(store::quoted(schema::DoseCard), store::quoted(schema::DoseVaccine),
                           store::quoted(schema::DoseGivenOn), store::quoted(schema::DoseTable)));
    // The bounds are bound as ISO texts for the whole calendar year.
    query.addBindValue(QDate(year, 1, 1).toString(Qt::ISODate));
    query.addBindValue(QDate(year, 12, 31).toString(Qt::ISODate));
    const auto failed = [&] {
        *error =
            QStringLiteral("无法读取接种记录：%1")
                .arg(store::describeSqlError(query.lastError(), nullptr, {}, cards.connection()));
        return false;
    };
    if (!query.exec())
        return failed();
    qint64 read = 0;
    while (query.next()) {
        // Every 1024th row lets the pacer stop the read. It returns false without setting an
        // error, and countMonthlyDoses then reports the read as cancelled.
        if (pacer && ++read % 1024 == 0 && !pacer->tick())
            return false;
        const QDate date = dateOf(query.value(2));
        // Rows whose date does not parse or falls outside the year are dropped here, so month is
        // always 0 to 11.
        if (!date.isValid() || date.year() != year)
            continue;
        const int card = query.value(0).toInt();
        const QString vaccine = query.value(1).toString();
        const size_t month = size_t(date.month() - 1);
        const auto column = columnOf.constFind(vaccine);
        if (column != columnOf.cend()) {
            // A second record for the same card, column and day fails the insert and is not
            // counted again.
            if (recorded->keys.insert(doseKey(card, *column, date.dayOfYear())).second)
                ++recorded->columns[size_t(*column)][month];
            continue;
        }
        // Unknown vaccines are deduplicated by a text key in the same way, for example
        // "12|name|60".
        const QString key = QStringLiteral("%1|%2|%3").arg(card).arg(vaccine).arg(date.dayOfYear());
        if (recorded->others.contains(key))
            continue;
        recorded->others.insert(key);
        qsizetype line = 0;
        // A linear search, so each name keeps the line it got first.
        while (line < recorded->otherLines.size() &&
               recorded->otherLines.at(line).vaccine != vaccine)
            ++line;
        if (line == recorded->otherLines.size())
            recorded->otherLines << MonthlyLine{vaccine, {}};
        ++recorded->otherLines[line].months[month];
    }
    // A read cut short ends next() like the last row.
    if (query.lastError().isValid())
        return failed();
    return true;
}

// The day of the year of a stored yyyy-MM-dd text of that year.
int dayOfYear(const char *date, int year) {
    // Reads two digits at an offset. For "2025-03-01" in 2025 it gives month 3 and day 1, so
    // QDate(2025, 3, 1).dayOfYear() is 60. The caller passes only texts of at least ten characters
    // within the year.
    const auto two = [date](int at) { return (date[at] - '0') * 10 + (date[at + 1] - '0'); };
    return QDate(year, two(5), two(8)).dayOfYear();
}

} // namespace

qint64 MonthlyLine::total() const {
    qint64 sum = 0;
    for (const qint64 count : months)
        sum += count;
    return sum;
}

// Sums every line month by month, including the lines of record-only vaccines.
std::array<qint64, 12> MonthlyDoses::monthTotals() const {
    std::array<qint64, 12> sums{};
    for (const MonthlyLine &line : lines)
        for (size_t m = 0; m < sums.size(); ++m)
            sums[m] += line.months[m];
    return sums;
}

qint64 MonthlyDoses::total() const {
    qint64 sum = 0;
    for (const MonthlyLine &line : lines)
        sum += line.total();
    return sum;
}

MonthlyDoses countMonthlyDoses(store::Database &cards, int year, store::WorkPacer *pacer) {
    MonthlyDoses result;
    result.year = year;
    // QDate has no year 0 and a limited range, so an unusable year stops here with an error.
    if (!QDate(year, 1, 1).isValid()) {
        result.error = QStringLiteral("年份不正确。");
        return result;
    }
    const auto def = cards.tableDef(schema::CardTable);
    if (!def) {
        result.error =
            cards.tableProblem(QStringLiteral("没有数据表“%1”。").arg(schema::CardTable));
        return result;
    }
    // The order of these columns sets both the column indexes in the dose keys and the order of
    // the first lines.
    const QList<store::VaccineColumn> columns = store::vaccineColumns(*def);
    const int count = static_cast<int>(columns.size());
    Recorded recorded;
    recorded.columns.assign(size_t(count), {});
    // A card file from before the dose records has none to read.
    if (cards.tableDef(schema::DoseTable) &&
        !readRecords(cards, year, columns, &recorded, pacer, &result.error)) {
        // An empty error after a failed read means the pacer stopped it.
        if (result.error.isEmpty())
            result.error = QStringLiteral("统计已取消。");
        return result;
    }
    for (int k = 0; k < count; ++k)
        result.lines << MonthlyLine{columns.at(k).name, recorded.columns[size_t(k)]};
    if (count > 0) {
        const QByteArray from = QDate(year, 1, 1).toString(Qt::ISODate).toLatin1();
        const QByteArray to = QDate(year, 12, 31).toString(Qt::ISODate).toLatin1();
        // Counted per part of the pass, which may run at once; the records
        // are only read meanwhile.
        using Counts = std::vector<std::array<qint64, 12>>;
        // Each part of the scan writes only its own counts, so parts running at once never share a
        // counter; they are added up after the scan.
        std::vector<Counts> counted(static_cast<size_t>(doses::doseScanParts()),
                                    Counts(static_cast<size_t>(count)));
        // With no recorded keys, the hash lookup for every marked date is skipped.
        const bool anyRecorded = !recorded.keys.empty();
        QString error;
        const bool scanned = doses::scanDoses(
            cards, columns,
            [&](int part, const doses::ScannedCard &card) {
                Counts &counts = counted[static_cast<size_t>(part)];
                for (int k = 0; k < count; ++k) {
                    const char *date = card.date(k);
                    // The text comparison against "yyyy-01-01" and "yyyy-12-31" keeps only dates
                    // of the year. A date also counts only when the card marks that column.
                    if (!date || std::strlen(date) < 10 ||
                        std::strcmp(date, from.constData()) < 0 ||
                        std::strcmp(date, to.constData()) > 0 || !card.marked(k))
                        continue;
                    // A recorded dose is counted from its record.
                    if (anyRecorded &&
                        recorded.keys.count(doseKey(card.number, k, dayOfYear(date, year))))
                        continue;
                    // The month comes from the characters at offsets 5 and 6, and the range check
                    // drops any text that is not a number from 1 to 12.
                    const int month = (date[5] - '0') * 10 + (date[6] - '0');
                    if (month >= 1 && month <= 12)
                        ++counts[static_cast<size_t>(k)][static_cast<size_t>(month - 1)];
                }
            },
            pacer, &error);
        if (!scanned) {
            result.error = error;
            return result;
        }
        // Adds the counts of each part into the lines of the card columns, which already hold the
        // counts from the records.
        for (const Counts &part : counted)
            for (int k = 0; k < count; ++k)
                for (size_t m = 0; m < 12; ++m)
                    result.lines[k].months[m] += part[static_cast<size_t>(k)][m];
    }
    // Record-only vaccines come after every card column, as the header promises.
    result.lines << recorded.otherLines;
    result.ok = true;
    return result;
}

// Fourteen columns: the vaccine as text, twelve months as numbers and the total.
QList<doses::sheet::Column> monthlyColumns() {
    using doses::sheet::Kind;
    QList<doses::sheet::Column> columns{{QStringLiteral("疫苗"), Kind::Text}};
    for (int m = 1; m <= 12; ++m)
        columns << doses::sheet::Column{QStringLiteral("%1月").arg(m), Kind::Number};
    columns << doses::sheet::Column{QStringLiteral("合计"), Kind::Number};
    return columns;
}

// The cells of each row follow monthlyColumns: name, twelve counts, total. A final row gives
// monthTotals and the grand total.
QList<QStringList> monthlyRows(const MonthlyDoses &doses) {
    QList<QStringList> rows;
    for (const MonthlyLine &line : doses.lines) {
        QStringList row{line.vaccine};
        for (const qint64 count : line.months)
            row << QString::number(count);
        row << QString::number(line.total());
        rows << row;
    }
    QStringList sums{QStringLiteral("合计")};
    for (const qint64 count : doses.monthTotals())
        sums << QString::number(count);
    sums << QString::number(doses.total());
    rows << sums;
    return rows;
}

// Builds the title text from the year.
QString monthlyTitle(int year) {
    return QStringLiteral("%1年各月接种剂次").arg(year);
}

} // namespace mirelto::reports
