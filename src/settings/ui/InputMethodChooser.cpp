#include "InputMethodChooser.h"

#include "PanelLook.h"
#include "settings/InputMethodFramework.h"
#include "widgets/MessageBox.h"

#include <QListWidget>
#include <QPushButton>
#include <QToolButton>

namespace mirelto::settings {

namespace {

QToolButton *arrow(QWidget *panel, const QString &name, Qt::ArrowType type, int y) {
    auto *button = new QToolButton(panel);
    button->setObjectName(name);
    button->setArrowType(type);
    button->setFocusPolicy(Qt::TabFocus); // the order can be changed by keys too
    button->setGeometry(480, y, 25, 25);
    look::paintButton(button);
    return button;
}

} // namespace

InputMethodChooser::InputMethodChooser(QWidget *panel, InputMethodFramework &framework,
                                       QObject *parent)
    : QObject(parent), m_panel(panel), m_framework(framework) {
    look::heading(panel, QStringLiteral("Labsrf"), QStringLiteral("输入法调整："), 320, 16);
    m_LstSrf = new QListWidget(panel);
    m_LstSrf->setObjectName(QStringLiteral("LstSrf"));
    m_LstSrf->setAccessibleName(QStringLiteral("输入法调整"));
    m_LstSrf->setGeometry(320, 32, 153, 136);
    look::paintEntry(m_LstSrf);
    m_LstSrH = new QListWidget(panel);
    m_LstSrH->setObjectName(QStringLiteral("LstSrH"));
    m_LstSrH->hide();

    m_CmdUp1 = arrow(panel, QStringLiteral("CmdUp1"), Qt::UpArrow, 72);
    m_CmdUp1->setAccessibleName(QStringLiteral("上移"));
    m_CmdDn1 = arrow(panel, QStringLiteral("CmdDn1"), Qt::DownArrow, 104);
    m_CmdDn1->setAccessibleName(QStringLiteral("下移"));
    m_CmdChSrf = new QPushButton(QStringLiteral("确定"), panel);
    m_CmdChSrf->setObjectName(QStringLiteral("CmdChSrf"));
    m_CmdChSrf->setGeometry(432, 176, 73, 33);
    look::paintButton(m_CmdChSrf);

    connect(m_LstSrf, &QListWidget::currentRowChanged, this, &InputMethodChooser::lstSrfClick);
    connect(m_CmdUp1, &QToolButton::clicked, this, &InputMethodChooser::cmdUp1Click);
    connect(m_CmdDn1, &QToolButton::clicked, this, &InputMethodChooser::cmdDn1Click);
    connect(m_CmdChSrf, &QPushButton::clicked, this, &InputMethodChooser::cmdChSrfClick);
}

void InputMethodChooser::firstFill() {
    m_saved = m_framework.current();
    m_list.fill(m_framework.installed());
    showList(-1);
}

void InputMethodChooser::showList(int selected) {
    const QSignalBlocker blocker(m_LstSrf);
    m_LstSrf->clear();
    m_LstSrf->addItems(m_list.shown());
    m_LstSrH->clear();
    m_LstSrH->addItems(m_list.names());
    if (selected >= 0) {
        m_LstSrf->setCurrentRow(selected);
        lstSrfClick(selected);
    }
}

void InputMethodChooser::lstSrfClick(int entry) {
    if (entry < 0)
        return;
    m_CmdUp1->setEnabled(m_list.canMoveUp(entry));
    m_CmdDn1->setEnabled(m_list.canMoveDown(entry));
}

void InputMethodChooser::cmdUp1Click() {
    const int k = m_LstSrf->currentRow();
    if (!m_list.canMoveUp(k))
        return;
    showList(m_list.moveUp(k));
}

void InputMethodChooser::cmdDn1Click() {
    const int k = m_LstSrf->currentRow();
    if (!m_list.canMoveDown(k))
        return;
    showList(m_list.moveDown(k));
}

void InputMethodChooser::cmdChSrfClick() {
    if (m_list.isEmpty())
        return;
    const bool applied = m_framework.applyOrder(m_list.names());
    if (!m_saved.isEmpty())
        m_framework.activate(m_saved);
    if (!applied)
        widgets::MessageBox::inform(m_panel,
                                    QStringLiteral("输入法顺序未能应用：输入法程序没有响应。"),
                                    widgets::MessageBox::Icon::Warning);
}

} // namespace mirelto::settings
