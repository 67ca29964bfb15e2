#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace mirelto::settings {

// One reminder of TellMeThings, its five fields as text.
struct Reminder {
    QString event;     // 事件
    QString year;      // 年: "每年" or "2005年"
    QString month;     // 月: "每月" or "3月"
    QString day;       // 日: "每日" or "21日"
    QString daysAhead; // 几天前

    bool operator==(const Reminder &) const = default;
};

// The words the editor offers and the line it shows for a reminder.
namespace reminder {

// "每年", then "2000年" up to ten years past the given year.
QStringList yearWords(int currentYear);
// "每月", "1月" … "12月".
QStringList monthWords();
// "每日", "1日" … "31日".
QStringList dayWords();
// "0" … "31", the offered days ahead; any whole number up to MaxDaysAhead may be typed.
QStringList daysAheadChoices();
inline constexpr int MaxDaysAhead = 365;

// The days ahead as a whole number from 0 to MaxDaysAhead, or nothing.
std::optional<int> daysAheadValue(const QString &text);

// 年月日 run together, ":", the event, ",", the days ahead, "天前提醒。";
// an empty field adds nothing.
QString line(const Reminder &reminder);

} // namespace reminder
} // namespace mirelto::settings
