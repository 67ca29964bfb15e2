#pragma once

#include "programme/ProgrammeLinks.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace mirelto::store {
class Database;
}

// 入托入学查验: a school's list of new pupils matched to the clinic's cards,
// and each pupil's certificate judged under the programme on the day of the
// check: complete, doses to catch up, or no card.
namespace mirelto::doses {

// One pupil of a school's list.
struct Pupil {
    int line = 0; // its line in the school's file (the header is line 1)
    QString name;
    QString sex;
    QDate birth;
    QString parent; // 父名 or 家长姓名
    QString school;
    QString grade;    // 班级
    QString previous; // 查验结果 of an earlier check, when the list is its export
};

struct PupilList {
    bool ok = false;
    QString error; // the file as a whole cannot be used
    QList<Pupil> pupils;
    QStringList refused; // "第3行：出生日期“2019-13-1”不是日期。" for rows left out
};

// A birth date as schools write them: 2019-9-1, 2019/9/1, 2019.9.1,
// 20190901, 2019年9月1日.
QDate pupilBirth(const QString &text);

// The pupils of a CSV list (csv::parse's records): a header row naming 姓名
// and 出生日期, and optionally 性别, 父名 or 家长姓名, 学校, 班级, in any order;
// 查验结果 too when the list is the export of an earlier check (the re-check).
PupilList pupilsFromRecords(const QList<QStringList> &records);

// A card as the matching sees it.
struct CardPerson {
    int number = 0;
    QString name;
    QString sex;
    QDate birth;
    QString father;
    bool operator==(const CardPerson &) const = default;
};

enum class MatchKind {
    Matched,   // one card has the pupil's name and birth date, and sex and parent where given
    Near,      // cards differing in one field, or several cards equal to the pupil
    Unmatched, // no card close enough
};

struct PupilMatch {
    Pupil pupil;
    MatchKind kind = MatchKind::Unmatched;
    int number = 0;               // the card, when matched
    QList<CardPerson> candidates; // the cards to choose from, when near
    QStringList differs;          // per candidate, the field it differs in ("" when equal)
};

// Which of the pupil's fields differ on the card (姓名, 出生日期, 性别, 父名);
// sex and parent count only when the school gave them.
QStringList differencesOf(const Pupil &pupil, const CardPerson &card);

// Looks each pupil up among the cards with its name or its birth date (both
// indexed). False with the reason when the cards cannot be read.
bool matchPupils(store::Database &cards, const QList<Pupil> &pupils, QList<PupilMatch> *out,
                 QString *error);

// One programme dose to catch up: 乙肝疫苗第3剂.
struct DoseToCatchUp {
    int group = -1;
    QString vaccine;
    int dose = 0;
    QDate earliest;
    QString text() const;
    bool operator==(const DoseToCatchUp &) const = default;
};

enum class CheckState { Complete, CatchUp, NoCard, Unreadable };

struct PupilCheck {
    CheckState state = CheckState::NoCard;
    QList<DoseToCatchUp> doses; // when CatchUp, in the programme's order
    QString error;              // when Unreadable
    // 全程完成 / 需补种：乙肝疫苗第3剂、… / 无卡.
    QString text() const;
};

// The certificate of card `number` judged on asOf (0: no card): the doses
// past their time, as the catch-up list counts them (missedFrom).
PupilCheck checkPupil(store::Database &cards, const programme::ProgrammeLinks &links, int number,
                      QDate asOf);

} // namespace mirelto::doses

namespace mirelto::doses {

// One pupil of a check: the school's row, the card it was matched to (0:
// none) and the certificate's result.
struct CheckedPupil {
    Pupil pupil;
    int number = 0;
    PupilCheck check;
};

// The page written on the certificate (预防接种完成情况评估) for a pupil, as
// HTML for the printer: the pupil, the result, the doses to catch up with
// the day each may be given from, and the day of the check.
QString evaluationPageHtml(const CheckedPupil &pupil, QDate checkedOn);

// 接种证查验情况汇总表: per school and class the pupils, those without a card,
// complete and to catch up, and per vaccine and dose how many must catch it up.
struct CheckSummary {
    QStringList header;
    QList<QStringList> rows;
};
CheckSummary summarize(const QList<CheckedPupil> &pupils);

// The per-pupil results as exported: 学校, 班级, 姓名, 性别, 出生日期, 家长姓名,
// 编号, 查验结果.
QStringList checkedHeader();
QStringList checkedRow(const CheckedPupil &pupil);

} // namespace mirelto::doses

namespace mirelto::doses {

// The children to check chosen from the cards: those born in a range of days
// (by 出生日期, indexed), or those of some card numbers (a number without a
// card is kept with 无卡). The pupil's fields are the card's. False with the
// reason when the cards cannot be read.
bool pupilsBornBetween(store::Database &cards, QDate from, QDate to, QList<CheckedPupil> *out,
                       QString *error);
bool pupilsOfNumbers(store::Database &cards, const QList<int> &numbers, QList<CheckedPupil> *out,
                     QString *error);
// Card numbers typed or scanned: digits separated by anything else.
QList<int> numbersIn(const QString &text);

// What the re-check says of a pupil whose earlier result was 需补种: 已补种
// when nothing is missing now, else 仍需补种; empty without an earlier result.
QString recheckText(const CheckedPupil &pupil);

} // namespace mirelto::doses
