#pragma once

#include "settings/ReminderBook.h"

#include <QObject>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QWidget;

namespace mirelto::settings {

// The reminder editor in the upper left of the settings panel: the date
// pattern, the event text and the days ahead, the list of reminders, and
// 新增, 修改 and 删除, each written to TellMeThings at once.
class ReminderEditor : public QObject {
    Q_OBJECT
public:
    // Puts its controls on panel; datTell is the main window's binding.
    ReminderEditor(QWidget *panel, store::TableBinding &datTell, QObject *parent = nullptr);

    // The first opening of the panel: the list, then the first reminder in the entries.
    void firstFill();

    QComboBox *Cmbtelly() const { return m_Cmbtelly; }
    QComboBox *Cmbtellm() const { return m_Cmbtellm; }
    QComboBox *Cmbtelld() const { return m_Cmbtelld; }
    QComboBox *Cmbtellf() const { return m_Cmbtellf; }
    QLineEdit *Txtell() const { return m_Txtell; }
    QListWidget *ListTell() const { return m_ListTell; }
    QPushButton *CmdNewt() const { return m_CmdNewt; }
    QPushButton *CmdRent() const { return m_CmdRent; }
    QPushButton *CmdDelt() const { return m_CmdDelt; }

    // Handlers, named after control and event.
    void entryChange();
    void listTellClick(int line);
    void cmdNewtClick();
    void cmdRentClick();
    void cmdDeltClick();

private:
    void buildControls(QWidget *panel);
    void load(const Reminder &reminder);
    Reminder entries() const;
    void rebuildList();
    void afterWrite(bool written);

    QWidget *m_panel;
    ReminderBook m_book;
    int m_chosen = -1; // the line chosen last, until the next operation

    QComboBox *m_Cmbtelly = nullptr;
    QComboBox *m_Cmbtellm = nullptr;
    QComboBox *m_Cmbtelld = nullptr;
    QComboBox *m_Cmbtellf = nullptr;
    QLineEdit *m_Txtell = nullptr;
    QListWidget *m_ListTell = nullptr;
    QPushButton *m_CmdNewt = nullptr;
    QPushButton *m_CmdRent = nullptr;
    QPushButton *m_CmdDelt = nullptr;
};

} // namespace mirelto::settings
