#include "DueCheck.h"

#include "store/Schema.h"
#include "store/TableBinding.h"
#include "text/DateForms.h"

#include <cmath>
#include <optional>

namespace mirelto::shell {

namespace {

// A date part: today's part for the wildcard, otherwise the whole number the
// field begins with. A fraction or a number too large for any date makes the
// field unreadable.
std::optional<qint64> datePart(const QString &field, const QString &wildcard, int todaysPart) {
    if (field == wildcard)
        return todaysPart;
    const double value = text::forms::leadingNumber(field);
    if (!std::isfinite(value) || value != std::trunc(value) || std::abs(value) > 1e9)
        return std::nullopt;
    return static_cast<qint64>(value);
}

// 几天前 as a number, fractions included (2.5 lets a reminder two days
// ahead through, not three); a text that is no number counts as 0.
double daysAhead(const QString &field) {
    const std::optional<double> value = text::forms::readNumber(field);
    if (!value || std::isnan(*value))
        return 0;
    return *value;
}

} // namespace

DueCheck::Outcome DueCheck::check(const Record &record, QDate today) {
    Outcome outcome;
    const auto year = datePart(record.year, QStringLiteral("每年"), today.year());
    const auto month = datePart(record.month, QStringLiteral("每月"), today.month());
    const auto day = datePart(record.day, QStringLiteral("每日"), today.day());
    if (!year || !month || !day || !today.isValid())
        return outcome;
    // The date is read from its text the way every date of the program is, so
    // 2月30日 or 4月31日 give no date and the record is simply not due.
    const std::optional<QDate> date =
        text::forms::readDate(QStringLiteral("%1-%2-%3").arg(*year).arg(*month).arg(*day));
    if (!date)
        return outcome;
    outcome.date = *date;
    outcome.daysLeft = today.daysTo(*date);
    const double ahead = daysAhead(record.daysAhead);
    outcome.due = outcome.daysLeft >= 0 && static_cast<double>(outcome.daysLeft) <= ahead;
    if (outcome.due) {
        outcome.line = QStringLiteral("距%1%2还剩%3天。\r\n")
                           .arg(text::forms::longDate(*date), record.event)
                           .arg(outcome.daysLeft);
    }
    return outcome;
}

DueCheck::Result DueCheck::run(const QList<Record> &records, QDate today) {
    Result result;
    result.outcomes.reserve(records.size());
    for (const Record &record : records) {
        Outcome outcome = check(record, today);
        result.text += outcome.line;
        result.outcomes.append(std::move(outcome));
    }
    return result;
}

QList<DueCheck::Record> DueCheck::readRecords(store::TableBinding &binding) {
    QList<Record> records;
    if (!binding.isOpen())
        return records;
    // Fields are taken by place; a table with fewer fields leaves the rest empty.
    const auto field = [&binding](int index) {
        return index < binding.fieldCount() ? binding.text(index) : QString();
    };
    if (binding.bof())
        binding.moveFirst();
    for (; !binding.eof(); binding.moveNext())
        records.append({field(0), field(1), field(2), field(3), field(4)});
    return records;
}

QList<DueCheck::Record> DueCheck::readRecords(store::Database &adjustFile) {
    if (!adjustFile.hasTable(store::schema::ReminderTable))
        return {};
    store::TableBinding binding(adjustFile, store::schema::ReminderTable);
    return readRecords(binding);
}

} // namespace mirelto::shell
