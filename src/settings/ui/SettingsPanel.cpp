#include "SettingsPanel.h"

#include "InputMethodChooser.h"
#include "PasswordButton.h"
#include "ReminderEditor.h"
#include "settings/InputMethodSwitcher.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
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
    // Every move of the focus that enters or leaves this panel's window: the
    // switcher has to know where the focus went, not only which watched box
    // it left, to keep the input method in step.
    connect(qApp, &QApplication::focusChanged, m_switcher,
            [switcher = m_switcher, ours = QPointer<QWidget>(panel)](QWidget *old, QWidget *now) {
                if (!ours)
                    return;
                const QWidget *window = ours->window();
                if ((!old || old->window() != window) && (!now || now->window() != window))
                    return;
                switcher->focusMoved(now, now && now->testAttribute(Qt::WA_InputMethodEnabled),
                                     now ? now->window() : nullptr);
            });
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
