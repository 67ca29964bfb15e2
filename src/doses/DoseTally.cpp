#include "DoseTally.h"

#include "DoseScan.h"

#include "store/CardFile.h"
#include "store/Database.h"
#include "store/Schema.h"

#include <QDate>

#include <cstring>
#include <vector>

namespace mirelto::doses {

DoseTallyResult tallyDoses(store::Database &cards, int year, int month, store::WorkPacer *pacer) {
    DoseTallyResult result;
    const QDate first(year, month, 1);
    if (!first.isValid()) {
        result.error = QStringLiteral("月份不正确。");
        return result;
    }
    const auto def = cards.tableDef(store::schema::CardTable);
    if (!def) {
        result.error =
            cards.tableProblem(QStringLiteral("没有数据表“%1”。").arg(store::schema::CardTable));
        return result;
    }
    const QList<store::VaccineColumn> columns = store::vaccineColumns(*def);
    for (const store::VaccineColumn &column : columns)
        result.lines << TallyLine{column.name, 0};
    if (columns.isEmpty()) {
        result.ok = true;
        return result;
    }
    // One pass over the cards, the dates compared as the yyyy-MM-dd texts
    // they are kept as.
    const QByteArray from = first.toString(Qt::ISODate).toLatin1();
    const QByteArray to = first.addMonths(1).addDays(-1).toString(Qt::ISODate).toLatin1();
    const int count = static_cast<int>(columns.size());
    // Counted per part of the pass, which may run at once.
    std::vector<std::vector<qint64>> counted(static_cast<size_t>(doseScanParts()),
                                             std::vector<qint64>(static_cast<size_t>(count), 0));
    QString error;
    const bool scanned = scanDoses(
        cards, columns,
        [&](int part, const ScannedCard &card) {
            std::vector<qint64> &doses = counted[static_cast<size_t>(part)];
            for (int k = 0; k < count; ++k) {
                const char *date = card.date(k);
                if (date && std::strcmp(date, from.constData()) >= 0 &&
                    std::strcmp(date, to.constData()) <= 0 && card.marked(k))
                    ++doses[static_cast<size_t>(k)];
            }
        },
        pacer, &error);
    if (!scanned) {
        result.error = error;
        return result;
    }
    std::vector<qint64> doses(static_cast<size_t>(count), 0);
    for (const std::vector<qint64> &part : counted)
        for (size_t k = 0; k < doses.size(); ++k)
            doses[k] += part[k];
    for (int i = 0; i < result.lines.size(); ++i) {
        result.lines[i].doses = doses[static_cast<size_t>(i)];
        result.total += result.lines.at(i).doses;
    }
    result.ok = true;
    return result;
}

QStringList tallyHeader() {
    return {QStringLiteral("疫苗"), QStringLiteral("接种人次")};
}

QList<sheet::Column> tallyColumns() {
    return {{QStringLiteral("疫苗"), sheet::Kind::Text},
            {QStringLiteral("接种人次"), sheet::Kind::Number}};
}

QList<QStringList> tallyRows(const DoseTallyResult &tally) {
    QList<QStringList> rows;
    for (const TallyLine &line : tally.lines)
        rows << QStringList{line.vaccine, QString::number(line.doses)};
    rows << QStringList{QStringLiteral("合计"), QString::number(tally.total)};
    return rows;
}

QString tallyTitle(int year, int month) {
    return QStringLiteral("%1年%2月接种统计").arg(year).arg(month);
}

} // namespace mirelto::doses
