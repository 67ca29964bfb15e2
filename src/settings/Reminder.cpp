#include "Reminder.h"

#include "text/DateForms.h"

namespace mirelto::settings::reminder {

namespace {

QStringList numbered(const QString &wildcard, int from, int to, const QString &unit) {
    QStringList words{wildcard};
    for (int n = from; n <= to; ++n)
        words << QString::number(n) + unit;
    return words;
}

} // namespace

QStringList yearWords(int currentYear) {
    return numbered(QStringLiteral("每年"), 2000, qMax(currentYear, 2000) + 10,
                    QStringLiteral("年"));
}

QStringList monthWords() {
    return numbered(QStringLiteral("每月"), 1, 12, QStringLiteral("月"));
}

QStringList dayWords() {
    return numbered(QStringLiteral("每日"), 1, 31, QStringLiteral("日"));
}

QStringList daysAheadChoices() {
    QStringList choices;
    for (int n = 0; n <= 31; ++n)
        choices << QString::number(n);
    return choices;
}

std::optional<int> daysAheadValue(const QString &text) {
    const QString trimmed = text::forms::halfWidthDigits(text).trimmed();
    // Digits only: no sign, no fraction, no exponent.
    if (trimmed.isEmpty() || trimmed.size() > 3)
        return std::nullopt;
    for (QChar c : trimmed) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    const int value = trimmed.toInt();
    if (value > MaxDaysAhead)
        return std::nullopt;
    return value;
}

QString line(const Reminder &reminder) {
    return reminder.year + reminder.month + reminder.day + QLatin1Char(':') + reminder.event +
           QLatin1Char(',') + reminder.daysAhead + QStringLiteral("天前提醒。");
}

} // namespace mirelto::settings::reminder
