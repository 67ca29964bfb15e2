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
// The indexes the card query leans on: 出生日期, 姓名 and 父名, searched by the
// desk every day. Made with a new card file and added to an older one of ours
// when it is opened; only indexes are made, no card changes.
bool ensureSearchIndexes(Database &cards, QString *error = nullptr);

} // namespace mirelto::store
