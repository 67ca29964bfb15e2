#pragma once

#include <QDate>
#include <QString>

#include <optional>

namespace mirelto::store {
class Database;
}

namespace mirelto::shell {

// One day of the date table CtoE: its solar date and its lunar text.
struct LunarRecord {
    QDate solar;
    QString lunar; // "02-3-21"; a leap month as "01-闰4-3"
};

// Looks days up in the date table CtoE of Start.sjk, both ways. The table is
// addressed by position (field 0 the solar date, field 1 the lunar text), read
// in table order, and never written. Every lookup is one bound query.
class LunarLookup {
public:
    explicit LunarLookup(store::Database &start);

    // Whether the table exists with two fields and holds at least one day.
    bool hasDays() const;
    // The first and the last record in table order.
    std::optional<LunarRecord> first() const;
    std::optional<LunarRecord> last() const;

    // The lunar text of the first record of that day; empty when none.
    QString lunarOf(QDate solar) const;
    // The solar date of the first record whose lunar text is exactly that text
    // (blanks around the typed text ignored); nothing when none.
    std::optional<QDate> solarOf(const QString &lunarText) const;

private:
    std::optional<LunarRecord> edge(bool lastRecord) const;
    bool fieldNames(QString *solar, QString *lunar) const;

    store::Database &m_start;
};

// The texts the converter prints; each begins with four line breaks (CR LF),
// which bring the first line below the heading and the two links.
namespace lunartext {

QString hints(const LunarRecord &first, const LunarRecord &last);
QString notFound();
QString noDays();
// OutDate: the solar date in the long form, the lunar words and the weekday.
QString outDate(QDate solar, const QString &lunar);
// "02-3-21" -> "02年3月21号", "01-闰4-3" -> "01年闰4月3号".
QString lunarWords(const QString &lunar);
// "星期天" for Sunday up to "星期六" for Saturday.
QString weekdayName(QDate date);
QString today(const QString &lunar);

} // namespace lunartext

} // namespace mirelto::shell
