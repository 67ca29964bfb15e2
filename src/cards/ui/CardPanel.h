#pragma once

#include "cards/ColumnWidths.h"

#include <QObject>
#include <QStringList>

#include <array>
#include <optional>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QModelIndex;
class QPushButton;
class QTableView;
class QWidget;

namespace mirelto::store {
class TableBinding;
struct RecordSource;
} // namespace mirelto::store

namespace mirelto::cards {

class CardTableModel;
class ColumnChoiceBox;

// The card database panel: the query strip, the card grid with its record
// menu, and the notice of the card the grid stands on. It builds its controls
// on the main window's panel and wires them to the card rules; sjk is the
// card binding, headEnd the binding on the notice texts.
class CardPanel : public QObject {
    Q_OBJECT
public:
    CardPanel(store::TableBinding &sjk, store::TableBinding &headEnd, QWidget *panel);

    // The tick list whose entries say which grid columns are shown.
    void setColumnChoice(ColumnChoiceBox *choice) { m_choice = choice; }
    // The start-up fill of the field and comparator lists.
    void fillFieldLists();
    QStringList fieldNames() const;
    // Where dragged column widths are kept (the user's configuration unless
    // told otherwise); the widths kept there are applied at once.
    void useColumnWidths(const QString &file);

    QWidget *panel() const { return m_panel; }
    CardTableModel *model() const { return m_model; }
    QLabel *LabFind(int index) const { return m_LabFind.at(static_cast<size_t>(index)); }
    QComboBox *CobFind() const { return m_CobFind; }
    QComboBox *CobBj() const { return m_CobBj; }
    QLineEdit *TxtFind() const { return m_TxtFind; }
    QComboBox *CobZh() const { return m_CobZh; }
    QPushButton *CmdFind() const { return m_CmdFind; }
    QPushButton *Cmdallot() const { return m_Cmdallot; }
    QPushButton *Command1() const { return m_Command1; }
    QComboBox *CobFind2() const { return m_CobFind2; }
    QComboBox *CobBj2() const { return m_CobBj2; }
    QLineEdit *TxtFind2() const { return m_TxtFind2; }
    QLabel *LabCx() const { return m_LabCx; }
    QTableView *DBGView() const { return m_DBGView; }
    QMenu *Pop1() const { return m_Pop1; }
    QAction *PopAdd() const { return m_PopAdd; }
    QAction *PopDel() const { return m_PopDel; }
    QAction *popPrint() const { return m_popPrint; }
    QAction *popDueList() const { return m_popDueList; }
    QAction *popCatchUp() const { return m_popCatchUp; }
    QAction *popSchoolCheck() const { return m_popSchoolCheck; }
    QAction *popReports() const { return m_popReports; }
    QAction *popDose() const { return m_popDose; }
    QAction *popStanding() const { return m_popStanding; }
    QAction *popUndo() const { return m_popUndo; }

    // Handlers, named after control and event.
    void cmdFindClick();
    void cmdallotClick();
    void command1Click();
    void cobZhClick();
    void txtFindChange();
    void dbgViewRowColChange();
    void dbgViewMouseDown(int button, const QPoint &globalPosition);
    void dbgViewDeleteKey();
    void dbgViewMenuKey();
    void popAddClick();
    void popDelClick();
    void popPrintClick();
    void popUndoClick();
    // 接种登记 for the card the grid stands on.
    void popDoseClick();
    // 接种评估 for the card the grid stands on (also F7 on the grid).
    void popStandingClick();
    // Before the panel becomes visible: the ticked columns, and only they.
    void prepareGrid();

signals:
    // The notice of the card the grid moved onto, for the main panel's box.
    void noticeWritten(const QString &notice);
    // The operator confirmed printing the current result.
    void printRequested();
    // The operator asked for the list of doses due.
    void dueListRequested();
    // The operator asked for the list of children with programme doses to catch up.
    void catchUpListRequested();
    // The operator asked for the check of pupils' certificates for school entry.
    void schoolCheckRequested();
    void reportsRequested();
    // The operator asked to record a dose given to the card numbered `number`.
    void doseEntryRequested(int number);
    // The operator asked for the standing of the card numbered `number`.
    void standingRequested(int number);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildStrip();
    void buildGrid();
    void buildMenu();
    QList<bool> ticks() const;
    QList<bool> hiddenColumns() const;
    void setHiddenColumns(const QList<bool> &hidden);
    void applyStoredWidths();
    void showStoreProblem();
    // Makes the source the binding's result, busy and paced; false (and the
    // operator told why, unless he stopped it) when it was not read.
    bool readSource(const store::RecordSource &source, const QString &busyText);
    bool deleteRow(int row);
    // 编号 of the card the grid stands on; nothing (and the operator asked
    // to choose one) when it stands on none.
    std::optional<int> currentCardNumber();
    static bool isMenuKey(QEvent *event);

    store::TableBinding &m_sjk;
    store::TableBinding &m_headEnd;
    QWidget *m_panel;
    ColumnChoiceBox *m_choice = nullptr;
    CardTableModel *m_model = nullptr;

    std::array<QLabel *, 3> m_LabFind{};
    QComboBox *m_CobFind = nullptr;
    QComboBox *m_CobBj = nullptr;
    QLineEdit *m_TxtFind = nullptr;
    QComboBox *m_CobZh = nullptr;
    QPushButton *m_CmdFind = nullptr;
    QPushButton *m_Cmdallot = nullptr;
    QPushButton *m_Command1 = nullptr;
    QComboBox *m_CobFind2 = nullptr;
    QComboBox *m_CobBj2 = nullptr;
    QLineEdit *m_TxtFind2 = nullptr;
    QLabel *m_LabCx = nullptr;
    QTableView *m_DBGView = nullptr;
    QList<bool> m_savedHidden;
    QList<int> m_savedWidths;
    ColumnWidths m_widths;
    bool m_applyingWidths = false;
    QMenu *m_Pop1 = nullptr;
    QAction *m_PopAdd = nullptr;
    QAction *m_PopDel = nullptr;
    QAction *m_popPrint = nullptr;
    QAction *m_popDueList = nullptr;
    QAction *m_popCatchUp = nullptr;
    QAction *m_popSchoolCheck = nullptr;
    QAction *m_popReports = nullptr;
    QAction *m_popDose = nullptr;
    QAction *m_popStanding = nullptr;
    QAction *m_popUndo = nullptr;
};

} // namespace mirelto::cards
