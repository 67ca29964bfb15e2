#pragma once

#include "store/CardFile.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace mirelto::store {
class Database;
class WorkPacer;
} // namespace mirelto::store

namespace mirelto::doses {

// One card as the scan hands it over: its row id, its 编号, and per vaccine
// column (in the order asked for) the stored date text and whether the dose
// is marked given. The texts are valid during the call only.
class ScannedCard {
public:
    qint64 rowid = 0;
    int number = 0;
    // The stored date as yyyy-MM-dd text, or null for none.
    const char *date(int column) const;
    // The mark is read only when asked, since most doses fall outside a range.
    bool marked(int column) const;
    // The mark's text (已种 …), or null for none.
    const char *mark(int column) const;
    // One of the further card fields asked for (scanCards), as text, or null.
    const char *field(int extra) const;

private:
    friend class DoseScanner;
    void *m_statement = nullptr; // SQLite's row, read straight from it
    int m_columns = 0;           // how many vaccine columns come before the further fields
    const std::vector<QByteArray> *m_dates = nullptr; // or the row as the driver gave it
    const std::vector<QByteArray> *m_marks = nullptr;
    const std::vector<QByteArray> *m_fields = nullptr;
};

// Reads every card of the card table once, for the dates and marks of some
// vaccine columns: the due list and the tally make one pass over the cards
// instead of one select per vaccine, and need no index beside the cards.
//
// A card file is read in parts at once, one per core (doseScanParts()), each
// a run of cards in their stored order on a connection and thread of its
// own: `visit` is then called from several threads at once, with the number
// of the part the card belongs to, and keeps what it gathers per part (parts
// are numbered in the cards' order). A file in memory or a server is read in
// one part. The pacer, when given, turns on the calling thread as the scan
// goes; a stop ends the scan as failed. False with the reason in *error.
using DoseVisit = std::function<void(int part, const ScannedCard &)>;
int doseScanParts();
bool scanDoses(store::Database &cards, const QList<store::VaccineColumn> &columns,
               const DoseVisit &visit, store::WorkPacer *pacer, QString *error);
// The same with further fields of each card (出生日期, 性别 …), read as text
// after the vaccine columns: ScannedCard::field(i) is fields[i].
bool scanCards(store::Database &cards, const QList<store::VaccineColumn> &columns,
               const QStringList &fields, const DoseVisit &visit, store::WorkPacer *pacer,
               QString *error);

} // namespace mirelto::doses
