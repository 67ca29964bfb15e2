#pragma once

#include <QString>
#include <QVariantList>

#include <functional>

namespace mirelto::store {

class Database;

// The pinyin initials of every card's 姓名 and 父名, kept in a table of their
// own beside the card table ("拼音首字母": the card's row id and one reading
// per row), so the card table's fields, which the grid, the column choice and
// the rebuild count, stay as they are. Written in the same transaction as
// the card's own save, edit or delete; indexed by reading.
class CardInitials {
public:
    static const QString &table();
    static const QString &cardField();
    static const QString &lettersField();

    // Whether the file keeps initials (an older or rebuilt card file does not
    // until build() has run on it).
    static bool kept(Database &cards);
    // Whether they are kept for every card: cards that another program wrote
    // (a restore, an import) after the last card this program filled have
    // none. A cheap look at the ends of two indexes, for every opening.
    static bool complete(Database &cards);

    // Makes the table and its indexes and fills it for every card, all in one
    // transaction; progress(done, total) is called every few thousand cards
    // and while the indexes are sorted after the fill (done then stands below
    // total). The last call has done == total, the card count.
    // A file that keeps initials for some cards gets those of the cards
    // after them (total is then their count); one whose table is empty is
    // filled as a whole. Nothing is left behind on failure. True at once
    // when complete already.
    static bool build(Database &cards, const std::function<void(qint64, qint64)> &progress,
                      QString *error);

    // Reads the card's names as the file holds them now and replaces its
    // readings. Run inside the transaction that wrote the card.
    static bool writeFor(Database &cards, qint64 cardId, QString *error);
    // Removes a deleted card's readings, inside the transaction of the delete.
    static bool removeFor(Database &cards, qint64 cardId, QString *error);

    // The condition on the card table for cards whose 姓名 or 父名 reads with
    // exactly these initials (equal) or with initials holding them (contains),
    // with its values. The letters are normalised already.
    static QString condition(bool contains);
    static QVariantList values(const QString &letters, bool contains);
};

} // namespace mirelto::store
