#pragma once

#include <QList>
#include <QObject>

class QWidget;

namespace mirelto::store {
class Database;
class TableBinding;
} // namespace mirelto::store

namespace mirelto::settings {

class InputMethodChooser;
class InputMethodFramework;
class InputMethodSwitcher;
class PasswordButton;
class ReminderEditor;

// The controls of the settings panel: the reminder editor, the input-method
// order and the password change. They are put straight onto the main
// window's panel, which keeps its own picture and free area.
class SettingsPanel : public QObject {
    Q_OBJECT
public:
    SettingsPanel(QWidget *panel, store::TableBinding &datTell, store::Database &startFile,
                  InputMethodFramework &inputMethods, QObject *parent = nullptr);

    // The panel's first opening: the input methods, then the reminders.
    void firstOpening();
    // Text boxes elsewhere that switch the input method while they have the focus.
    void switchInputMethodOn(const QList<QWidget *> &boxes);

    ReminderEditor *reminders() const { return m_reminders; }
    InputMethodChooser *inputMethods() const { return m_inputMethods; }
    PasswordButton *password() const { return m_password; }
    InputMethodSwitcher *switcher() const { return m_switcher; }

private:
    ReminderEditor *m_reminders;
    InputMethodChooser *m_inputMethods;
    PasswordButton *m_password;
    InputMethodSwitcher *m_switcher;
};

} // namespace mirelto::settings
