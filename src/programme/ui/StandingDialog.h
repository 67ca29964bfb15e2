#pragma once

#include "programme/ChildDoses.h"
#include "programme/ProgrammeLinks.h"
#include "programme/Standing.h"

#include <QDate>
#include <QDialog>

class QDateEdit;
class QLabel;
class QPushButton;
class QTableWidget;

namespace mirelto::store {
class Database;
}

namespace mirelto::programme {

// 接种评估: one child's standing in the national programme on a day the
// operator chooses (today at first): each programme dose given, counted or
// not and why, and each programme vaccine complete, due or no longer given.
// Printable on one A4 page.
class StandingDialog : public QDialog {
    Q_OBJECT
public:
    StandingDialog(Child child, ProgrammeLinks links, QWidget *parent,
                   QDate today = QDate::currentDate());

    const Standing &standing() const { return m_standing; }
    QLabel *LabChild() const { return m_LabChild; }
    QDateEdit *DatAsOf() const { return m_DatAsOf; }
    QLabel *LabSummary() const { return m_LabSummary; }
    QTableWidget *GrdDoses() const { return m_GrdDoses; }
    QTableWidget *GrdVaccines() const { return m_GrdVaccines; }
    QPushButton *CmdPrint() const { return m_CmdPrint; }
    QPushButton *CmdClose() const { return m_CmdClose; }

    // Handlers, named after control and event.
    void datAsOfChange();
    void cmdPrintClick();

private:
    void buildControls();
    void showStanding();

    Child m_child;
    ProgrammeLinks m_links;
    Standing m_standing;

    QLabel *m_LabChild = nullptr;
    QDateEdit *m_DatAsOf = nullptr;
    QLabel *m_LabSummary = nullptr;
    QTableWidget *m_GrdDoses = nullptr;
    QTableWidget *m_GrdVaccines = nullptr;
    QPushButton *m_CmdPrint = nullptr;
    QPushButton *m_CmdClose = nullptr;
};

// What the desk says when the clinic follows no programme.
QString noProgrammeMessage();

// Opens the standing of child (shown, not modal, deleted on close), or tells
// the operator why it cannot: the clinic follows no programme, the start-up
// file cannot be read, the child has no birth date. Null when not opened.
StandingDialog *openStanding(store::Database &start, Child child, QWidget *parent,
                             QDate today = QDate::currentDate());

} // namespace mirelto::programme
