#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace mirelto::store {

// A vaccine name that cannot become a column of the card table, and why.
struct NameProblem {
    int row = 0; // 1-based place in the vaccine table
    QString name;
    QString reason;
};

// Checks the vaccine names against what the card table can hold: at least one
// vaccine, names not empty, distinct (letter case aside), none equal to a fixed
// field or a "接种(i)" name, and acceptable to the store as field names.
QList<NameProblem> checkVaccineNames(const QStringList &names);
QString describeProblems(const QList<NameProblem> &problems);

// Makes a new card file at path holding the empty card table for these
// vaccines, its unique index and the search indexes. The path must not exist yet; on failure
// nothing is left behind and *error says why.
bool createCardFile(const QString &path, const QStringList &vaccineNames, QString *error);

class Database;
// The same card table, unique index and search indexes made in a file that
// is open already and has no card table yet (the names checked as above).
bool defineCardTable(Database &db, const QStringList &vaccineNames, QString *error);

struct TableDef;
// One vaccine of the card table: its date column and the mark column beside it.
struct VaccineColumn {
    QString name;     // the date column, named after the vaccine
    QString markName; // "接种(i)"
};
// The vaccine columns of a card table as the table itself declares them (a
// date column followed by its "接种(i)" text column), in table order.
QList<VaccineColumn> vaccineColumns(const TableDef &cardTable);

class WorkPacer;
// The indexes the card query leans on: 出生日期, 姓名 and 父名, searched by the
// desk every day. Made with a new card file and added to an older one of ours
// when it is opened (the per-vaccine due indexes of earlier versions are
// dropped then); only indexes change, no card. The pacer gives the window its
// turns while an index over many cards is built.
bool ensureSearchIndexes(Database &cards, QString *error = nullptr, WorkPacer *pacer = nullptr);

} // namespace mirelto::store
