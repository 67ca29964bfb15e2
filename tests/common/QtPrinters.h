#pragma once

// How GoogleTest prints Qt values in failure messages.
#include <QDate>
#include <QString>

#include <ostream>

inline void PrintTo(const QDate &date, std::ostream *os) {
    *os << date.toString(Qt::ISODate).toStdString();
}
inline void PrintTo(const QString &text, std::ostream *os) {
    *os << '"' << text.toStdString() << '"';
}
