#include "LunarCalendar.h"

#include <QFile>
#include <QStringList>

// The resource lives in a static library: make sure it is registered.
static void initTextResources() {
    Q_INIT_RESOURCE(text);
}

namespace mirelto::text {

QList<LunarDay> expandLunarYears(const QString &table, QString *error) {
    QList<LunarDay> days;
    const QStringList lines = table.split(QLatin1Char('\n'));
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList columns = line.split(QLatin1Char('\t'));
        const QDate newYear = QDate::fromString(columns.value(1), Qt::ISODate);
        bool yearOk = false;
        const int year = columns.value(0).toInt(&yearOk);
        if (columns.size() < 3 || !yearOk || !newYear.isValid()) {
            if (error)
                *error = QStringLiteral("阴历表有一行无法读取：%1").arg(line);
            return {};
        }
        if (!days.isEmpty() && days.last().solar.addDays(1) != newYear) {
            if (error)
                *error = QStringLiteral("阴历表的%1年与上一年不相连。").arg(year);
            return {};
        }
        const QString yearText = QStringLiteral("%1").arg(year % 100, 2, 10, QLatin1Char('0'));
        QDate day = newYear;
        const QStringList months = columns.at(2).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (const QString &month : months) {
            const QString name = month.section(QLatin1Char(':'), 0, 0);
            const int length = month.section(QLatin1Char(':'), 1, 1).toInt();
            if (length < 29 || length > 30) {
                if (error)
                    *error =
                        QStringLiteral("阴历表的%1年有一个月无法读取：%2").arg(year).arg(month);
                return {};
            }
            for (int d = 1; d <= length; ++d) {
                days << LunarDay{day, QStringLiteral("%1-%2-%3").arg(yearText, name).arg(d)};
                day = day.addDays(1);
            }
        }
    }
    return days;
}

QList<LunarDay> shippedLunarDays() {
    initTextResources();
    QFile file(QStringLiteral(":/mirelto/text/lunar_years_1950_2049.tsv"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return expandLunarYears(QString::fromUtf8(file.readAll()));
}

} // namespace mirelto::text
