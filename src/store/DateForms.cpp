#include "DateForms.h"

#include <QRegularExpression>

namespace mirelto::store::forms {

QString shortDate(QDate date) {
    if (!date.isValid())
        return {};
    return QStringLiteral("%1-%2-%3").arg(date.year()).arg(date.month()).arg(date.day());
}

QString longDate(QDate date) {
    if (!date.isValid())
        return {};
    return QStringLiteral("%1年%2月%3日").arg(date.year()).arg(date.month()).arg(date.day());
}

QString timeText(QTime time) {
    if (!time.isValid())
        return {};
    return QStringLiteral("%1:%2:%3")
        .arg(time.hour())
        .arg(time.minute(), 2, 10, QLatin1Char('0'))
        .arg(time.second(), 2, 10, QLatin1Char('0'));
}

namespace {

int expandYear(const QString &digits) {
    const int year = digits.toInt();
    if (digits.size() != 2)
        return year;
    return year < 30 ? 2000 + year : 1900 + year;
}

bool isBlank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QChar(0x3000);
}

QString trimBlanks(const QString &text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && isBlank(text.at(first)))
        ++first;
    while (last > first && isBlank(text.at(last - 1)))
        --last;
    return text.mid(first, last - first);
}

} // namespace

std::optional<QDate> readDate(const QString &text) {
    // The separator must be the same twice; the year has two or four digits.
    static const QRegularExpression separated(
        QStringLiteral("^(\\d{4}|\\d{2})([-/.])(\\d{1,2})\\2(\\d{1,2})$"));
    static const QRegularExpression chinese(
        QStringLiteral("^(\\d{4}|\\d{2})年(\\d{1,2})月(\\d{1,2})日$"));

    const QString trimmed = trimBlanks(text);
    int year = 0;
    int month = 0;
    int day = 0;
    if (const auto m = separated.match(trimmed); m.hasMatch()) {
        year = expandYear(m.captured(1));
        month = m.captured(3).toInt();
        day = m.captured(4).toInt();
    } else if (const auto c = chinese.match(trimmed); c.hasMatch()) {
        year = expandYear(c.captured(1));
        month = c.captured(2).toInt();
        day = c.captured(3).toInt();
    } else {
        return std::nullopt;
    }
    if (year < 100)
        return std::nullopt;
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

std::optional<double> readNumber(const QString &text) {
    static const QRegularExpression number(
        QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    const QString trimmed = trimBlanks(text);
    if (!number.match(trimmed).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

double leadingNumber(const QString &text) {
    static const QRegularExpression prefix(
        QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?"));
    QString compact = text;
    compact.remove(QRegularExpression(QStringLiteral("[ \\t\\x{3000}]")));
    const auto m = prefix.match(compact);
    if (!m.hasMatch())
        return 0;
    bool ok = false;
    const double value = m.captured(0).toDouble(&ok);
    return ok ? value : 0;
}

} // namespace mirelto::store::forms
