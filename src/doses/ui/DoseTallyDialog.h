#pragma once

#include "cards/ui/CardTablePrintJob.h"
#include "doses/DoseTally.h"

#include <QDate>
#include <QDialog>

class QDateEdit;
class QLabel;
class QPushButton;
class QTableWidget;

namespace mirelto::store {
class Database;
}

namespace mirelto::doses {

// 接种统计: per vaccine the doses marked given in one month, and the total;
// printed like the card table and exported as CSV.
class DoseTallyDialog : public QDialog {
    Q_OBJECT
public:
    DoseTallyDialog(store::Database &cards, const cards::PageSettings &pageSettings,
                    QWidget *parent, QDate today = QDate::currentDate());

    QDateEdit *DatMonth() const { return m_DatMonth; }
    QPushButton *CmdCount() const { return m_CmdCount; }
    QPushButton *CmdPrint() const { return m_CmdPrint; }
    QPushButton *CmdExport() const { return m_CmdExport; }
    QTableWidget *GrdTally() const { return m_GrdTally; }

    cards::CardTablePrintJob::Source printSource() const;
    bool exportTo(const QString &path);

    void cmdCountClick();
    void cmdPrintClick();
    void cmdExportClick();

protected:
    virtual void runPrint(const cards::CardTablePrintJob::Source &source);
    virtual QString chooseCsvPath();

private:
    store::Database &m_cards;
    cards::PageSettings m_pageSettings;
    QDate m_today;
    QDate m_month; // the first day of the month shown
    QList<QStringList> m_rows;

    QDateEdit *m_DatMonth = nullptr;
    QPushButton *m_CmdCount = nullptr;
    QPushButton *m_CmdPrint = nullptr;
    QPushButton *m_CmdExport = nullptr;
    QTableWidget *m_GrdTally = nullptr;
};

} // namespace mirelto::doses
