#include "Notice.h"

#include "text/DateForms.h"

namespace mirelto::schedule {

namespace forms = text::forms;

bool withinFirstYear(QDate born, QDate card) {
    if (!born.isValid() || !card.isValid())
        return false;
    const qint64 days = born.daysTo(card);
    return days >= 0 && days <= 365;
}

CheckedDates checkDates(const QString &bornText, const QString &cardText) {
    CheckedDates result;
    const auto born = forms::readDate(bornText);
    const auto card = forms::readDate(cardText);
    if (!born || !card)
        return result;
    result.born = *born;
    result.card = *card;
    result.check = withinFirstYear(*born, *card) ? DateCheck::Accepted : DateCheck::OutOfRange;
    return result;
}

QString outOfRangeMessage() {
    const QStringList lines = {
        QStringLiteral("输入错误！可能有以下原因："), QStringLiteral("1.小孩还未出生；"),
        QStringLiteral("2.小孩已经超过了一周岁。"),   QString(),
        QStringLiteral("——请重新输入日期！！！——"),
    };
    return lines.join(LineBreak);
}

QString noticeText(const NoticeTexts &texts, QDate born, QDate card,
                   const QList<ScheduleEntry> &schedule) {
    QString text = texts.header + LineBreak;
    text += QStringLiteral("出生日期：") + forms::longDate(born) + LineBreak;
    text += QStringLiteral("建卡日期：") + forms::longDate(card) + LineBreak + LineBreak;
    for (const ScheduleEntry &entry : schedule)
        text += forms::longDate(entry.date) + QStringLiteral("：") + entry.name + LineBreak;
    text += LineBreak + texts.footer;
    return text;
}

} // namespace mirelto::schedule
