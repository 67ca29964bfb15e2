#pragma once

#include "programme/ChildDoses.h"
#include "programme/Standing.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

// A child's standing as the desk writes it: the cells of the window's two
// tables and the lines of the printed page, free of widgets so the page can
// be checked without a printer.
namespace mirelto::programme {

struct SheetTable {
    QStringList captions;
    QList<QStringList> rows;
    QList<bool> marked; // per row: a dose that does not count, a vaccine overdue
};

struct StandingSheet {
    QString title;    // 预防接种评估
    QString child;    // 编号、姓名、性别、出生日期 on one line
    QString asOf;     // 评估日期：…
    SheetTable doses; // programme doses given
    SheetTable vaccines;
    QString signature; // the line to sign
};

// The day a due vaccine became overdue has come by asOf.
bool isOverdue(const VaccineLine &line, QDate asOf);

// 日期, 疫苗 (the clinic's name), 规划疫苗, 计为 (第2剂 / 不计), 原因.
QStringList doseCells(const DoseLine &line);
// 规划疫苗, 状态, 最早可种, 建议接种, 逾期自; an overdue one says so in its state.
QStringList vaccineCells(const VaccineLine &line, QDate asOf);

SheetTable doseTable(const Standing &standing);
SheetTable vaccineTable(const Standing &standing);

// 编号：12　姓名：李四　性别：女　出生日期：2024-3-5 (编号 left out for a child
// not on a card).
QString childLine(const Child &child);

StandingSheet standingSheet(const Child &child, const Standing &standing);

} // namespace mirelto::programme
