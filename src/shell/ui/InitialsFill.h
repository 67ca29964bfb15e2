#pragma once

class QWidget;

namespace mirelto::store {
class Database;
}

namespace mirelto::shell {

// The first time Mirelto opens a card file that keeps no pinyin initials yet
// (an older file, or one the setup program has just rebuilt), the initials of
// every card are made, with a progress window when that takes more than a
// moment. A failure is told and the program goes on without the search by
// pinyin. False when the initials could not be made.
bool fillCardInitials(store::Database &cards, QWidget *parent = nullptr);

} // namespace mirelto::shell
