#pragma once

#include "SheetExport.h"
#include "programme/ProgrammeLinks.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace mirelto::store {
class Database;
class WorkPacer;
} // namespace mirelto::store

// 需补种名单: the children under an age whose programme doses are missing on
// a day, one row per vaccine whose next dose is past its time, read straight
// from the card table and judged by the programme's engine.
namespace mirelto::doses {

struct CatchUpRequest {
    QDate asOf;          // the day the doses are judged on
    int underYears = 18; // children younger than this on asOf
};

// The ages the list may be asked for, in whole years.
constexpr int CatchUpMinYears = 1;
constexpr int CatchUpMaxYears = 18;

// One missing dose as a long list keeps it: the card by row id and number,
// the rest read from the card when the row is shown.
struct CatchUpEntry {
    qint64 rowid = 0;
    qint32 number = 0;      // 编号
    qint32 birthDay = 0;    // Julian day
    qint32 earliestDay = 0; // from when the dose counts; 0 for no date
    qint32 overdueDay = 0;  // from when it is missed
    qint16 group = 0;       // the programme vaccine (schedule group index)
    qint8 dose = 0;         // the programme dose due next
    char sex = 0;           // 'M', 'F' or 0
};

struct CatchUpEntries {
    bool ok = false;
    QString error; // when !ok, in the operator's words
    CatchUpRequest request;
    std::vector<CatchUpEntry> entries; // by 编号, then the programme's vaccine order
    qint64 children = 0;               // children with at least one missing dose
    qint64 unreadable = 0;             // cards in the age range the engine could not judge
};

// The day from which a due dose counts as missed: its overdue date, and when
// the programme gives the dose none, one month after its recommended date.
QDate missedFrom(QDate recommended, QDate overdue);

// The doses found so far, handed over on the calling thread while the cards
// are read (a window shows its first rows before the pass ends).
using CatchUpFound = std::function<void(std::vector<CatchUpEntry> found)>;

// One pass over the cards born within the age range: each child's marked
// doses (接种(i) = 已种) of the rows linked to the programme and its dose
// records, judged on request.asOf. Needs the national programme chosen. The
// pacer gets its ticks and may stop it (then !ok).
CatchUpEntries findCatchUp(store::Database &cards, const programme::ProgrammeLinks &links,
                           const CatchUpRequest &request, store::WorkPacer *pacer = nullptr,
                           const CatchUpFound &found = {});

// Puts entries in the list's order: by 编号, then vaccine.
void sortCatchUp(std::vector<CatchUpEntry> &entries);

// A missing dose with every field, as shown, printed and exported.
struct CatchUpDose {
    int number = 0;
    QString child;
    QString sex;
    QDate birth;
    QString father;
    QString address;
    QString vaccine;
    int dose = 0;
    QDate earliest;
    QDate overdue;
};

// The entry with the card's 姓名, 父名, 住址 (as DueCardReader reads them).
CatchUpDose catchUpDoseOf(const CatchUpEntry &entry, const QStringList &fields);

QStringList catchUpHeader();
// 编号 and names as text, the dates as dates, the dose as a number.
QList<sheet::Column> catchUpColumns();
QStringList catchUpRow(const CatchUpDose &dose);
// "2026年12月14日需补种名单（18岁以下）".
QString catchUpTitle(const CatchUpRequest &request);

} // namespace mirelto::doses
