#pragma once

#include "schedule/Notice.h"
#include "store/FieldDef.h"

#include <QString>
#include <QVariantList>

// Texts the card grid writes from one card, free of widgets.
namespace mirelto::cards {

// The notice for the parents rebuilt from a stored card: the header, the six
// fixed fields one a line, an empty line, the vaccines earliest first (equal
// dates in field order), an empty line and the footer; lines end in CR LF.
// A vaccine whose date is empty is listed after the dated ones as
// "未填日期：" and its name, so the parents still see it is due.
QString cardNotice(const store::TableDef &cardTable, const QVariantList &card,
                   const schedule::NoticeTexts &texts);

// The record menu's question before a card is deleted: "确实要删除17号；", a
// line break, the father's name and "之子的记录吗？" for a boy ("之女" for a
// girl or an empty sex; "之子" when the card has no sex field to read).
QString deleteQuestion(const QVariantList &card);

// The record menu's other two questions.
QString addQuestion();
QString printQuestion();

} // namespace mirelto::cards
