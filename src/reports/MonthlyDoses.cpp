#include "MonthlyDoses.h"

#include "doses/DoseScan.h"
#include "store/CardFile.h"
#include "store/Database.h"
#include "store/EngineErrors.h"
#include "store/FieldDef.h"
#include "store/Schema.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QSqlQuery>

#include <cstring>
#include <vector>

namespace mirelto::reports {

namespace schema = store::schema;

namespace {

// One dose: the card, the vaccine dose and the day, as one key.
QString doseKey(int card, const QString &vaccine, const QString &day) {
    return QString::number(card) + QChar(0x1f) + vaccine + QChar(0x1f) + day;
}

// A stored date as yyyy-MM-dd: the server gives dates, the file its texts.
QString dayText(const QVariant &value) {
    if (value.typeId() == QMetaType::QDate || value.typeId() == QMetaType::QDateTime)
        return value.toDate().toString(Qt::ISODate);
    return value.toString().left(10);
}

struct RecordedDose {
    QString vaccine;
    int month = 0; // 0-based
};

// The year's dose records, each dose once.
bool readRecords(store::Database &cards, int year, QHash<QString, RecordedDose> *doses,
                 QString *error) {
    QSqlQuery query(cards.connection());
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT %1, %2, %3 FROM %4 WHERE %3 >= ? AND %3 <= ?")
                      .arg(store::quoted(schema::DoseCard), store::quoted(schema::DoseVaccine),
                           store::quoted(schema::DoseGivenOn), store::quoted(schema::DoseTable)));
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
    while (query.next()) {
        const QString day = dayText(query.value(2));
        const QDate date = QDate::fromString(day, Qt::ISODate);
        if (!date.isValid() || date.year() != year)
            continue;
        const QString vaccine = query.value(1).toString();
        doses->insert(doseKey(query.value(0).toInt(), vaccine, day), {vaccine, date.month() - 1});
    }
    // A read cut short ends next() like the last row.
    if (query.lastError().isValid())
        return failed();
    return true;
}

} // namespace

qint64 MonthlyLine::total() const {
    qint64 sum = 0;
    for (const qint64 count : months)
        sum += count;
    return sum;
}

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
    QHash<QString, RecordedDose> recorded;
    // A card file from before the dose records has none to read.
    if (cards.tableDef(schema::DoseTable) && !readRecords(cards, year, &recorded, &result.error))
        return result;

    const QList<store::VaccineColumn> columns = store::vaccineColumns(*def);
    const int count = static_cast<int>(columns.size());
    for (const store::VaccineColumn &column : columns)
        result.lines << MonthlyLine{column.name, {}};
    if (count > 0) {
        const QByteArray from = QDate(year, 1, 1).toString(Qt::ISODate).toLatin1();
        const QByteArray to = QDate(year, 12, 31).toString(Qt::ISODate).toLatin1();
        // Counted per part of the pass, which may run at once; the records
        // are only read meanwhile.
        using Counts = std::vector<std::array<qint64, 12>>;
        std::vector<Counts> counted(static_cast<size_t>(doses::doseScanParts()),
                                    Counts(static_cast<size_t>(count)));
        QString error;
        const bool scanned = doses::scanDoses(
            cards, columns,
            [&](int part, const doses::ScannedCard &card) {
                Counts &counts = counted[static_cast<size_t>(part)];
                for (int k = 0; k < count; ++k) {
                    const char *date = card.date(k);
                    if (!date || std::strcmp(date, from.constData()) < 0 ||
                        std::strcmp(date, to.constData()) > 0 || !card.marked(k))
                        continue;
                    const QString day = QString::fromLatin1(date);
                    // A recorded dose is counted from its record below.
                    if (!recorded.isEmpty() &&
                        recorded.contains(doseKey(card.number, columns.at(k).name, day)))
                        continue;
                    const int month = QStringView(day).mid(5, 2).toInt();
                    if (month >= 1 && month <= 12)
                        ++counts[static_cast<size_t>(k)][static_cast<size_t>(month - 1)];
                }
            },
            pacer, &error);
        if (!scanned) {
            result.error = error;
            return result;
        }
        for (const Counts &part : counted)
            for (int k = 0; k < count; ++k)
                for (size_t m = 0; m < 12; ++m)
                    result.lines[k].months[m] += part[static_cast<size_t>(k)][m];
    }
    for (const RecordedDose &dose : std::as_const(recorded)) {
        qsizetype line = -1;
        for (qsizetype i = 0; i < result.lines.size() && line < 0; ++i)
            if (result.lines.at(i).vaccine == dose.vaccine)
                line = i;
        if (line < 0) {
            result.lines << MonthlyLine{dose.vaccine, {}};
            line = result.lines.size() - 1;
        }
        ++result.lines[line].months[static_cast<size_t>(dose.month)];
    }
    result.ok = true;
    return result;
}

QList<doses::sheet::Column> monthlyColumns() {
    using doses::sheet::Kind;
    QList<doses::sheet::Column> columns{{QStringLiteral("疫苗"), Kind::Text}};
    for (int m = 1; m <= 12; ++m)
        columns << doses::sheet::Column{QStringLiteral("%1月").arg(m), Kind::Number};
    columns << doses::sheet::Column{QStringLiteral("合计"), Kind::Number};
    return columns;
}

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

QString monthlyTitle(int year) {
    return QStringLiteral("%1年各月接种剂次").arg(year);
}

} // namespace mirelto::reports
