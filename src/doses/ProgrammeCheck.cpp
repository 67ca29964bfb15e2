#include "ProgrammeCheck.h"

#include "programme/Standing.h"
#include "text/DateForms.h"

namespace mirelto::doses {

ProgrammeCheck ProgrammeCheck::read(store::Database &start, QString *error) {
    programme::ProgrammeLinks links;
    if (!programme::readLinks(start, &links, error))
        return {};
    return ProgrammeCheck(std::move(links));
}

ProgrammeWord ProgrammeCheck::judge(const programme::Child &child, const QString &row,
                                    QDate givenOn) const {
    ProgrammeWord word;
    if (!follows())
        return word;
    const programme::DoseVerdict verdict = programme::checkNewDose(child, m_links, row, givenOn);
    if (!verdict.inProgramme || !verdict.error.isEmpty())
        return word;
    if (verdict.valid) {
        if (!verdict.completes.isEmpty())
            word.completes = verdict.completes + QStringLiteral("。");
        return word;
    }
    word.stop = true;
    const QString reason =
        verdict.reason.isEmpty() ? QStringLiteral("不计为有效剂次") : verdict.reason;
    word.problem = verdict.countsFrom.isValid()
                       ? QStringLiteral("%1：%2，%3起可计为有效剂次。")
                             .arg(row, reason, text::forms::shortDate(verdict.countsFrom))
                       : QStringLiteral("%1：%2，以后也不能计为有效剂次。").arg(row, reason);
    return word;
}

ProgrammeWord ProgrammeCheck::judge(store::Database &cards, int number, const QString &row,
                                    QDate givenOn) const {
    if (!follows())
        return {};
    programme::Child child;
    if (!programme::readChild(cards, number, &child, nullptr))
        return {};
    return judge(child, row, givenOn);
}

} // namespace mirelto::doses
