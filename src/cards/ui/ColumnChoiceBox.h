#pragma once

#include <QList>
#include <QObject>
#include <QStringList>

class QLabel;
class QListWidget;
class QPushButton;
class QWidget;

namespace mirelto::store {
class TableBinding;
}

namespace mirelto::cards {

// The column choice on the settings panel: one ticked entry per card-table
// field (ticked: its grid column is shown) and "确定", which stores the ticks
// in DBview through the binding datsjkP.
class ColumnChoiceBox : public QObject {
    Q_OBJECT
public:
    ColumnChoiceBox(store::TableBinding &datsjkP, QWidget *panel);

    // The start-up fill: one entry per field, ticked as DBview says.
    void fill(const QStringList &fieldNames);
    // The current ticks, stored or not.
    QList<bool> ticks() const;

    QLabel *LabSjkP(int index) const { return index == 0 ? m_LabSjkP0 : nullptr; }
    QListWidget *ListSjkP() const { return m_ListSjkP; }
    QPushButton *CmdSjkP() const { return m_CmdSjkP; }

    void cmdSjkPClick();

private:
    store::TableBinding &m_datsjkP;
    QWidget *m_panel;
    QStringList m_fieldNames;
    QLabel *m_LabSjkP0 = nullptr;
    QListWidget *m_ListSjkP = nullptr;
    QPushButton *m_CmdSjkP = nullptr;
};

} // namespace mirelto::cards
