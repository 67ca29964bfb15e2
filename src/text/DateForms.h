#pragma once

#include <QDate>
#include <QString>
#include <QTime>

#include <optional>

// The program's one set of date, time and number forms. Every window and rule
// that writes or reads a date goes through these, so the whole program agrees
// on how "2005-3-21" looks and what counts as a date.
namespace mirelto::text::forms {

// Year-month-day without leading zeros: "2005-3-21" (a year before 1000 with
// its leading zeros: "0999-1-1").
QString shortDate(QDate date);
// "2005年3月21日".
QString longDate(QDate date);
// Hours without a leading zero: "9:05:07".
QString timeText(QTime time);

// The text with full-width digits, point, minus, plus and slash (what an
// input method in full-width mode types: "１５．５", "２００５／３／２１") as
// their half-width selves; everything
// else stays. Every reading of a date or a number below goes through it.
QString halfWidthDigits(const QString &text);

// Date recognition. Accepts 2005-3-21, 2005-03-21, 2005/3/21, 2005.3.21 and
// 2005年3月21日 with blanks around; two-digit years stand for 2000-2029 and
// 1930-1999. Days that do not exist, empty text and anything else give nothing.
std::optional<QDate> readDate(const QString &text);
inline bool isDate(const QString &text) {
    return readDate(text).has_value();
}

// Number recognition: optional sign, digits, decimal point, exponent, blanks
// around. "1,000", "12abc" and "" are not numbers.
std::optional<double> readNumber(const QString &text);
inline bool isNumber(const QString &text) {
    return readNumber(text).has_value();
}

// The number that begins a text, as a person reads "2005年" as 2005: blanks are
// skipped, reading stops at the first character that cannot continue the
// number, and a text that begins with no number gives 0.
double leadingNumber(const QString &text);

} // namespace mirelto::text::forms
