/*
 * Stores and proposes the mapping from the clinic's vaccine-table rows to national programme codes
 * and doses. readLinks fills a ProgrammeLinks from the programme table and the link table, and
 * writeLinks replaces both tables inside one transaction. linkOf answers each row from the stored
 * links first and otherwise from proposeLink. proposeLink splits a trailing dose number off the
 * row name and matches the remaining stem against known vaccine words.
 */
#include "ProgrammeLinks.h"

#include "store/Database.h"
#include "store/EngineErrors.h"
#include "store/Schema.h"
#include "store/StoredText.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

namespace mirelto::programme {

namespace schema = store::schema;

namespace {

// The dose number a row's name ends in (乙肝2 → 2), 1 when none.
int trailingDose(const QString &name, QString *stem) {
    // Captures ASCII or full-width digits at the very end of the name, allowing trailing
    // whitespace, so both 乙肝 2 and 乙肝２ split.
    static const QRegularExpression digits(QStringLiteral("([0-9０-９]+)\\s*$"));
    const QRegularExpressionMatch m = digits.match(name);
    *stem = m.hasMatch() ? name.left(m.capturedStart(1)) : name;
    if (!m.hasMatch())
        return 1;
    int number = 0;
    for (QChar c : m.captured(1))
        number = number * 10 + (c.unicode() >= 0xFF10 ? c.unicode() - 0xFF10 : c.digitValue());
    // A result of 0, or of 100 and more, is treated as no dose number and gives 1.
    return number > 0 && number < 100 ? number : 1;
}

bool has(const QString &text, const char16_t *part) {
    return text.contains(QString::fromUtf16(part), Qt::CaseInsensitive);
}

// The national code a stem names, with the dose it forces where the name
// alone decides it (白破 is the DTaP series' fifth dose).
QString codeFor(const QString &stem, int dose, int *forcedDose) {
    *forcedDose = 0;
    // The order of checks matters: 百白破 contains 白破 and 麻腮风 contains 麻腮, so the longer names must
    // be tested first.
    if (has(stem, u"百白破"))
        return QStringLiteral("0402");
    if (has(stem, u"白破")) {
        *forcedDose = 5;
        return QStringLiteral("0601");
    }
    if (has(stem, u"乙肝"))
        return QStringLiteral("0201");
    if (has(stem, u"卡介"))
        return QStringLiteral("0101");
    if (has(stem, u"脊灰")) {
        // 灭活 or IPV selects the inactivated code, unless the name also says bOPV, which selects
        // the bivalent oral code. Matching ignores case.
        if (has(stem, u"灭活") || has(stem, u"IPV"))
            return has(stem, u"bOPV") ? QStringLiteral("0311") : QStringLiteral("0303");
        if (has(stem, u"减毒") || has(stem, u"OPV") || has(stem, u"糖丸"))
            return QStringLiteral("0311");
        // When the name gives no type, doses 1 and 2 are taken as IPV and later doses as bOPV; for
        // example, 脊灰3 gives 0311.
        return dose <= 2 ? QStringLiteral("0303") : QStringLiteral("0311");
    }
    if (has(stem, u"麻腮风"))
        return QStringLiteral("1201");
    if (has(stem, u"麻风") || has(stem, u"麻疹"))
        return QStringLiteral("1401");
    if (has(stem, u"麻腮"))
        return QStringLiteral("1301");
    if (has(stem, u"乙脑"))
        return has(stem, u"灭活") ? QStringLiteral("1802") : QStringLiteral("1801");
    if (has(stem, u"流脑")) {
        if (has(stem, u"AC") || has(stem, u"A+C") || has(stem, u"A群C群") || has(stem, u"A群C"))
            return QStringLiteral("1701");
        return QStringLiteral("1601");
    }
    if (has(stem, u"甲肝"))
        return has(stem, u"灭活") ? QStringLiteral("1902") : QStringLiteral("1901");
    if (has(stem, u"HPV") || has(stem, u"宫颈癌"))
        return QStringLiteral("5501");
    return {};
}

// Both helpers fill error only when it is non-null and always return false, so a caller can return
// their result directly.
bool failedWith(const QSqlQuery &query, store::Database &start, QString *error) {
    if (error)
        *error = store::describeSqlError(query.lastError(), nullptr, {}, start.connection());
    return false;
}

bool failed(store::Database &start, QString *error) {
    if (error)
        *error = start.errorText();
    return false;
}

} // namespace

QString nationalProgrammeName() {
    return QStringLiteral("国家免疫规划");
}

Link ProgrammeLinks::linkOf(const QString &row) const {
    // A stored link wins even when it is unlinked, so a row kept outside the programme is not
    // proposed again. When a row name is stored more than once, the first one found is used.
    for (const Link &link : links)
        if (link.row == row)
            return link;
    return proposeLink(row);
}

QList<Link> ProgrammeLinks::linksFor(const QStringList &rows) const {
    QList<Link> out;
    out.reserve(rows.size());
    for (const QString &row : rows)
        out << linkOf(row);
    return out;
}

Link proposeLink(const QString &row) {
    QString stem;
    const int dose = trailingDose(row.trimmed(), &stem);
    int forced = 0;
    // The link starts with dose 0 and gets a dose only when a code was found. A forced dose (5 for
    // 白破) overrides the number in the name.
    Link link{row, codeFor(stem, dose, &forced), 0};
    if (link.linked())
        link.dose = forced ? forced : dose;
    return link;
}

bool readLinks(store::Database &start, ProgrammeLinks *out, QString *error) {
    *out = ProgrammeLinks{};
    if (start.hasTable(schema::ProgrammeTable)) {
        QSqlQuery query(start.connection());
        query.setForwardOnly(true);
        if (!query.exec(QStringLiteral("SELECT %1 FROM %2")
                            .arg(store::readableText(start, store::quoted(schema::ProgrammeName)),
                                 store::quoted(schema::ProgrammeTable))))
            return failedWith(query, start, error);
        // Each row read overwrites national, so the last row decides. Any other name, or an empty
        // one, means no programme.
        while (query.next())
            out->national = query.value(0).toString().trimmed() == nationalProgrammeName();
        if (query.lastError().isValid())
            return failedWith(query, start, error);
    }
    if (start.hasTable(schema::LinkTable)) {
        QSqlQuery query(start.connection());
        query.setForwardOnly(true);
        // Rows come back ordered by the database's hidden key column.
        if (!query.exec(QStringLiteral("SELECT %1, %2, %3 FROM %4 ORDER BY %5")
                            .arg(store::readableText(start, store::quoted(schema::LinkVaccine)),
                                 store::readableText(start, store::quoted(schema::LinkCode)),
                                 store::quoted(schema::LinkDose), store::quoted(schema::LinkTable),
                                 store::quoted(store::Database::hiddenKey()))))
            return failedWith(query, start, error);
        while (query.next())
            out->links << Link{query.value(0).toString(), query.value(1).toString().trimmed(),
                               query.value(2).toInt()};
        // When a fetch fails partway, the links read so far are dropped so the caller never sees a
        // partial list.
        if (query.lastError().isValid()) {
            *out = ProgrammeLinks{};
            return failedWith(query, start, error);
        }
    }
    return true;
}

bool writeLinks(store::Database &start, const ProgrammeLinks &links, QString *error) {
    if (!start.transaction())
        return failed(start, error);
    // undo takes the error text before rolling back and then returns false. Every failure after
    // the transaction starts therefore reports why and leaves the stored tables as they were.
    const auto undo = [&] {
        const bool ignored = failed(start, error);
        start.rollback();
        return ignored;
    };
    for (const store::TableDef &def : {schema::programmeTable(), schema::linkTable()})
        if (!start.hasTable(def.name) && !start.createTable(def))
            return undo();
    // Both tables are emptied and exactly one programme row is written; an empty name is stored
    // when no programme is followed.
    if (!start.exec(QStringLiteral("DELETE FROM %1").arg(store::quoted(schema::ProgrammeTable))) ||
        !start.exec(QStringLiteral("DELETE FROM %1").arg(store::quoted(schema::LinkTable))) ||
        !start.exec(
            QStringLiteral("INSERT INTO %1 (%2) VALUES (?)")
                .arg(store::quoted(schema::ProgrammeTable), store::quoted(schema::ProgrammeName)),
            {links.national ? nationalProgrammeName() : QString()}))
        return undo();
    const QString insert =
        QStringLiteral("INSERT INTO %1 (%2, %3, %4) VALUES (?, ?, ?)")
            .arg(store::quoted(schema::LinkTable), store::quoted(schema::LinkVaccine),
                 store::quoted(schema::LinkCode), store::quoted(schema::LinkDose));
    for (const Link &link : links.links)
        if (!start.exec(insert, {link.row, link.code, link.linked() ? link.dose : 0}))
            return undo();
    // When commit fails, undo runs to take the reason and roll back, and the result is false.
    return start.commit() || undo();
}

} // namespace mirelto::programme
