#pragma once

#include "reports/ReportPages.h"

#include <functional>

class QChart;
class QPrinter;

namespace mirelto::reports {

// The report's pages onto a printer: texts and lines as the card table's
// printout paints them, each chart drawn into its place. The preview and
// the print dialog's printer both come through here.
namespace print {

// The chart of a part, made afresh for the page; the caller owns it.
using ChartOf = std::function<QChart *(int part)>;

// A4 upright, the whole sheet ours (the layout keeps its own margins).
void setUpPrinter(QPrinter &printer);

// Every page; false when the printer could not be started.
bool paint(QPrinter &printer, const QList<ReportPage> &pages, const ChartOf &chartOf);

} // namespace print

} // namespace mirelto::reports
