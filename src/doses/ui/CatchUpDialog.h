#pragma once

#include "doses/CatchUpList.h"
#include "programme/ProgrammeLinks.h"

#include <QDate>
#include <QDialog>

class QDateEdit;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableView;

namespace mirelto::store {
class Database;
}

namespace mirelto::doses {

class CatchUpModel;

// 需补种名单: the children under an age whose programme doses are past their
// time on a day, one row per missing dose, found in one pass over the cards
// (the first rows show while it reads), sorted by any column and exported as
// .xlsx or CSV. Without a programme chosen it only says so.
class CatchUpDialog : public QDialog {
    Q_OBJECT
public:
    CatchUpDialog(store::Database &cards, programme::ProgrammeLinks links, QWidget *parent,
                  QDate today = QDate::currentDate());

    QDateEdit *DatAsOf() const { return m_DatAsOf; }
    QSpinBox *SpnAge() const { return m_SpnAge; }
    QPushButton *CmdFind() const { return m_CmdFind; }
    QPushButton *CmdExport() const { return m_CmdExport; }
    QLabel *LabCount() const { return m_LabCount; }
    QTableView *GrdCatchUp() const { return m_GrdCatchUp; }
    CatchUpModel *model() const { return m_model; }

    CatchUpRequest request() const;
    void cmdFindClick();
    void cmdExportClick();
    // Writes the list shown as .xlsx or CSV (by the name's ending); false,
    // the operator told why, when it cannot be read or written.
    bool exportTo(const QString &path);
    // A click on a column's header: sorted by it, the other way on the
    // second click, the list's own order on the third.
    void grdSortChanged(int column, Qt::SortOrder direction);

protected:
    // The file chooser, which tests replace.
    virtual QString chooseSheetFile();

private:
    void buildControls();
    void showSortIndicator();

    store::Database &m_cards;
    programme::ProgrammeLinks m_links;
    QDate m_today;
    CatchUpRequest m_shown;

    QDateEdit *m_DatAsOf = nullptr;
    QSpinBox *m_SpnAge = nullptr;
    QPushButton *m_CmdFind = nullptr;
    QPushButton *m_CmdExport = nullptr;
    QPushButton *m_CmdClose = nullptr;
    QLabel *m_LabCount = nullptr;
    QTableView *m_GrdCatchUp = nullptr;
    CatchUpModel *m_model = nullptr;
};

} // namespace mirelto::doses
