#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace mirelto::store {
class Database;
}

// Which programme the clinic follows and, for each row of its vaccine table
// (乙肝1, 脊灰3 …), the programme's vaccine and dose the row stands for. Kept
// in Start.sjk; a file without the tables follows no programme.
namespace mirelto::programme {

struct Link {
    QString row;  // 疫苗名称 of the clinic's vaccine table
    QString code; // national vaccine code; empty: the row is outside the programme
    int dose = 0; // the programme dose the row stands for (1-based)

    bool linked() const { return !code.isEmpty(); }
    bool operator==(const Link &) const = default;
};

// The name stored for the national programme in 免疫规划.
QString nationalProgrammeName();

struct ProgrammeLinks {
    bool national = false; // the clinic follows the national programme
    QList<Link> links;     // as stored; rows never stored have none

    // The row's link: the stored one, else the one proposed from its name.
    Link linkOf(const QString &row) const;
    // One link per row of the clinic's table, in its order.
    QList<Link> linksFor(const QStringList &rows) const;
};

// The link a row's name suggests (乙肝2 → HepB dose 2, 脊灰3 → bOPV dose 3,
// 白破 → DT as the fifth DTaP dose …); a name of no programme vaccine gives an
// unlinked row.
Link proposeLink(const QString &row);

// Reads the choice and the links. A file without the tables gives no
// programme and no links; a failed read gives false and the reason.
bool readLinks(store::Database &start, ProgrammeLinks *out, QString *error);

// Replaces the choice and the links in one transaction (the tables are made
// when missing). False with the reason leaves what was stored.
bool writeLinks(store::Database &start, const ProgrammeLinks &links, QString *error);

} // namespace mirelto::programme
