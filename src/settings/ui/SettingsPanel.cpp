#include "SettingsPanel.h"

#include "InputMethodChooser.h"
#include "PasswordButton.h"
#include "ReminderEditor.h"
#include "settings/InputMethodSwitcher.h"

#include <QLineEdit>
#include <QWidget>

namespace mirelto::settings {

SettingsPanel::SettingsPanel(QWidget *panel, store::TableBinding &datTell,
                             store::Database &startFile, InputMethodFramework &inputMethods,
                             QObject *parent)
    : QObject(parent), m_reminders(new ReminderEditor(panel, datTell, this)),
      m_inputMethods(new InputMethodChooser(panel, inputMethods, this)),
      m_password(new PasswordButton(panel, startFile, this)),
      m_switcher(new InputMethodSwitcher(inputMethods, this)) {
    m_switcher->watch(m_reminders->Txtell());
}

void SettingsPanel::firstOpening() {
    m_inputMethods->firstFill();
    m_reminders->firstFill();
}

void SettingsPanel::switchInputMethodOn(const QList<QWidget *> &boxes) {
    for (QWidget *box : boxes)
        m_switcher->watch(box);
}

} // namespace mirelto::settings
