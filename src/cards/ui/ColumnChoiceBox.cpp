#include "ColumnChoiceBox.h"

#include "cards/ColumnChoice.h"
#include "store/TableBinding.h"
#include "widgets/Fonts.h"
#include "widgets/MessageBox.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace mirelto::cards {

using widgets::MessageBox;

ColumnChoiceBox::ColumnChoiceBox(store::TableBinding &datsjkP, QWidget *panel)
    : QObject(panel), m_datsjkP(datsjkP), m_panel(panel) {
    setObjectName(QStringLiteral("ColumnChoiceBox"));
    m_LabSjkP0 = new QLabel(QStringLiteral("数据库显示调整："), panel);
    m_LabSjkP0->setObjectName(QStringLiteral("LabSjkP(0)"));
    m_LabSjkP0->setFont(widgets::songti(9, true));
    QPalette orange = m_LabSjkP0->palette();
    orange.setColor(QPalette::WindowText, QColor(255, 128, 0));
    m_LabSjkP0->setPalette(orange);
    m_LabSjkP0->move(320, 224);
    m_LabSjkP0->adjustSize();

    m_ListSjkP = new QListWidget(panel);
    m_ListSjkP->setObjectName(QStringLiteral("ListSjkP"));
    m_ListSjkP->setAccessibleName(QStringLiteral("数据库显示调整"));
    m_ListSjkP->setGeometry(320, 240, 185, 130);
    m_ListSjkP->setFont(widgets::songti(9));
    QPalette green = m_ListSjkP->palette();
    green.setColor(QPalette::Base, QColor(192, 247, 175));
    m_ListSjkP->setPalette(green);

    m_CmdSjkP = new QPushButton(QStringLiteral("确定"), panel);
    m_CmdSjkP->setObjectName(QStringLiteral("CmdSjkP"));
    m_CmdSjkP->setGeometry(432, 376, 73, 33);
    m_CmdSjkP->setFont(widgets::songti(9));
    QPalette blue = m_CmdSjkP->palette();
    blue.setColor(QPalette::Button, QColor(192, 192, 255));
    m_CmdSjkP->setPalette(blue);
    connect(m_CmdSjkP, &QPushButton::clicked, this, &ColumnChoiceBox::cmdSjkPClick);
}

void ColumnChoiceBox::fill(const QStringList &fieldNames) {
    m_fieldNames = fieldNames;
    const QList<bool> stored = readColumnTicks(m_datsjkP, static_cast<int>(fieldNames.size()));
    for (qsizetype i = 0; i < fieldNames.size(); ++i) {
        auto *entry = new QListWidgetItem(fieldNames.at(i), m_ListSjkP);
        entry->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        entry->setCheckState(stored.value(i, true) ? Qt::Checked : Qt::Unchecked);
    }
    if (m_ListSjkP->count() > 0)
        m_ListSjkP->setCurrentRow(0);
}

QList<bool> ColumnChoiceBox::ticks() const {
    QList<bool> ticks;
    for (int i = 0; i < m_ListSjkP->count(); ++i)
        ticks << (m_ListSjkP->item(i)->checkState() == Qt::Checked);
    return ticks;
}

void ColumnChoiceBox::cmdSjkPClick() {
    QString error;
    if (!storeColumnTicks(m_datsjkP, ticks(), m_fieldNames, &error)) {
        MessageBox::inform(m_panel->window(), QStringLiteral("数据库显示调整没有保存：") + error,
                           MessageBox::Icon::Warning);
        return;
    }
    MessageBox::inform(m_panel->window(), ticksStoredText());
}

} // namespace mirelto::cards
