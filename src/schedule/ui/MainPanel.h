#pragma once

#include "schedule/CardSave.h"
#include "schedule/DueDates.h"

#include <QDate>
#include <QList>
#include <QPixmap>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace mirelto::store {
class TableBinding;
}

namespace mirelto::schedule {

// The main panel of the main window: one child's dates, the given dates of
// vaccines already received, the notice with its preview and print, and the
// card fields with their save. It keeps the schedule of the last preview.
class MainPanel : public QWidget {
    Q_OBJECT
public:
    // numN stands on 疫苗名称表, headEnd on 添加文本表, sjk on the card table;
    // cardFilePath is the card file the save opens for itself.
    MainPanel(store::TableBinding &numN, store::TableBinding &headEnd, store::TableBinding &sjk,
              const QString &cardFilePath, QWidget *parent = nullptr);

    // The start-up fill: one vaccine of the table, in table order.
    void addVaccine(const QString &name);
    void setImage(const QPixmap &image);

    // The notice as the rules write it (lines end in CR LF).
    QString noticeText() const;
    void setNoticeText(const QString &notice);

    // The last successful preview.
    QDate bornDate() const { return m_bornDate; }
    QDate jkDate() const { return m_jkDate; }
    const QList<ScheduleEntry> &schedule() const { return m_schedule; }
    bool dateDone() const { return m_dateDone; }

    // Given dates by vaccine index, as stored (short date form or empty).
    QStringList givenDates() const;

    // The child of the last preview, for its standing in the programme: the
    // birth date and the given dates the preview was made with (vaccine by
    // name), the name and sex now in the card boxes. Nothing before a preview.
    struct PreviewChild {
        QDate born;
        QString name;
        QString sex;
        QList<ScheduleEntry> given;
    };
    std::optional<PreviewChild> previewChild() const;

    // Asked at the save, when the card carries given dates, for the record of
    // each of those doses (the vaccine and its given date, in table order):
    // what to write with the card, or nothing when the operator gave up, and
    // the card is then not stored. Without one the card is stored alone.
    using GivenDoseAsker = std::function<std::optional<CardAlongside>(
        int number, const QString &child, const QList<ScheduleEntry> &given)>;
    void setGivenDoseAsker(GivenDoseAsker asker) { m_givenDoseAsker = std::move(asker); }

    // The link "清除" back to its resting look (the pointer left it).
    void resetClearLook();

    QLineEdit *Txtborn() const { return m_Txtborn; }
    QLineEdit *Txtjk() const { return m_Txtjk; }
    QPlainTextEdit *TxtPrview() const { return m_TxtPrview; }
    QPushButton *CmdPrview() const { return m_CmdPrview; }
    QPushButton *CmdPrint() const { return m_CmdPrint; }
    QPushButton *CmdIn() const { return m_CmdIn; }
    QComboBox *Cobone() const { return m_Cobone; }
    QComboBox *CmbName() const { return m_CmbName; }
    QComboBox *CmbDate() const { return m_CmbDate; }
    QComboBox *CmbSex() const { return m_CmbSex; }
    QLineEdit *TxtDid() const { return m_TxtDid; }
    QListWidget *LstSee() const { return m_LstSee; }
    QLabel *labClear() const { return m_labClear; }
    QLineEdit *TxtSR(int index) const { return m_TxtSR.at(static_cast<size_t>(index)); }

    // Handlers, named after control and event.
    void txtbornChange();
    void txtjkChange();
    void txtPrviewChange();
    void cmbNameClick();
    void txtDidChange();
    void labClearClick();
    void txtSRChange();
    void cmbSexClick();
    void cmdPrviewClick();
    void cmdPrintClick();
    void cmdInClick();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    QLabel *addLabel(const QString &text, int x, int y, bool heading = false);
    void updatePreviewEnabled();
    void updateCmdInEnabled();
    void rebuildLstSee();
    QStringList vaccineNames() const;
    // Refills the vaccine lists when the table no longer matches them.
    void followVaccineTable(const QList<VaccineRow> &rows);
    bool dateBoxesShowThePreview() const;
    void setClearLook(bool hovered);

    store::TableBinding &m_numN;
    store::TableBinding &m_headEnd;
    store::TableBinding &m_sjk;
    QString m_cardFilePath;
    GivenDoseAsker m_givenDoseAsker;
    QPixmap m_image;

    QDate m_bornDate;
    QDate m_jkDate;
    QList<ScheduleEntry> m_schedule;
    QList<ScheduleEntry> m_previewGiven;
    bool m_dateDone = false;

    QLineEdit *m_Txtborn = nullptr;
    QLineEdit *m_Txtjk = nullptr;
    QPlainTextEdit *m_TxtPrview = nullptr;
    QPushButton *m_CmdPrview = nullptr;
    QPushButton *m_CmdPrint = nullptr;
    QComboBox *m_Cobone = nullptr;
    QComboBox *m_CmbName = nullptr;
    QLineEdit *m_TxtDid = nullptr;
    QComboBox *m_CmbDate = nullptr;
    QListWidget *m_LstSee = nullptr;
    QLabel *m_labClear = nullptr;
    QFrame *m_ShapeClear = nullptr;
    std::array<QLineEdit *, 4> m_TxtSR{};
    QComboBox *m_CmbSex = nullptr;
    QPushButton *m_CmdIn = nullptr;
};

} // namespace mirelto::schedule
