#include "FrmGen.h"

#include "FrmGenIcons.h"
#include "FrmGenPanel.h"
#include "HelpWindow.h"
#include "LunarConverter.h"
#include "cards/ui/CardPanel.h"
#include "cards/ui/ColumnChoiceBox.h"
#include "cards/ui/PageSettingsPanel.h"
#include "schedule/ui/MainPanel.h"
#include "settings/InputMethodFrameworks.h"
#include "settings/ui/LookChoiceBox.h"
#include "settings/ui/SettingsPanel.h"
#include "shell/ManualLocation.h"
#include "store/CardFileLock.h"
#include "store/DataFiles.h"
#include "store/DataFolder.h"
#include "store/Schema.h"
#include "store/TableBinding.h"
#include "text/DateForms.h"
#include "widgets/ButtonLook.h"
#include "widgets/Fonts.h"
#include "widgets/Gradient.h"
#include "widgets/LookSwitch.h"
#include "widgets/MessageBox.h"
#include "widgets/Placement.h"
#include "widgets/ScanBurst.h"

#include <QCoreApplication>
#include <QDateEdit>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QTextBrowser>
#include <QTime>
#include <QTimer>

#include <algorithm>

namespace mirelto::shell {

namespace schema = store::schema;

const QColor FrmGen::FrameBlue(96, 103, 255);

const QString FrmGen::Talvendori = QStringLiteral("Talvendori");

QString FrmGen::marqueeCaption(int step) {
    static const int letters[] = {0, 2, 4, 6, 8, 10, 8, 6, 4, 2};
    if (step <= 0 || step > 9)
        return QStringLiteral(" ");
    return Talvendori.left(letters[step]);
}

FrmGen::FrmGen(store::DataFiles &files, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      m_files(files),
      m_openOnDesktop([](const QUrl &url) { return QDesktopServices::openUrl(url); }) {
    setObjectName(QStringLiteral("FrmGen"));
    setWindowTitle(QStringLiteral("Mirelto"));
    setWindowIcon(FrmGenIcons::heart());
    setFixedSize(Width, Height);

    // The nine bindings live as long as the window.
    auto bind = [this](store::Database &db, const QString &table) {
        return std::make_unique<store::TableBinding>(db, table, this);
    };
    m_NumN = bind(*files.start, schema::VaccineTable);
    m_HeadEnd = bind(*files.start, schema::NoticeTable);
    m_Daweb = bind(*files.start, schema::WebTable);
    m_DateCtoE = bind(*files.start, schema::LunarTable);
    m_Datpass = bind(*files.start, schema::PasswordTable);
    m_Sjk = bind(*files.cards, schema::CardTable);
    m_DatTell = bind(*files.adjust, schema::ReminderTable);
    m_DatsjkP = bind(*files.adjust, schema::ColumnViewTable);
    m_DataPaper = bind(*files.adjust, schema::PageTable);

    m_mainPanel = new schedule::MainPanel(*m_NumN, *m_HeadEnd, *m_Sjk, files.cards->path(), this);
    m_mainPanel->move(104, 0);
    m_mainPanel->setGivenDoseAsker(
        [this](int number, const QString &child, const QList<schedule::ScheduleEntry> &given) {
            return askGivenDoseRecords(number, child, given);
        });
    m_cardPanel = new FrmGenPanel(FrameBlue, this);
    m_cardPanel->setObjectName(QStringLiteral("Picture1(1)"));
    m_settingsPanel = new FrmGenPanel(QColor(), this);
    m_settingsPanel->setObjectName(QStringLiteral("Picture1(2)"));
    for (QWidget *panel : {static_cast<QWidget *>(m_mainPanel), static_cast<QWidget *>(m_cardPanel),
                           static_cast<QWidget *>(m_settingsPanel)}) {
        panel->setGeometry(104, 0, 521, 489);
        panel->installEventFilter(this);
    }
    m_cardPanel->hide();
    m_settingsPanel->hide();

    // The card count of the card database panel, filled at start-up.
    m_LabAll = new QLabel(m_cardPanel);
    m_LabAll->setObjectName(QStringLiteral("LabAll"));
    m_LabAll->move(8, 72);

    // The card database panel and its column choice on the settings panel.
    m_cardDatabase = new cards::CardPanel(*m_Sjk, *m_HeadEnd, m_cardPanel);
    m_columnChoice = new cards::ColumnChoiceBox(*m_DatsjkP, m_settingsPanel);
    m_cardDatabase->setColumnChoice(m_columnChoice);
    connect(this, &FrmGen::cardPanelOpening, m_cardDatabase, &cards::CardPanel::prepareGrid);
    connect(m_cardDatabase, &cards::CardPanel::noticeWritten, m_mainPanel,
            &schedule::MainPanel::setNoticeText);
    // The card table's printing: its page settings on the settings panel, the
    // job started from the record menu.
    m_pageSettings = new cards::PageSettingsPanel(*m_DataPaper, m_settingsPanel);
    connect(m_cardDatabase, &cards::CardPanel::printRequested, this, &FrmGen::printCardTable);
    connect(m_cardDatabase, &cards::CardPanel::dueListRequested, this, &FrmGen::openDueList);
    connect(m_cardDatabase, &cards::CardPanel::catchUpListRequested, this,
            &FrmGen::openCatchUpList);
    connect(m_cardDatabase, &cards::CardPanel::schoolCheckRequested, this,
            &FrmGen::openSchoolCheck);
    connect(m_cardDatabase, &cards::CardPanel::reportsRequested, this, &FrmGen::openReports);
    connect(m_cardDatabase, &cards::CardPanel::doseEntryRequested, this, &FrmGen::openDoseEntry);
    connect(m_cardDatabase, &cards::CardPanel::standingRequested, this, &FrmGen::openStanding);
    auto *previewStanding = new QShortcut(QKeySequence(Qt::Key_F7), m_mainPanel);
    previewStanding->setObjectName(QStringLiteral("previewStanding"));
    previewStanding->setContext(Qt::WidgetWithChildrenShortcut);
    connect(previewStanding, &QShortcut::activated, this, &FrmGen::openPreviewStanding);
    // A scanner's burst on the card grid is a dose for the card it stands
    // on, not an edit of the cell.
    m_scans = std::make_unique<widgets::ScanTarget>(
        this,
        [this](QWidget *where) {
            QWidget *grid = m_cardDatabase->DBGView();
            return where && (where == grid || grid->isAncestorOf(where));
        },
        [this](const QString &code) {
            m_scanned = code;
            m_cardDatabase->popDoseClick();
            m_scanned.clear();
        });

    buildMenu();
    buildMainPanelPictures();
    // The settings panel's controls; it is filled on its first opening, and
    // the name boxes of the main panel switch the input method from the start.
    m_settings = new settings::SettingsPanel(m_settingsPanel, *m_DatTell, m_Datpass->database(),
                                             settings::programInputMethods(), this);
    m_settings->switchInputMethodOn(
        {m_mainPanel->TxtSR(1), m_mainPanel->TxtSR(2), m_mainPanel->TxtSR(3)});
    connect(this, &FrmGen::settingsPanelFirstOpening, m_settings,
            &settings::SettingsPanel::firstOpening);
    // 高对比度: the backgrounds are pictures, painted again in the other look.
    new settings::LookChoiceBox(m_settingsPanel, QString(), this);
    connect(&widgets::LookSwitch::instance(), &widgets::LookSwitch::lookChanged, this,
            &FrmGen::FrmColor);

    // The converter beside the date picker, on the date table of Start.sjk.
    m_PicCtoE = new LunarConverter(*files.start, m_mainPanel);
    // Its scroll bar stands over the right end of 日期查询表: the label's text
    // is centred in what the bar leaves.
    m_LabDTab->setContentsMargins(
        0, 0, std::max(0, m_LabDTab->geometry().right() + 1 - m_PicCtoE->VScroll1()->x()), 0);

    // Below the menu, seen on every panel; the half-second timer shows it
    // while the desk's lock finds the server away.
    m_LabServer = new QLabel(serverAwayText(), this);
    m_LabServer->setObjectName(QStringLiteral("LabServer"));
    m_LabServer->setGeometry(4, 392, 97, 92);
    m_LabServer->setWordWrap(true);
    m_LabServer->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    m_LabServer->setFont(widgets::songti(10.5, true));
    m_LabServer->hide();

    m_Timer1 = new QTimer(this);
    m_Timer1->setObjectName(QStringLiteral("Timer1"));
    m_Timer1->setInterval(500);
    connect(m_Timer1, &QTimer::timeout, this, &FrmGen::timer1Timer);

    // Creation: today's date in the card-date box and the picker, then the gradient.
    m_mainPanel->Txtjk()->setText(text::forms::shortDate(QDate::currentDate()));
    m_DTPicker1->setDate(QDate::currentDate());
    widgets::applyButtonLook(this);
    FrmColor();
    orderTabStops();
    m_Timer1->start();
}

FrmGen::~FrmGen() = default;

// Tab walks the menu, then the visible panel in reading order: column by
// column, each form before its buttons. Hidden panels' controls are skipped
// by Qt, so one chain serves all three panels and wraps back to the menu.
void FrmGen::orderTabStops() {
    const QStringList mainPanel = {
        QStringLiteral("Txtborn"),   QStringLiteral("Txtjk"),     QStringLiteral("TxtPrview"),
        QStringLiteral("CmdPrview"), QStringLiteral("CmdPrint"),  QStringLiteral("DTPicker1"),
        QStringLiteral("VScroll1"),  QStringLiteral("Cobone"),    QStringLiteral("CmbName"),
        QStringLiteral("TxtDid"),    QStringLiteral("LstSee"),    QStringLiteral("labClear"),
        QStringLiteral("TxtSR(0)"),  QStringLiteral("TxtSR(1)"),  QStringLiteral("TxtSR(2)"),
        QStringLiteral("TxtSR(3)"),  QStringLiteral("CmbSex"),    QStringLiteral("CmdIn")};
    const QStringList cardPanel = {
        QStringLiteral("CobFind"),  QStringLiteral("CobBj"),    QStringLiteral("TxtFind"),
        QStringLiteral("CobZh"),    QStringLiteral("CobFind2"), QStringLiteral("CobBj2"),
        QStringLiteral("TxtFind2"), QStringLiteral("CmdFind"),  QStringLiteral("Cmdallot"),
        QStringLiteral("Command1"), QStringLiteral("DBGView")};
    const QStringList settingsPanel = {
        QStringLiteral("Cmbtelly"),  QStringLiteral("Cmbtellm"), QStringLiteral("Cmbtelld"),
        QStringLiteral("Txtell"),    QStringLiteral("Cmbtellf"), QStringLiteral("ListTell"),
        QStringLiteral("CmdNewt"),   QStringLiteral("CmdRent"),  QStringLiteral("CmdDelt"),
        QStringLiteral("Combpsize"), QStringLiteral("Combpfanx"), QStringLiteral("TxtTop"),
        QStringLiteral("TxtDown"),   QStringLiteral("TxtLeft"),  QStringLiteral("TxtRight"),
        QStringLiteral("LstSrf"),    QStringLiteral("CmdUp1"),   QStringLiteral("CmdDn1"),
        QStringLiteral("CmdChSrf"),  QStringLiteral("ListSjkP"), QStringLiteral("CmdSjkP"),
        QStringLiteral("ChkLook"),   QStringLiteral("CmdReSN")};
    QList<QWidget *> chain(m_LabSel.begin(), m_LabSel.end());
    for (const auto &[panel, names] :
         {std::pair{Picture1(0), mainPanel}, std::pair{Picture1(1), cardPanel},
          std::pair{Picture1(2), settingsPanel}}) {
        for (const QString &name : names) {
            if (auto *stop = panel->findChild<QWidget *>(name))
                chain << stop;
        }
    }
    for (qsizetype i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain.at(i - 1), chain.at(i));
}

QWidget *FrmGen::Picture1(int index) const {
    switch (index) {
    case 0:
        return m_mainPanel;
    case 1:
        return m_cardPanel;
    case 2:
        return m_settingsPanel;
    default:
        return nullptr;
    }
}

int FrmGen::visiblePanel() const {
    for (int i = 0; i < Panels; ++i) {
        if (!Picture1(i)->isHidden())
            return i;
    }
    return -1;
}

// --- Painting and size ---------------------------------------------------------

void FrmGen::FrmColor() {
    m_image = widgets::gradientPixmap(size());
    update();
    m_mainPanel->setImage(widgets::gradientPixmap(m_mainPanel->size()));
    m_cardPanel->setImage(widgets::gradientPixmap(m_cardPanel->size()));
    m_settingsPanel->setImage(widgets::gradientPixmap(m_settingsPanel->size()));
}

void FrmGen::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_image);
}

// Centred once its frame is known: the window manager adds the frame only
// after the first show, so the first activation may move it once more.
void FrmGen::centreOnScreen() {
    const QSize frame = frameGeometry().size() - geometry().size();
    if (!screen() || m_centredWithFrame == frame)
        return;
    widgets::centreOnScreen(this);
    m_centredWithFrame = frame;
}

void FrmGen::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    centreOnScreen();
    startupFill();
}

bool FrmGen::event(QEvent *event) {
    if (event->type() == QEvent::WindowActivate) {
        centreOnScreen();
        startupFill();
    }
    return QWidget::event(event);
}

// --- Start-up fill ---------------------------------------------------------------

void FrmGen::startupFill() {
    // The lists are appended to, never emptied first: this must run once only.
    if (m_filled)
        return;
    m_filled = true;

    // 1. The vaccine names and an empty given date for each.
    m_NumN->moveFirst();
    while (!m_NumN->eof()) {
        m_mainPanel->addVaccine(m_NumN->text(0));
        m_NumN->moveNext();
    }
    m_NumN->moveFirst();

    // 2. The next card number and the card count.
    QLineEdit *number = m_mainPanel->TxtSR(0);
    if (m_Sjk->recordCount() == 0) {
        number->setText(QStringLiteral(" %1").arg(QDate::currentDate().year()) +
                        QStringLiteral("0001"));
    } else {
        m_Sjk->moveLast();
        m_LabAll->setText(QStringLiteral("共有 %1个记录。").arg(m_Sjk->recordCount()));
        m_LabAll->adjustSize();
        const QVariant last = m_Sjk->value(0);
        number->setText(QStringLiteral(" %1").arg(last.isNull() ? 1 : last.toLongLong() + 1));
        m_Sjk->moveFirst();
    }

    // 3. The query's field lists; 4. the column ticks from DBview.
    m_cardDatabase->fillFieldLists();
    m_columnChoice->fill(m_cardDatabase->fieldNames());
    // The desk starts typing the birth date; Tab goes on from there and
    // Shift+Tab back to the menu.
    m_mainPanel->Txtborn()->setFocus(Qt::OtherFocusReason);
}

void FrmGen::endProgram() {
    QCoreApplication::exit(0);
}

QString FrmGen::programFolder() {
    return QCoreApplication::applicationDirPath();
}

QUrl FrmGen::helpUrl() {
    const QString manual = ManualLocation::manual(programFolder());
    if (!manual.isEmpty())
        return QUrl::fromLocalFile(manual);
    return QUrl::fromLocalFile(QDir(programFolder()).filePath(QStringLiteral("help.html")));
}

bool FrmGen::isOwnPage(const QUrl &url) {
    const QString suffix = QFileInfo(url.toLocalFile()).suffix().toLower();
    return url.isLocalFile() &&
           (suffix == QLatin1String("html") || suffix == QLatin1String("htm"));
}

QUrl FrmGen::manualUrl() {
    const QString manual = ManualLocation::find(programFolder(), QStringLiteral("help.html"));
    if (!manual.isEmpty())
        return QUrl::fromLocalFile(manual);
    return QUrl::fromLocalFile(QDir(programFolder()).filePath(QStringLiteral("help.html")));
}

void FrmGen::setDesktopOpener(DesktopOpener opener) {
    m_openOnDesktop = std::move(opener);
}

HelpWindow *FrmGen::helpWindow() const {
    return m_helpWindow.data();
}

void FrmGen::showHelpWindow(const QUrl &page) {
    if (!QFileInfo::exists(page.toLocalFile())) {
        widgets::MessageBox::inform(this,
                                    QStringLiteral("找不到说明书文件：\r\n%1")
                                        .arg(QDir::toNativeSeparators(page.toLocalFile())),
                                    widgets::MessageBox::Icon::Warning);
        return;
    }
    // One reader at a time; a second request brings it forward on the new page.
    if (!m_helpWindow)
        m_helpWindow = new HelpWindow(page, this);
    else
        m_helpWindow->browser()->setSource(page);
    m_helpWindow->show();
    m_helpWindow->raise();
    m_helpWindow->activateWindow();
}

QUrl FrmGen::homePageUrl(const QString &address) {
    if (address.trimmed().isEmpty())
        return {};
    const QUrl url(address);
    // A scheme of one letter is a drive ("C:\..."), not an address.
    if (url.isValid() && url.scheme().size() > 1)
        return url;
    const QString path = ManualLocation::find(programFolder(), address);
    if (!path.isEmpty())
        return QUrl::fromLocalFile(path);
    // Not a file beside the program: read it as an address ("www.clinic.example").
    return QUrl::fromUserInput(address);
}

// --- Timer and home page -------------------------------------------------------

QString FrmGen::serverAwayText() {
    return QStringLiteral("数据库服务器没有应答，正在重试……");
}

void FrmGen::timer1Timer() {
    m_LabTime->setText(text::forms::timeText(QTime::currentTime()));
    const store::CardFileLock *desk = store::CardFileLock::deskLock();
    m_LabServer->setVisible(desk && desk->serverAway());

    if (m_captionStep == 9)
        m_captionStep = -1;
    ++m_captionStep;
    setWindowTitle(marqueeCaption(m_captionStep));

    if (m_ringStep == 7)
        m_ringStep = -1;
    ++m_ringStep;
    for (QLabel *image : m_Image1)
        image->hide();
    Image1(m_ringStep)->show();

    if (m_pictureToggle == 1)
        m_pictureToggle = -1;
    ++m_pictureToggle;
    m_Image3->setPixmap(Image2(m_pictureToggle)->pixmap());
}

void FrmGen::image3MouseDown() {
    m_Image3->setFrameStyle(QFrame::Box | QFrame::Plain);
    m_Image3->setLineWidth(1);
}

void FrmGen::image3MouseUp() {
    m_Image3->setFrameStyle(QFrame::NoFrame);
}

void FrmGen::image3Click() {
    const QVariantList first = m_Daweb->recordAt(0);
    const QString address = first.isEmpty() ? QString() : first.at(0).toString();
    const QUrl url = homePageUrl(address);
    if (url.isEmpty())
        return;
    // The default home page is the manual, which our own reader shows; the
    // desktop is asked for web addresses (and files our reader cannot show).
    if (isOwnPage(url)) {
        showHelpWindow(url);
        return;
    }
    if (!m_openOnDesktop(url))
        widgets::MessageBox::inform(this,
                                    QStringLiteral("无法打开主页“%1”：这台电脑没有能打开它的程序。")
                                        .arg(url.toDisplayString()),
                                    widgets::MessageBox::Icon::Warning);
}

// --- Events ----------------------------------------------------------------------

bool FrmGen::eventFilter(QObject *watched, QEvent *event) {
    const auto type = event->type();
    for (int i = 0; i < MenuEntries; ++i) {
        if (watched != LabSel(i))
            continue;
        if (type == QEvent::MouseMove) {
            labSelMouseMove(i);
        } else if (type == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
                labSelClick(i);
                return true;
            }
        } else if (type == QEvent::FocusIn || type == QEvent::FocusOut) {
            showMenuFocus(i, type == QEvent::FocusIn);
        } else if (type == QEvent::MouseButtonRelease) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() == Qt::LeftButton &&
                LabSel(i)->rect().contains(mouse->position().toPoint()))
                labSelClick(i);
        }
        return QWidget::eventFilter(watched, event);
    }
    if (watched == m_Image3) {
        if (type == QEvent::MouseButtonPress) {
            image3MouseDown();
        } else if (type == QEvent::MouseButtonRelease) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            image3MouseUp();
            if (mouse->button() == Qt::LeftButton &&
                m_Image3->rect().contains(mouse->position().toPoint()))
                image3Click();
        }
        return QWidget::eventFilter(watched, event);
    }
    if (type == QEvent::MouseMove) {
        for (int i = 0; i < Panels; ++i) {
            QWidget *panel = Picture1(i);
            if (watched != panel)
                continue;
            // Only the panel's free area: a move over one of its controls is that control's.
            const auto *mouse = static_cast<QMouseEvent *>(event);
            if (!panel->childAt(mouse->position().toPoint()))
                panelMouseMove();
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace mirelto::shell
