#pragma once

#include "DueDates.h"

#include <QDate>
#include <QList>
#include <QString>

// The preview's date check and the notice for the parents, free of widgets.
namespace mirelto::schedule {

// Every line break of the notice and of the preview's messages.
inline const QString LineBreak = QStringLiteral("\r\n");

// The clinic's texts around the notice (添加文本表, first record).
struct NoticeTexts {
    QString header; // 文本前加
    QString footer; // 文本后加
};

// The card is made on the day of birth or up to 365 days after it.
bool withinFirstYear(QDate born, QDate card);

enum class DateCheck {
    NotDates,   // one of the two texts is not a date: the preview stops silently
    OutOfRange, // the dates are more than a year apart or in the wrong order
    Accepted,
};

struct CheckedDates {
    DateCheck check = DateCheck::NotDates;
    QDate born;
    QDate card;
};

// The preview's check of the texts of the birth-date and card-date boxes.
CheckedDates checkDates(const QString &bornText, const QString &cardText);

// The warning shown when the dates are out of range.
QString outOfRangeMessage();

// The notice: header, birth line, card line, an empty line, one line per
// vaccine in schedule order, an empty line and the footer. Dates in the long
// date form, every line break CR LF, nothing after the footer.
QString noticeText(const NoticeTexts &texts, QDate born, QDate card,
                   const QList<ScheduleEntry> &schedule);

} // namespace mirelto::schedule
