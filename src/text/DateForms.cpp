#include "DateForms.h"

#include <QRegularExpression>

#include <algorithm>

namespace mirelto::text::forms {

QString shortDate(QDate date) {
    if (!date.isValid())
        return {};
    // A year before 1000 keeps four digits: "999-1-1" is not read as a date
    // and "15-1-1" would read as 2015.
    return QStringLiteral("%1-%2-%3")
        .arg(date.year(), date.year() >= 0 ? 4 : 0, 10, QLatin1Char('0'))
        .arg(date.month())
        .arg(date.day());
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

QChar halfWidthDigit(QChar c) {
    const char16_t code = c.unicode();
    if (code >= 0xFF10 && code <= 0xFF19)
        return QLatin1Char(static_cast<char>('0' + (code - 0xFF10)));
    if (code == 0xFF0E)
        return QLatin1Char('.');
    if (code == 0xFF0D)
        return QLatin1Char('-');
    if (code == 0xFF0F)
        return QLatin1Char('/');
    if (code == 0xFF0B)
        return QLatin1Char('+');
    return c;
}

} // namespace

QString halfWidthDigits(const QString &text) {
    QString result = text;
    for (QChar &c : result)
        c = halfWidthDigit(c);
    return result;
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

    const QString trimmed = trimBlanks(halfWidthDigits(text));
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

namespace {

// Longer than any number a person types or a field holds; a longer run is not
// read at all, so a damaged field costs no time.
constexpr qsizetype NumberLimit = 1000;

// The length of the number at text[from..]: optional sign, digits with at most
// one decimal point (at least one digit), then an optional exponent. One pass
// from left to right; 0 when no number starts there.
qsizetype numberLength(const QString &text, qsizetype from) {
    qsizetype i = from;
    const qsizetype end = text.size();
    auto isDigit = [&](qsizetype at) {
        return at < end && text.at(at) >= QLatin1Char('0') && text.at(at) <= QLatin1Char('9');
    };
    if (i < end && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
        ++i;
    qsizetype digits = 0;
    while (isDigit(i)) {
        ++i;
        ++digits;
    }
    if (i < end && text.at(i) == QLatin1Char('.')) {
        ++i;
        while (isDigit(i)) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return 0;
    if (i < end && (text.at(i) == QLatin1Char('e') || text.at(i) == QLatin1Char('E'))) {
        qsizetype j = i + 1;
        if (j < end && (text.at(j) == QLatin1Char('+') || text.at(j) == QLatin1Char('-')))
            ++j;
        if (isDigit(j)) {
            while (isDigit(j))
                ++j;
            i = j;
        }
    }
    return i - from;
}

std::optional<double> toNumber(const QString &digits) {
    if (digits.size() > NumberLimit)
        return std::nullopt;
    bool ok = false;
    const double value = digits.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<double> readNumber(const QString &text) {
    const QString trimmed = trimBlanks(halfWidthDigits(text));
    if (trimmed.isEmpty() || trimmed.size() > NumberLimit)
        return std::nullopt;
    if (numberLength(trimmed, 0) != trimmed.size())
        return std::nullopt;
    return toNumber(trimmed);
}

double leadingNumber(const QString &text) {
    // Blanks anywhere are skipped, as "20 05年" reads 2005; only the first
    // NumberLimit other characters can matter.
    QString compact;
    compact.reserve(std::min<qsizetype>(text.size(), NumberLimit + 1));
    for (QChar c : text) {
        if (isBlank(c))
            continue;
        compact.append(halfWidthDigit(c));
        if (compact.size() > NumberLimit)
            break;
    }
    const qsizetype length = numberLength(compact, 0);
    if (length == 0)
        return 0;
    return toNumber(compact.left(length)).value_or(0);
}

} // namespace mirelto::text::forms
