#pragma once

// A small card file for the catch-up list: children of the programme's ages
// with their doses on the card (接种(i) = 已种) and in 接种记录.
#include "store/CardFile.h"
#include "store/Database.h"

#include <QDate>
#include <QStringList>
#include <QVariantList>

#include <memory>

namespace catchup_cards {

// The day the list is judged on.
inline const QDate AsOf(2026, 12, 14);

inline QStringList rows() {
    return {QStringLiteral("乙肝1"),  QStringLiteral("乙肝2"),   QStringLiteral("乙肝3"),
            QStringLiteral("卡介苗"), QStringLiteral("麻腮风1"), QStringLiteral("流感")};
}

struct Given {
    const char *row;
    QDate date;
    bool marked = true; // false: the due date written, the dose not given
};

struct CardSpec {
    int number;
    const char *child;
    const char *sex;
    QDate birth;
    QList<Given> given;
};

// 1: born a fortnight ago, both doses of birth given: nothing is missed yet.
// 2: 乙肝2 given at 20 days (too young), 乙肝3 only its due date.
// 3: nineteen years old, nothing given: too old for the list.
// 4: 乙肝1 on the card, 乙肝2 in the dose records only.
// 5: turns 18 on AsOf, nothing given: no longer under 18.
// 6: a day short of 18, nothing given.
inline QList<CardSpec> cards() {
    const QDate born2 = QDate(2024, 1, 31);
    return {
        {1,
         "张一",
         "男",
         AsOf.addDays(-14),
         {{"乙肝1", AsOf.addDays(-14)}, {"卡介苗", AsOf.addDays(-13)}}},
        {2,
         "李二",
         "女",
         born2,
         {{"乙肝1", born2},
          {"乙肝2", born2.addDays(20)},
          {"乙肝3", born2.addMonths(6), false},
          {"卡介苗", born2},
          {"麻腮风1", born2.addMonths(8)},
          {"流感", born2.addMonths(7)}}},
        {3, "王三", "男", AsOf.addYears(-19), {}},
        {4, "赵四", "女", born2, {{"乙肝1", born2}, {"卡介苗", born2}}},
        {5, "钱五", "男", AsOf.addYears(-18), {}},
        {6, "孙六", "女", AsOf.addYears(-18).addDays(1), {}},
    };
}

// The dose records beside the cards: card 4's second hepatitis B dose.
inline QDate recordedHepB2() {
    return QDate(2024, 1, 31).addMonths(1);
}

// Makes the file at path; empty when it worked, else why not.
inline QString makeCardFile(const QString &path, std::unique_ptr<mirelto::store::Database> *db) {
    QString error;
    if (!mirelto::store::createCardFile(path, rows(), &error))
        return error;
    *db = mirelto::store::Database::open(path, &error);
    if (!*db)
        return error;
    const QStringList names = rows();
    QStringList fields{QStringLiteral("\"编号\""), QStringLiteral("\"姓名\""),
                       QStringLiteral("\"父名\""), QStringLiteral("\"住址\""),
                       QStringLiteral("\"性别\""), QStringLiteral("\"出生日期\"")};
    for (qsizetype i = 0; i < names.size(); ++i)
        fields << QStringLiteral("\"%1\"").arg(names.at(i))
               << QStringLiteral("\"接种(%1)\"").arg(i + 1);
    QStringList places;
    for (qsizetype i = 0; i < fields.size(); ++i)
        places << QStringLiteral("?");
    const QString insert =
        QStringLiteral("INSERT INTO \"儿童建卡数据库\" (%1) VALUES (%2)")
            .arg(fields.join(QStringLiteral(", ")), places.join(QStringLiteral(", ")));
    for (const CardSpec &card : cards()) {
        QVariantList values{card.number,
                            QString::fromUtf8(card.child),
                            QStringLiteral("父%1").arg(card.number),
                            QStringLiteral("城关镇%1号").arg(card.number),
                            QString::fromUtf8(card.sex),
                            card.birth.toString(Qt::ISODate)};
        for (const QString &row : names) {
            QVariant date;
            QVariant mark;
            for (const Given &g : card.given) {
                if (QString::fromUtf8(g.row) == row) {
                    date = g.date.toString(Qt::ISODate);
                    if (g.marked)
                        mark = QStringLiteral("已种");
                }
            }
            values << date << mark;
        }
        if (!(*db)->exec(insert, values))
            return (*db)->errorText();
    }
    if (!(*db)->exec(QStringLiteral("INSERT INTO \"接种记录\" (\"编号\", \"疫苗\", \"接种日期\") "
                                    "VALUES (?, ?, ?)"),
                     {4, QStringLiteral("乙肝2"), recordedHepB2().toString(Qt::ISODate)}))
        return (*db)->errorText();
    return {};
}

} // namespace catchup_cards
