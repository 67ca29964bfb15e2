#pragma once

#include <QDate>
#include <QList>
#include <QString>

namespace mirelto::store {
class Database;
class TableBinding;
} // namespace mirelto::store

namespace mirelto::shell {

// The reminder check made once at login: which of the clinic's dated
// reminders fall between today and the number of days ahead each one asks
// for, and the text that lists them.
class DueCheck {
public:
    // One record of TellMeThings, its five fields as text, in field order.
    struct Record {
        QString event;     // 事件
        QString year;      // 年: "每年" or "2005年"
        QString month;     // 月: "每月" or "3月"
        QString day;       // 日: "每日" or "21日"
        QString daysAhead; // 几天前: a number, read as a number
    };

    // What the check made of one record.
    struct Outcome {
        bool due = false;
        // The reminder date and the days from today to it; an invalid date
        // (and 0 days) when the fields make no date.
        QDate date;
        qint64 daysLeft = 0;
        // The line the record adds to the reminder text, "" when not due.
        QString line;
    };

    struct Result {
        // One line per due record, each ending with a carriage return and a
        // line feed; empty when nothing is due.
        QString text;
        QList<Outcome> outcomes; // one per record, in record order
    };

    static Result run(const QList<Record> &records, QDate today);
    static Outcome check(const Record &record, QDate today);

    // The records from the binding's current record to the end of its table.
    static QList<Record> readRecords(store::TableBinding &binding);
    // Every record of TellMeThings in the reminder file, in table order; a
    // file without the table gives none.
    static QList<Record> readRecords(store::Database &adjustFile);
};

} // namespace mirelto::shell
