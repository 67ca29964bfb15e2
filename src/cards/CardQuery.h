#pragma once

#include "store/FieldDef.h"
#include "store/TableBinding.h"

#include <QString>
#include <QStringList>

namespace mirelto::cards {

// One condition of the card query as the operator chose it: a field of the
// card table, a comparator and the typed value.
struct QueryCondition {
    QString field;
    QString comparator;
    QString value;
};

// One condition, or two joined by "AND" or "OR" (an empty joiner: one).
struct CardQuery {
    QueryCondition first;
    QString joiner;
    QueryCondition second;
};

// How a typed value is taken: a number if it reads as one, else a date if it
// reads as one, else text.
enum class ValueKind { Number, Date, Text };
ValueKind kindOf(const QString &value);

struct BuiltQuery {
    bool ok = false;
    QString error; // Chinese, for a message box
    store::RecordSource source;
};

// Builds the record source for a query over the card table. Field names are
// checked against the table and quoted; values are bound, never pasted into
// the statement. A value of the wrong kind for its field is refused with a
// message naming both.
BuiltQuery buildCardQuery(const store::TableDef &cardTable, const CardQuery &query);

// The comparators and joiners the query offers.
QStringList comparators();
QStringList joiners();

// Finding a child fast, offered after the entries above: the comparator
// "包含" (a text field holding the typed text anywhere, taken literally) and
// the field "拼音" (cards whose 姓名 or 父名 reads with the typed pinyin
// initials, with "=" or "包含").
QString containsComparator();
QString initialsField();

} // namespace mirelto::cards
