#pragma once

#include <QDate>
#include <QList>
#include <QString>

class QSqlRecord;

namespace mirelto::store {
class Database;
}

// A child as the programme sees it: birth date, sex and the doses given, each
// under the clinic's vaccine-table row it was given as.
namespace mirelto::programme {

struct GivenRow {
    QString row; // 疫苗名称 of the clinic's table
    QDate date;
    bool operator==(const GivenRow &) const = default;
};

struct Child {
    int number = 0; // 编号, 0 for a child not yet on a card
    QString name;
    QString sex;
    QDate birth;
    QList<GivenRow> given; // in the order found; the engine orders them by date
};

// 'M' for 男, 'F' for 女, 0 for anything else.
char genderOf(const QString &sex);

// A card row of 儿童建卡数据库: every vaccine column whose mark 接种(i) says
// given, with the column's date. Fields are found by name, so a record read
// with SELECT * on either engine will do.
Child childFromCard(const QSqlRecord &card);

// Adds the doses of 接种记录 (vaccine and date), skipping those the card already has.
void addRecordedDoses(Child *child, const QList<GivenRow> &recorded);

// Card `number` with its recorded doses. False with the reason when the card
// is not there or the read fails.
bool readChild(store::Database &cards, int number, Child *child, QString *error);

} // namespace mirelto::programme
