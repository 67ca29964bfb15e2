#pragma once

#include "cards/TablePrintLayout.h"

#include <QDate>
#include <QObject>
#include <QPageLayout>

#include <memory>

class QPrintPreviewDialog;
class QPrinter;
class QWidget;

namespace mirelto::cards {

// One printing of the card table: the room checks and the title, then the
// preview, from which the operator prints on the system printer or to a PDF
// file. The layout is built once per job with the settings panel's page
// settings; a change of paper or orientation inside the preview builds it
// again with the preview's (and asks the title again, offering the one typed
// last; the width question, once answered Yes, is not asked again for the
// same sheet). What is printed from
// the preview is what it showed: the print dialog's choice of printer does
// not change the sheet.
class CardTablePrintJob : public QObject {
    Q_OBJECT
public:
    struct Source {
        QList<PrintColumn> columns;
        qint64 rowCount = 0;
        TablePrintLayout::RowText row;
        QString defaultTitle; // offered in the title box; empty for the card table's own
    };

    CardTablePrintJob(Source source, const PageSettings &panelSettings, QWidget *parent,
                      QDate today = QDate::currentDate());
    ~CardTablePrintJob() override;

    // Builds and shows the preview; false when a check ended the job.
    bool run();
    // Builds with the panel's settings and prints straight onto printer (the
    // preview's print path, and tests).
    bool printTo(QPrinter &printer);

    // The build: argument 0 takes the settings panel's page settings; any
    // other keeps the job's own copy, with the sheet of printer when given.
    bool build(int argument, const QPrinter *printer = nullptr);
    const TablePrintLayout *layout() const { return m_layout.get(); }
    QString title() const { return m_title; }
    QSize sheet() const { return m_sheet; }

    // The preview window over printer, for a job already built (run() shows
    // it modally).
    std::unique_ptr<QPrintPreviewDialog> preview(QPrinter &printer);

    // The printer set up for the job's paper, orientation and sheet.
    void setUpPrinter(QPrinter &printer);

private:
    void paint(QPrinter *printer);
    // The sheet of layout on printer, by the queue's own name for it; false
    // (and the operator told) when the queue has no such paper.
    bool putSheetOn(QPrinter &printer, const QPageLayout &layout);

    Source m_source;
    PageSettings m_panel;
    PageSettings m_settings; // the job's own copy
    QSize m_sheet;
    QSize m_printerSheet; // the printer's sheet the layout was last built for
    QPageLayout m_shown;  // the sheet the preview last showed
    QWidget *m_parent;
    QDate m_today;
    std::unique_ptr<TablePrintLayout> m_layout;
    QString m_title;
    bool m_titleAsked = false;
    QSize m_narrowAccepted; // the sheet whose width question was answered Yes
};

} // namespace mirelto::cards
