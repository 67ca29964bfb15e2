#pragma once

#include "settings/InputMethodList.h"

#include <QObject>

class QListWidget;
class QPushButton;
class QToolButton;
class QWidget;

namespace mirelto::settings {

class InputMethodFramework;

// The input-method order in the upper right of the settings panel: the
// installed layouts and input methods, two arrows to reorder them, and
// "确定" to hand the order to the framework.
class InputMethodChooser : public QObject {
    Q_OBJECT
public:
    InputMethodChooser(QWidget *panel, InputMethodFramework &framework, QObject *parent = nullptr);

    // The first opening of the panel: the framework's entries, and the one
    // active now, which "确定" makes active again.
    void firstFill();

    QListWidget *LstSrf() const { return m_LstSrf; }
    QListWidget *LstSrH() const { return m_LstSrH; }
    QToolButton *CmdUp1() const { return m_CmdUp1; }
    QToolButton *CmdDn1() const { return m_CmdDn1; }
    QPushButton *CmdChSrf() const { return m_CmdChSrf; }
    QString savedLayout() const { return m_saved; }

    // Handlers, named after control and event.
    void lstSrfClick(int entry);
    void cmdUp1Click();
    void cmdDn1Click();
    void cmdChSrfClick();

private:
    void showList(int selected);

    QWidget *m_panel;
    InputMethodFramework &m_framework;
    InputMethodList m_list;
    QString m_saved;

    QListWidget *m_LstSrf = nullptr;
    QListWidget *m_LstSrH = nullptr;
    QToolButton *m_CmdUp1 = nullptr;
    QToolButton *m_CmdDn1 = nullptr;
    QPushButton *m_CmdChSrf = nullptr;
};

} // namespace mirelto::settings
