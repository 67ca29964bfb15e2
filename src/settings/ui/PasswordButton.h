#pragma once

#include <QObject>

class QPushButton;
class QWidget;

namespace mirelto::store {
class Database;
}

namespace mirelto::settings {

// "修改密码" at the lower right of the settings panel: the exchange of
// boxes that changes the password of both programs.
class PasswordButton : public QObject {
    Q_OBJECT
public:
    PasswordButton(QWidget *panel, store::Database &startFile, QObject *parent = nullptr);

    QPushButton *CmdReSN() const { return m_CmdReSN; }
    void cmdReSNClick();

private:
    QWidget *m_panel;
    store::Database &m_startFile;
    QPushButton *m_CmdReSN = nullptr;
};

} // namespace mirelto::settings
