#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace mirelto::store {
class TableBinding;
}

// The column choice kept in DBview: record i says whether grid column i (field
// i of the card table) is shown. Free of widgets.
namespace mirelto::cards {

// The ticks for a card table of fieldCount fields, read through a binding on
// DBview; records missing at the end count as ticked. The binding is left on
// its first record.
QList<bool> readColumnTicks(store::TableBinding &columnView, int fieldCount);

// Stores the ticks in field 1 of the records, in order, adding the records that
// are missing (field 0 the field's name, field 1 the tick), all or nothing.
// The binding is left on its first record. False with *error on failure.
bool storeColumnTicks(store::TableBinding &columnView, const QList<bool> &ticks,
                      const QStringList &fieldNames, QString *error);

// The message after the ticks were stored.
QString ticksStoredText();

} // namespace mirelto::cards
