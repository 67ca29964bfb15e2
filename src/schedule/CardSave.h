#pragma once

#include "schedule/DueDates.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace mirelto::store {
class Database;
}

// Storing one child's card in the card table of New.mdb. The card file is
// opened for this one save and closed again; a card that cannot be stored as a
// whole is not stored at all.
namespace mirelto::schedule {

// More to write with a card, in the card's own transaction and after it:
// false (with the reason in *why) undoes the card.
using CardAlongside = std::function<bool(store::Database &cards, QString *why)>;

struct CardInput {
    QString numberText; // 编号 box: the number at its start counts, blanks before it allowed
    QString father;     // 父名
    QString child;      // 姓名; empty is stored as "No"
    QString address;    // 住址
    QString sex;        // 性别
    QDate born;         // BornDate of the last preview
    QList<ScheduleEntry> schedule; // VacName/VacDate of the last preview
    // Asked with the card's number once the card has passed every check and
    // before anything is written: what to write with it (the records of the
    // doses already given), or nothing to give the save up.
    std::function<std::optional<CardAlongside>(int number)> prepareAlongside;
};

// The widest text of a number the 编号 field (32-bit) can hold, with the
// blank that stands before a proposed number: " 2147483647", "-2147483648".
constexpr int CardNumberLength = 11;

// What to do with a vaccine of the schedule that has no date column in the
// card file (the vaccine table changed after the card file was built).
enum class MissingColumns {
    Refuse, // store nothing and name the vaccines
    Skip,   // store the card without their dates
};

struct CardSaveResult {
    bool ok = false;
    QString error; // when !ok: why nothing was written, in the operator's words
    // When refused for MissingColumns::Refuse: the vaccines without a date
    // column, in schedule order, each once.
    QStringList missingColumns;
    // When !ok because prepareAlongside gave the save up: nothing to say.
    bool givenUp = false;
};

class CardSave {
public:
    // Checks the card against the card table of the file at cardFilePath and
    // appends it. Refused (and nothing written) when the file or its table
    // cannot be read, a text is longer than its field or the number is already
    // taken; a vaccine of the schedule without a date column refuses the card
    // or loses its date, as `missing` says.
    static CardSaveResult save(const QString &cardFilePath, const CardInput &input,
                               MissingColumns missing = MissingColumns::Refuse);

    // What the operator is told, and asked, when vaccines have no date column.
    static QString missingColumnsText(const QStringList &vaccines);
    static QString missingColumnsQuestion(const QStringList &vaccines);

    // The card number the text stands for, read as the save reads it.
    static double numberFrom(const QString &numberText);
};

} // namespace mirelto::schedule
