#pragma once

#include "login/LoginAttempts.h"
#include "setup/CardRebuild.h"

#include <QPixmap>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace mirelto::store {
class Database;
}

namespace mirelto::setup {

class FrmStart;

// The setup program's login: warns that entering may replace the card file and
// asks for the password that guards the main program.
class frmLogin1 : public QWidget {
    Q_OBJECT
public:
    frmLogin1(store::Database &startFile, const QString &dataFolder, QWidget *parent = nullptr);

    // What the setup window's rebuild works with (tests replace it).
    void setRebuildOptions(const RebuildOptions &options) { m_rebuildOptions = options; }

    // The six lines of the warning, joined by carriage return and line feed.
    static QString warningText();
    // The picture at the left of the window.
    static QPixmap drawImage2(const QSize &size);

signals:
    // A correct password opened the setup window (which deletes itself on close).
    void setupWindowOpened(mirelto::setup::FrmStart *window);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void cmdOK_Click();
    void cmdCancel_Click();

    store::Database &m_startFile;
    QString m_dataFolder;
    RebuildOptions m_rebuildOptions;
    login::LoginAttempts m_attempts;
    QPixmap m_background;
    bool m_centred = false;

    QLabel *Image2 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *LabaPass = nullptr;
    QLineEdit *txtPassword = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdCancel = nullptr;
};

} // namespace mirelto::setup
