#pragma once

#include "programme/ProgrammeLinks.h"
#include "programme/TableCheck.h"
#include "schedule/DueDates.h"

#include <QDate>
#include <QDialog>
#include <QList>
#include <QPointer>

#include <atomic>
#include <memory>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QThread;

namespace mirelto::store {
class Database;
}

namespace mirelto::setup {

// 免疫规划: whether the clinic follows the national programme and, for each
// row of its vaccine table, the programme's vaccine and dose the row stands
// for, with the table's dates checked against the programme's minimum ages
// and intervals. Saving writes only the programme's own tables of Start.sjk.
class ProgrammeLinksDialog : public QDialog {
    Q_OBJECT
public:
    ProgrammeLinksDialog(store::Database &startFile, QWidget *parent,
                         QDate today = QDate::currentDate());
    // Stops a check still running and waits for it.
    ~ProgrammeLinksDialog() override;

    QComboBox *CobProgramme() const { return m_CobProgramme; }
    QTableWidget *GrdLinks() const { return m_GrdLinks; }
    QPlainTextEdit *TxtCheck() const { return m_TxtCheck; }
    QPushButton *CodSave() const { return m_CodSave; }
    // The programme vaccine and the dose chosen for a row of the table.
    QComboBox *vaccineBox(int row) const;
    QComboBox *doseBox(int row) const;

    const programme::TableCheck &lastCheck() const { return m_check; }
    // A check of the table is under way (it runs off the window's thread).
    bool isChecking() const { return m_checking; }
    bool isChanged() const { return m_changed; }

    // Stores the choice and the links; false (and the reason said) keeps the window open.
    bool save();
    // Closing with changes not saved asks whether to save them.
    void reject() override;

private:
    void buildControls();
    void fillRows();
    void fillDoses(int row, int dose);
    programme::ProgrammeLinks chosen() const;
    void changed();
    void recheck();
    void showCheck();

    store::Database &m_start;
    QDate m_today;
    QList<schedule::VaccineRow> m_rows;
    programme::ProgrammeLinks m_stored;
    programme::TableCheck m_check;
    bool m_changed = false;
    bool m_filling = false;
    bool m_checking = false;
    int m_generation = 0; // of the latest check; an older one's result is dropped
    std::shared_ptr<std::atomic<bool>> m_stop;
    QList<QPointer<QThread>> m_workers;

    QComboBox *m_CobProgramme = nullptr;
    QTableWidget *m_GrdLinks = nullptr;
    QLabel *m_LabNote = nullptr;
    QPlainTextEdit *m_TxtCheck = nullptr;
    QPushButton *m_CodSave = nullptr;
};

} // namespace mirelto::setup
