#pragma once

#include "schedule/DueDates.h"

#include <QDate>
#include <QList>
#include <QString>

// Storing one child's card in the card table of New.mdb. The card file is
// opened for this one save and closed again; a card that cannot be stored as a
// whole is not stored at all.
namespace mirelto::schedule {

struct CardInput {
    QString numberText; // 编号 box: the number at its start counts, blanks before it allowed
    QString father;     // 父名
    QString child;      // 姓名; empty is stored as "No"
    QString address;    // 住址
    QString sex;        // 性别
    QDate born;         // BornDate of the last preview
    QList<ScheduleEntry> schedule; // VacName/VacDate of the last preview
};

struct CardSaveResult {
    bool ok = false;
    QString error; // when !ok: why nothing was written, in the operator's words
};

class CardSave {
public:
    // Checks the card against the card table of the file at cardFilePath and
    // appends it. Refused (and nothing written) when the file or its table
    // cannot be read, a text is longer than its field, a vaccine of the
    // schedule has no date column, or the number is already taken.
    static CardSaveResult save(const QString &cardFilePath, const CardInput &input);

    // The card number the text stands for, read as the save reads it.
    static double numberFrom(const QString &numberText);
};

} // namespace mirelto::schedule
