#include "DoseRecorder.h"

#include "store/Database.h"

namespace mirelto::doses {

namespace {

// Desks giving doses of one package take turns from here to their commit, so
// the later one counts the earlier one's record. The server's count reads
// only committed records and each desk holds the row of its own card only,
// so without this two desks both find the last dose left. On SQLite the
// card's write before the count already holds the file's one write lock.
bool holdCodes(store::Database &cards, QStringList codes, QString *why) {
    if (!cards.onServer())
        return true;
    codes.removeAll(QString());
    codes.sort(); // always the same order: two desks never wait for each other's
    codes.removeDuplicates();
    for (const QString &code : codes) {
        if (!cards.exec(QStringLiteral("SELECT pg_advisory_xact_lock(hashtext('接种记录追溯码'), "
                                       "hashtext(current_schema() || ' ' || CAST(? AS text)))"),
                        {code})) {
            *why = cards.errorText();
            return false;
        }
    }
    return true;
}

// The package still has a dose for this record: counted inside the writing
// transaction, where the records written before it in the same one count.
bool packageHasDoseLeft(store::Database &cards, const DoseRecorder::Prepared &prepared,
                        const DoseRecord &record, QString *why) {
    if (record.code.isEmpty())
        return true;
    int used = codeUses(cards, record.code);
    // Doses written while the code was kept in its older form count too.
    const QString &older = prepared.check.code.olderText;
    if (used >= 0 && !older.isEmpty() && older != record.code) {
        const int olderUses = codeUses(cards, older);
        used = olderUses < 0 ? olderUses : used + olderUses;
    }
    const int doses = std::max(1, prepared.check.batch.dosesPerPackage);
    if (used < 0) {
        *why = cards.errorText();
        return false;
    }
    if (used >= doses) {
        *why = QStringLiteral("追溯码“%1”已经用过%2次，这个包装只有%3剂。")
                   .arg(prepared.entry.scanned.trimmed())
                   .arg(used)
                   .arg(doses);
        return false;
    }
    return true;
}

} // namespace

DoseRecorder::DoseRecorder(store::Database &cards, QList<schedule::VaccineRow> vaccines,
                           QList<VaccineBatch> batches)
    : m_cards(cards), m_vaccines(std::move(vaccines)), m_batches(std::move(batches)) {}

DoseRecorder::Prepared DoseRecorder::checked(int number, const DoseEntry &entry, QDate today,
                                             const CodeUses &notYetWritten) const {
    Prepared prepared;
    prepared.number = number;
    prepared.entry = entry;
    bool unreadable = false;
    prepared.check = checkDose(
        entry, m_batches,
        [&](const QString &code) {
            const int used = codeUses(m_cards, code);
            unreadable = unreadable || used < 0;
            return std::max(used, 0) + (notYetWritten ? notYetWritten(code) : 0);
        },
        today);
    if (unreadable)
        prepared.problem = QStringLiteral("无法读取接种记录：%1").arg(m_cards.errorText());
    else
        prepared.problem = prepared.check.problem;
    prepared.ok = !unreadable && prepared.check.ok;
    return prepared;
}

DoseRecorder::Prepared DoseRecorder::prepare(int number, const DoseEntry &entry,
                                             QDate today) const {
    Prepared prepared = checked(number, entry, today, {});
    if (!prepared.ok)
        return prepared;
    prepared.ok = false;
    const QList<CardMarking> plans =
        planMarking(m_cards, m_vaccines, {{number, entry.vaccine}}, entry.givenOn, today);
    if (plans.isEmpty()) {
        prepared.problem = QStringLiteral("编号 %1 的卡片已不在数据库中。").arg(number);
        return prepared;
    }
    prepared.plan = plans.first();
    if (!prepared.plan.problem.isEmpty()) {
        prepared.problem = prepared.plan.problem + QStringLiteral("。");
        return prepared;
    }
    prepared.ok = true;
    return prepared;
}

bool DoseRecorder::record(const Prepared &prepared, const QString &givenBy, const QDateTime &now,
                          QString *error, const std::function<void()> &betweenWrites) {
    const auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (!prepared.ok)
        return fail(prepared.problem);
    if (givenBy.trimmed().isEmpty())
        return fail(QStringLiteral("请填写接种人。"));
    const DoseRecord record =
        doseRecordFor(prepared.number, prepared.entry, prepared.check, givenBy, now);
    if (!m_cards.transaction())
        return fail(m_cards.errorText());
    QString why;
    bool ok = writeMarking(m_cards, prepared.plan, &why);
    ok = ok && holdCodes(m_cards, {record.code}, &why);
    ok = ok && packageHasDoseLeft(m_cards, prepared, record, &why);
    if (ok && betweenWrites)
        betweenWrites();
    ok = ok && writeDoseRecord(m_cards, record, &why);
    if (ok && m_cards.commit())
        return true;
    if (why.isEmpty())
        why = m_cards.errorText();
    m_cards.rollback();
    return fail(why);
}

DoseRecorder::Prepared DoseRecorder::prepareForNewCard(int number, const DoseEntry &entry,
                                                       QDate today,
                                                       const QList<Prepared> &before) const {
    return checked(number, entry, today, [&](const QString &code) {
        return static_cast<int>(
            std::count_if(before.cbegin(), before.cend(), [&](const Prepared &dose) {
                return doseRecordFor(number, dose.entry, dose.check, {}, {}).code == code;
            }));
    });
}

bool DoseRecorder::writeForNewCard(store::Database &cards, const QList<Prepared> &doses,
                                   const QString &givenBy, const QDateTime &now, QString *error) {
    QString why;
    if (!doses.isEmpty() && givenBy.trimmed().isEmpty())
        why = QStringLiteral("请填写接种人。");
    QStringList codes;
    for (const Prepared &prepared : doses)
        codes << doseRecordFor(prepared.number, prepared.entry, prepared.check, {}, {}).code;
    if (why.isEmpty())
        holdCodes(cards, codes, &why);
    for (const Prepared &prepared : doses) {
        if (!why.isEmpty())
            break;
        if (!prepared.ok) {
            why = prepared.problem;
            break;
        }
        const DoseRecord record =
            doseRecordFor(prepared.number, prepared.entry, prepared.check, givenBy, now);
        if (!packageHasDoseLeft(cards, prepared, record, &why) ||
            !writeDoseRecord(cards, record, &why))
            break;
    }
    if (why.isEmpty())
        return true;
    if (error)
        *error = why;
    return false;
}

} // namespace mirelto::doses
