#pragma once

#include "setup/CardRebuild.h"
#include "setup/VaccineEditor.h"
#include "store/TableBinding.h"

#include <QPixmap>
#include <QWidget>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;

namespace mirelto::store {
class Database;
}

namespace mirelto::setup {

class VaccineTableModel;

// The setup window: the vaccine table with its entry row and grid, the notice's
// header and footer texts, and the way out through the card-file rebuild.
class FrmStart : public QWidget {
    Q_OBJECT
public:
    FrmStart(store::Database &startFile, const QString &dataFolder,
             const RebuildOptions &rebuildOptions = {}, QWidget *parent = nullptr);
    ~FrmStart() override;

    int editCount() const { return m_editor.editCount(); }
    const VaccineEditor &editor() const { return m_editor; }
    // Whether leaving has ended the setup (the window then closes).
    bool hasEnded() const { return m_ended; }

    // The five lines of the rebuild question.
    static QString rebuildQuestion();
    static QString rebuildDoneMessage();
    static QString keepCardsQuestion();
    static QString cardsKeptMessage(const RebuildResult &result);
    // After a failed or refused rebuild: what Yes and No do.
    static QString afterFailureQuestion(const RebuildResult &result);
    static QString leftUnchangedMessage();
    // What the rebuild's progress window says it is at, once step `done` is
    // done (nothing yet: the start).
    static QString rebuildStepText(std::optional<RebuildStep> done, CardRebuild::KeepCards keep);

signals:
    // The setup is over: the program ends.
    void ended();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void firstShown();
    void loadEntries();
    void setReferenceItems(const QString &selected);
    void setEditButtons();
    void afterOperation(const EditOutcome &outcome, const QString &referenceSelection);
    schedule::VaccineRow entry() const;
    void noticeTextChanged(QPlainTextEdit *box, const QString &field);
    bool storeNoticeTexts();

    void TetName_Change();
    void CodAdd_Click();
    void CodRen_Click();
    void CodDel_Click();
    void CodExit_Click();
    // The batches the clinic holds, in their own window.
    void CodBatch_Click();
    // The national programme and the programme dose each row stands for.
    void CodProgramme_Click();
    // Part of leaving the window: true when the program may end.
    bool leave();
    bool rebuildCardFile();
    // One rebuild, off the window's thread, with a busy cursor and progress.
    RebuildResult runRebuild(CardRebuild::KeepCards keep);

    store::Database &m_startFile;
    QString m_dataFolder;
    RebuildOptions m_rebuildOptions;
    VaccineEditor m_editor;
    store::TableBinding m_headend;
    VaccineTableModel *m_model = nullptr;
    QPixmap m_background;
    bool m_shown = false;
    bool m_loading = false;
    bool m_ended = false;
    bool m_rebuilding = false;

    QLineEdit *TetName = nullptr;
    QComboBox *CmbGether = nullptr;
    QComboBox *CmbDate = nullptr;
    QComboBox *CmbSum = nullptr;
    QLabel *LabName = nullptr;
    QTableView *DBGrid1 = nullptr;
    QPlainTextEdit *THead = nullptr;
    QPlainTextEdit *TEnd = nullptr;
    QPushButton *CodAdd = nullptr;
    QPushButton *CodRen = nullptr;
    QPushButton *CodDel = nullptr;
    QPushButton *CodExit = nullptr;
    QPushButton *CodBatch = nullptr;
    QPushButton *CodProgramme = nullptr;
};

} // namespace mirelto::setup
