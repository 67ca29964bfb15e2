#pragma once

#include "programme/ChildDoses.h"
#include "programme/ProgrammeLinks.h"

#include <QDate>
#include <QString>

namespace mirelto::store {
class Database;
}

// The national programme's word on a dose about to be recorded: one that
// would not count is stopped with the reason and the day from which it would,
// and one that completes its vaccine is said so. A clinic that follows no
// programme gets no word at all.
namespace mirelto::doses {

struct ProgrammeWord {
    bool stop = false; // not a valid programme dose: recorded only with a reason
    QString problem;   // 乙肝3：未到最小月龄，2024-7-31起可计为有效剂次。
    QString completes; // 乙肝疫苗全程接种完成。
};

class ProgrammeCheck {
public:
    ProgrammeCheck() = default; // follows no programme
    explicit ProgrammeCheck(programme::ProgrammeLinks links) : m_links(std::move(links)) {}

    // The clinic's choice as Start.sjk keeps it; a failed read follows no
    // programme, with the reason in *error.
    static ProgrammeCheck read(store::Database &start, QString *error = nullptr);

    bool follows() const { return m_links.national; }

    // The dose of `row` given on `givenOn` to a child with the doses it has.
    ProgrammeWord judge(const programme::Child &child, const QString &row, QDate givenOn) const;
    // The same for the child of card `number` (its card and dose records).
    // A card that cannot be read gets no word: the dose's own checks say why.
    ProgrammeWord judge(store::Database &cards, int number, const QString &row,
                        QDate givenOn) const;

private:
    programme::ProgrammeLinks m_links;
};

} // namespace mirelto::doses
