// The window's menu of five entries down the left: how it is drawn, its
// looks under the pointer and the keyboard focus, and what an entry opens.
#include "FrmGen.h"

#include "schedule/ui/MainPanel.h"
#include "store/CardFileAccess.h"
#include "widgets/Fonts.h"
#include "widgets/MessageBox.h"

#include <QFrame>
#include <QLabel>
#include <QShortcut>

namespace mirelto::shell {

namespace {

struct LookColours {
    bool background;
    QColor back;
    QColor text;
};

LookColours coloursOf(FrmGen::MenuLook look) {
    switch (look) {
    case FrmGen::MenuLook::Selected:
        return {false, {}, QColor(255, 191, 127)};
    case FrmGen::MenuLook::Normal:
        return {true, QColor(191, 191, 255), QColor(127, 127, 255)};
    case FrmGen::MenuLook::Hover:
        return {true, QColor(127, 127, 255), QColor(0, 0, 255)};
    }
    return {true, {}, {}};
}

void applyColours(QLabel *label, const LookColours &colours) {
    QPalette palette = label->palette();
    if (colours.back.isValid())
        palette.setColor(QPalette::Window, colours.back);
    palette.setColor(QPalette::WindowText, colours.text);
    label->setPalette(palette);
    label->setAutoFillBackground(colours.background);
}

} // namespace

void FrmGen::buildMenu() {
    const QStringList captions = {QStringLiteral("主介面"), QStringLiteral("数据库"),
                                  QStringLiteral("设置项"), QStringLiteral("说明书"),
                                  QStringLiteral("退出")};
    for (int i = 0; i < MenuEntries; ++i) {
        auto *label = new QLabel(captions.at(i), this);
        label->setObjectName(QStringLiteral("LabSel(%1)").arg(i));
        label->setGeometry(0, 40 * i, 105, 41);
        label->setAlignment(Qt::AlignCenter);
        label->setFont(widgets::songti(21.75, true));
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setLineWidth(1);
        label->setMouseTracking(true);
        label->setCursor(Qt::PointingHandCursor);
        label->installEventFilter(this);
        // Reached by Tab and by Alt+1 to Alt+5, so the menu needs no mouse.
        label->setFocusPolicy(Qt::TabFocus);
        auto *shortcut = new QShortcut(QKeySequence(Qt::ALT | (Qt::Key_1 + i)), this);
        connect(shortcut, &QShortcut::activated, this, [this, i] { labSelKey(i); });
        m_LabSel.at(static_cast<size_t>(i)) = label;
        // Creation colours, one unit off the looks, until a look is given.
        if (i == 0) {
            m_looks[0] = MenuLook::Selected;
            applyColours(label, {false, {}, QColor(255, 192, 128)});
        } else {
            m_looks.at(static_cast<size_t>(i)) = MenuLook::Normal;
            applyColours(label, {true, QColor(192, 192, 255), QColor(128, 128, 255)});
        }
        m_creation.at(static_cast<size_t>(i)) = true;
    }
    // The frame of the menu, drawn over the entries' own borders.
    for (int i = 0; i < 7; ++i) {
        auto *line = new QFrame(this);
        line->setObjectName(QStringLiteral("Line7(%1)").arg(i));
        line->setAutoFillBackground(true);
        QPalette palette = line->palette();
        palette.setColor(QPalette::Window, FrameBlue);
        line->setPalette(palette);
        line->setGeometry(i < 6 ? QRect(0, 40 * i, 105, 1) : QRect(0, 0, 1, 201));
        line->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->raise();
        m_Line7.at(static_cast<size_t>(i)) = line;
    }
}

void FrmGen::setLook(int index, MenuLook look) {
    m_looks.at(static_cast<size_t>(index)) = look;
    m_creation.at(static_cast<size_t>(index)) = false;
    applyColours(LabSel(index), coloursOf(look));
}

// The entry with the keyboard focus is underlined and, unless it is the open
// panel's, shows the pointer's look, so Tab shows where Enter will act.
void FrmGen::showMenuFocus(int index, bool focused) {
    QLabel *label = LabSel(index);
    QFont font = label->font();
    font.setUnderline(focused);
    label->setFont(font);
    if (menuLook(index) != MenuLook::Selected)
        setLook(index, focused ? MenuLook::Hover : MenuLook::Normal);
}

void FrmGen::labSelMouseMove(int index) {
    for (int i = 0; i < MenuEntries; ++i) {
        if (menuLook(i) != MenuLook::Selected)
            setLook(i, i == index ? MenuLook::Hover : MenuLook::Normal);
    }
}

void FrmGen::panelMouseMove() {
    for (int i = 0; i < MenuEntries; ++i) {
        if (menuLook(i) != MenuLook::Selected)
            setLook(i, MenuLook::Normal);
    }
    m_mainPanel->resetClearLook();
}

void FrmGen::labSelClick(int index) {
    if (index == 3) {
        // Our own reader shows the manual whatever the desktop has: a desktop
        // without a browser still says it opened it. Only a clinic's compiled
        // help.chm needs a program of the desktop; our manual stands in when
        // the desktop has none.
        const QUrl help = helpUrl();
        if (isOwnPage(help) || !m_openOnDesktop(help))
            showHelpWindow(manualUrl());
        return;
    }
    if (index == 4) {
        endProgram();
        return;
    }
    if (index < 0 || index >= Panels || menuLook(index) == MenuLook::Selected)
        return;
    if (index == 1 && !store::CardFileAccess::allowed()) {
        // Mirelto runs without the card file (its lock could not be had).
        widgets::MessageBox::inform(this, store::CardFileAccess::refusal(),
                                    widgets::MessageBox::Icon::Warning);
        return;
    }
    setLook(index, MenuLook::Selected);
    if (index == 1)
        emit cardPanelOpening();
    if (index == 2 && !m_settingsOpened) {
        m_settingsOpened = true;
        emit settingsPanelFirstOpening();
    }
    for (int i = 0; i < Panels; ++i)
        Picture1(i)->setVisible(i == index);
    for (int i = 0; i < MenuEntries; ++i) {
        if (i != index)
            setLook(i, MenuLook::Normal);
    }
}

void FrmGen::labSelKey(int index) {
    LabSel(index)->setFocus(Qt::ShortcutFocusReason);
    labSelClick(index);
}

} // namespace mirelto::shell
