#pragma once

#include "doses/DoseCheck.h"
#include "doses/ProgrammeCheck.h"
#include "schedule/CardSave.h"
#include "schedule/DueDates.h"

#include <QPixmap>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QDateEdit;
class QFrame;
class QLabel;
class QTimer;

namespace mirelto::store {
struct DataFiles;
class TableBinding;
} // namespace mirelto::store

namespace mirelto::schedule {
class MainPanel;
}

namespace mirelto::cards {
class CardPanel;
class ColumnChoiceBox;
class PageSettingsPanel;
} // namespace mirelto::cards
namespace mirelto::settings {
class SettingsPanel;
}
namespace mirelto::widgets {
class ScanTarget;
}

namespace mirelto::shell {

class FrmGenPanel;
class HelpWindow;
class LunarConverter;

// The working window: the menu of five entries down the left, three panels in
// the same place to the right (the main panel, the card database, the
// settings), the half-second timer with its clock, caption and pictures, and
// the window's nine table bindings.
class FrmGen : public QWidget {
    Q_OBJECT
public:
    enum class MenuLook { Selected, Normal, Hover };

    explicit FrmGen(store::DataFiles &files, QWidget *parent = nullptr);
    ~FrmGen() override;

    // The inside of the window, frame not counted, like every other window.
    static constexpr int Width = 623;
    static constexpr int Height = 488;
    static constexpr int MenuEntries = 5;
    static constexpr int Panels = 3;
    // The marquee's word and the caption of each of its ten steps.
    static const QString Talvendori;
    static QString marqueeCaption(int step);

    schedule::MainPanel *mainPanel() const { return m_mainPanel; }
    cards::CardPanel *cardDatabase() const { return m_cardDatabase; }
    cards::ColumnChoiceBox *columnChoice() const { return m_columnChoice; }
    cards::PageSettingsPanel *pageSettings() const { return m_pageSettings; }
    settings::SettingsPanel *settingsPanel() const { return m_settings; }
    QWidget *Picture1(int index) const;
    QLabel *LabSel(int index) const { return m_LabSel.at(static_cast<size_t>(index)); }
    MenuLook menuLook(int index) const { return m_looks.at(static_cast<size_t>(index)); }
    // Whether the entry still shows its creation colours (no look given yet).
    bool hasCreationColours(int index) const { return m_creation.at(static_cast<size_t>(index)); }
    int visiblePanel() const;
    QLabel *LabAll() const { return m_LabAll; }
    QLabel *LabTime() const { return m_LabTime; }
    // Under the menu while the database server does not answer the desk.
    QLabel *LabServer() const { return m_LabServer; }
    static QString serverAwayText();
    QLabel *Image1(int index) const { return m_Image1.at(static_cast<size_t>(index)); }
    QLabel *Image2(int index) const { return m_Image2.at(static_cast<size_t>(index)); }
    QLabel *Image3() const { return m_Image3; }
    QDateEdit *DTPicker1() const { return m_DTPicker1; }
    QTimer *Timer1() const { return m_Timer1; }
    LunarConverter *PicCtoE() const { return m_PicCtoE; }
    bool startupFillDone() const { return m_filled; }

    store::TableBinding &NumN() const { return *m_NumN; }
    store::TableBinding &HeadEnd() const { return *m_HeadEnd; }
    store::TableBinding &Daweb() const { return *m_Daweb; }
    store::TableBinding &DateCtoE() const { return *m_DateCtoE; }
    store::TableBinding &Datpass() const { return *m_Datpass; }
    store::TableBinding &Sjk() const { return *m_Sjk; }
    store::TableBinding &DatTell() const { return *m_DatTell; }
    store::TableBinding &DatsjkP() const { return *m_DatsjkP; }
    store::TableBinding &DataPaper() const { return *m_DataPaper; }

    // The start-up fill; it runs on the first activation, once per run.
    void startupFill();
    // Paints the gradient on the window, then on panels 0, 1 and 2.
    void FrmColor();

    // Handlers, named after control and event.
    void labSelMouseMove(int index);
    void labSelClick(int index);
    // Alt+1 to Alt+5: the entry takes the focus, then acts as clicked.
    void labSelKey(int index);
    void panelMouseMove();
    void timer1Timer();
    void image3MouseDown();
    void image3MouseUp();
    void image3Click();

    // The addresses the help entry and the home-page picture open.
    static QString programFolder();
    static QUrl helpUrl();
    // The HTML manual beside the program, which the own help window shows.
    static QUrl manualUrl();
    // A local page our own reader shows (the manual), rather than the desktop.
    static bool isOwnPage(const QUrl &url);
    // How a document or address is handed to the desktop; true when it was.
    using DesktopOpener = std::function<bool(const QUrl &)>;
    void setDesktopOpener(DesktopOpener opener);
    // The program's own manual reader, while it is open.
    HelpWindow *helpWindow() const;
    static QUrl homePageUrl(const QString &address);

signals:
    // Hooks for the panels of later parts: the card grid is prepared on every
    // opening of its panel, the settings panel is filled on its first opening.
    void cardPanelOpening();
    void settingsPanelFirstOpening();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    // "退出": ends the program at once, without the window's closing steps.
    virtual void endProgram();
    // 打印 confirmed on the card panel: the card table's print job with its
    // preview (modal, so tests put their own in its place).
    virtual void printCardTable();
    // The due list, over the card file, with the settings panel's page settings.
    virtual void openDueList();
    // 需补种名单, judged by the programme the clinic chose in the setup program.
    virtual void openCatchUpList();
    // 入托入学查验, under the same programme.
    virtual void openSchoolCheck();
    virtual void openReports();
    // 接种登记 from the card grid's record menu, for one card.
    virtual void openDoseEntry(int number);
    // 接种评估 of a card (the card grid's record menu, F7 on the grid) and of
    // the main panel's last preview (F7 on the main panel).
    void openStanding(int number);
    void openPreviewStanding();
    // The records of the doses a new card carries given dates for.
    std::optional<schedule::CardAlongside>
    askGivenDoseRecords(int number, const QString &child,
                        const QList<schedule::ScheduleEntry> &given);

private:
    // The vaccine table and the clinic's batches for the dose windows; a
    // failure is told to the operator and leaves what could be read.
    QList<schedule::VaccineRow> readVaccinesSaying();
    QList<doses::VaccineBatch> readBatchesSaying();
    // The national programme the clinic follows, for the dose checks.
    doses::ProgrammeCheck readProgrammeSaying();
    void buildMenu();
    void buildMainPanelPictures();
    void setLook(int index, MenuLook look);
    void orderTabStops();
    void showMenuFocus(int index, bool focused);
    void centreOnScreen();
    void showHelpWindow(const QUrl &page);

    // The blue of the menu's frame, which the card panel's background repeats.
    static const QColor FrameBlue;

    store::DataFiles &m_files;
    DesktopOpener m_openOnDesktop;
    QPointer<HelpWindow> m_helpWindow;
    std::unique_ptr<store::TableBinding> m_NumN;
    std::unique_ptr<store::TableBinding> m_HeadEnd;
    std::unique_ptr<store::TableBinding> m_Daweb;
    std::unique_ptr<store::TableBinding> m_DateCtoE;
    std::unique_ptr<store::TableBinding> m_Datpass;
    std::unique_ptr<store::TableBinding> m_Sjk;
    std::unique_ptr<store::TableBinding> m_DatTell;
    std::unique_ptr<store::TableBinding> m_DatsjkP;
    std::unique_ptr<store::TableBinding> m_DataPaper;

    QPixmap m_image;
    std::array<QLabel *, MenuEntries> m_LabSel{};
    std::array<MenuLook, MenuEntries> m_looks{};
    std::array<bool, MenuEntries> m_creation{};
    std::array<QFrame *, 7> m_Line7{};
    schedule::MainPanel *m_mainPanel = nullptr;
    FrmGenPanel *m_cardPanel = nullptr;
    FrmGenPanel *m_settingsPanel = nullptr;
    settings::SettingsPanel *m_settings = nullptr;
    QLabel *m_LabAll = nullptr;
    cards::CardPanel *m_cardDatabase = nullptr;
    cards::ColumnChoiceBox *m_columnChoice = nullptr;
    cards::PageSettingsPanel *m_pageSettings = nullptr;

    QLabel *m_LabTime = nullptr;
    QLabel *m_LabServer = nullptr;
    QLabel *m_LabDTab = nullptr;
    QDateEdit *m_DTPicker1 = nullptr;
    std::array<QLabel *, 8> m_Image1{};
    std::array<QLabel *, 2> m_Image2{};
    QLabel *m_Image3 = nullptr;
    QTimer *m_Timer1 = nullptr;
    LunarConverter *m_PicCtoE = nullptr;

    int m_captionStep = 0; // unset counts as 0
    int m_ringStep = 0;
    int m_pictureToggle = 0;
    bool m_filled = false;
    bool m_settingsOpened = false;
    std::optional<QSize> m_centredWithFrame;
    // A scan typed while the card grid has the focus, and the code it
    // carries to the dose entry it opens.
    std::unique_ptr<widgets::ScanTarget> m_scans;
    QString m_scanned;
};

} // namespace mirelto::shell
