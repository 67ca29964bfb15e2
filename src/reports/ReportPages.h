#pragma once

#include "cards/TablePrintLayout.h"
#include "doses/SheetExport.h"

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

// The printed report laid out as plain data, in twips from the sheet's top
// left corner: the title with the clinic's name and the period on the first
// page, each table with its header repeated on every page it runs over, a
// place for each chart, a line to sign after the last part and the page
// number at the foot of every page. The window paints the texts and lines
// and draws its charts into their places; the preview and the printer get
// the same pages.
namespace mirelto::reports {

struct ReportPart {
    QString heading;
    QList<doses::sheet::Column> columns;
    QList<QStringList> rows;
    bool chart = false; // a chart follows the table
};

struct ReportDocument {
    QString clinic; // empty when the clinic has not named itself
    QString title;
    QString period;
    QList<ReportPart> parts;
};

struct ChartPlace {
    int part = 0;
    qint64 x = 0;
    qint64 y = 0;
    qint64 x2 = 0;
    qint64 y2 = 0;
};

struct ReportPage {
    cards::PrintPage page;
    QList<ChartPlace> charts;
};

// An A4 sheet upright, in twips.
QSize a4Sheet();

// The report's title line: the clinic's name before the title.
QString reportTitle(const ReportDocument &document);
// The signature line printed after the last part.
QString signatureLine();
// "第 2 页，共 3 页"
QString pageNumberText(int page, int count);

QList<ReportPage> layoutReport(const ReportDocument &document, QSize sheet = a4Sheet());

} // namespace mirelto::reports
