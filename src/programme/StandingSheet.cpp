/*
 * Turns a Standing and its child into the cells of a printable assessment sheet: a line about the
 * child, the assessment date, a table of doses given and a table of programme vaccines. Each table
 * has a marked list parallel to its rows, flagging invalid doses and overdue vaccines.
 */
#include "StandingSheet.h"

#include "text/DateForms.h"

namespace mirelto::programme {

namespace {

QString dateText(QDate date) {
    // An invalid date becomes an empty cell.
    return date.isValid() ? text::forms::shortDate(date) : QString();
}

} // namespace

bool isOverdue(const VaccineLine &line, QDate asOf) {
    // Applies only to a Due vaccine whose overdue date has arrived. For example, with overdue on
    // the 10th, an asOf of the 10th already counts as overdue.
    return line.state == VaccineState::Due && line.overdue.isValid() && line.overdue <= asOf;
}

QStringList doseCells(const DoseLine &line) {
    // A valid dose shows the programme dose it counts as, such as 第2剂; an invalid one shows 不计 and
    // its reason.
    return {dateText(line.date), line.row, line.vaccine,
            line.valid ? QStringLiteral("第%1剂").arg(line.countsAs) : QStringLiteral("不计"),
            line.reason};
}

QStringList vaccineCells(const VaccineLine &line, QDate asOf) {
    QString state = line.stateText();
    if (isOverdue(line, asOf))
        state += QStringLiteral("（已逾期）");
    return {line.vaccine, state, dateText(line.earliest), dateText(line.recommended),
            dateText(line.overdue)};
}

SheetTable doseTable(const Standing &standing) {
    SheetTable table;
    table.captions = {QStringLiteral("接种日期"), QStringLiteral("疫苗"),
                      QStringLiteral("规划疫苗"), QStringLiteral("计为"), QStringLiteral("原因")};
    for (const DoseLine &line : standing.doses) {
        table.rows << doseCells(line);
        // Invalid doses are marked so that they stand out on the sheet.
        table.marked << !line.valid;
    }
    return table;
}

SheetTable vaccineTable(const Standing &standing) {
    SheetTable table;
    table.captions = {QStringLiteral("规划疫苗"), QStringLiteral("状态"),
                      QStringLiteral("最早可种"), QStringLiteral("建议接种"),
                      QStringLiteral("逾期自")};
    for (const VaccineLine &line : standing.vaccines) {
        table.rows << vaccineCells(line, standing.asOf);
        table.marked << isOverdue(line, standing.asOf);
    }
    return table;
}

QString childLine(const Child &child) {
    QStringList parts;
    // A number of 0 means the child is not yet on a card, so the 编号 part is left out. The parts
    // are joined with a full-width space.
    if (child.number > 0)
        parts << QStringLiteral("编号：%1").arg(child.number);
    parts << QStringLiteral("姓名：%1").arg(child.name)
          << QStringLiteral("性别：%1").arg(child.sex.trimmed())
          << QStringLiteral("出生日期：%1").arg(dateText(child.birth));
    return parts.join(QStringLiteral("　"));
}

StandingSheet standingSheet(const Child &child, const Standing &standing) {
    StandingSheet sheet;
    sheet.title = QStringLiteral("预防接种评估");
    sheet.child = childLine(child);
    sheet.asOf = QStringLiteral("评估日期：%1").arg(dateText(standing.asOf));
    sheet.doses = doseTable(standing);
    sheet.vaccines = vaccineTable(standing);
    sheet.signature = QStringLiteral("评估人（签名）：____________　　日期：______年____月____日");
    return sheet;
}

} // namespace mirelto::programme
