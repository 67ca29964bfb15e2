#pragma once

#include "Reminder.h"

#include <QString>
#include <QStringList>

namespace mirelto::store {
class TableBinding;
}

namespace mirelto::settings {

// The reminder editor's work on TellMeThings through the window's binding:
// list lines in table order, reading the record of a line, and adding,
// changing and deleting, each written at once.
class ReminderBook {
public:
    explicit ReminderBook(store::TableBinding &datTell);

    // One line per record from the one the binding stands on to the end; the
    // binding is left past the last record.
    QStringList lines();
    // Stands on the first record again and reads it (all empty for an empty table).
    Reminder first();
    // Moves to the record of line k and reads it.
    Reminder read(int line);

    // Each refuses a days-ahead text that is not a whole number from 0 to 365
    // and a text the table cannot hold; errorText() then says why in the
    // operator's words and nothing was written.
    bool add(const Reminder &reminder);
    bool change(int line, const Reminder &reminder);
    bool remove(int line);

    QString errorText() const { return m_error; }

private:
    Reminder current() const;
    bool write(const Reminder &reminder);
    bool standOn(int line);

    store::TableBinding &m_datTell;
    QString m_error;
};

} // namespace mirelto::settings
