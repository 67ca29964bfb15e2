#pragma once

#include "login/LoginAttempts.h"

#include <QDate>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace mirelto::store {
struct DataFiles;
class TableBinding;
} // namespace mirelto::store

namespace mirelto::shell {

// The first window of the program: asks for the password and, once it is
// right, either opens the main window at once or first shows the reminders
// that are due, climbing slowly up the window.
class FrmLogin : public QWidget {
    Q_OBJECT
public:
    // Makes the main window; the login window owns what it returns.
    using MainWindowFactory = std::function<QWidget *()>;

    static constexpr int Width = 332;
    static constexpr int Height = 201;
    static constexpr int ScrollInterval = 500; // ms

    explicit FrmLogin(store::DataFiles &files, QWidget *parent = nullptr);
    ~FrmLogin() override;

    // By default the main window is FrmGen over the same data files.
    void setMainWindowFactory(MainWindowFactory factory);
    // By default today is the system date when the password is accepted.
    void setToday(std::function<QDate()> today);
    // By default the program ends through the application's event loop.
    void setEndProgram(std::function<void()> endProgram);

    // The main window once it has been shown, else null.
    QWidget *mainWindow() const { return m_main; }
    bool inReminderMode() const { return m_stage == Stage::Reminders; }
    // The text the due check built when the password was accepted.
    QString reminderText() const { return m_reminderText; }

    QLabel *Image1() const { return m_Image1; }
    QLabel *Label1(int index) const { return index == 0 ? m_Label1_0 : m_Label1_1; }
    QLabel *LabaPass() const { return m_LabaPass; }
    QLineEdit *txtPassword() const { return m_txtPassword; }
    QPushButton *cmdOK() const { return m_cmdOK; }
    QPushButton *cmdCancel() const { return m_cmdCancel; }
    QPushButton *CmdInGen() const { return m_CmdInGen; }
    QLabel *LabTell() const { return m_LabTell; }
    QTimer *Timer1() const { return m_Timer1; }

    // Handlers, named after control and event.
    void cmdOKClick();
    void cmdCancelClick();
    void CmdInGenClick();
    void Timer1Timer();
    void formClick();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    // Password: the window as created. Accepted: the password was right and
    // nothing is due, the main window takes over. Reminders: the reminder
    // display. Closed: the window has handed over or ended the program.
    enum class Stage { Password, Accepted, Reminders, Closed };

    void buildControls();
    QPushButton *makeButton(const QString &name, const QString &text, int left);
    void paintBackground();
    void showReminders(const QString &text);
    void showMainWindow();
    static void sizeToText(QLabel *label);

    store::DataFiles &m_files;
    std::unique_ptr<store::TableBinding> m_DatShow;
    login::LoginAttempts m_attempts;
    Stage m_stage = Stage::Password;
    QString m_reminderText;
    QPixmap m_image; // the window's persistent image: the gradient
    bool m_centred = false;

    MainWindowFactory m_factory;
    std::function<QDate()> m_today;
    std::function<void()> m_endProgram;
    QPointer<QWidget> m_main;

    QLabel *m_Image1 = nullptr;
    QLabel *m_Label1_0 = nullptr;
    QLabel *m_Label1_1 = nullptr;
    QLabel *m_LabaPass = nullptr;
    QLineEdit *m_txtPassword = nullptr;
    QPushButton *m_cmdOK = nullptr;
    QPushButton *m_cmdCancel = nullptr;
    QPushButton *m_CmdInGen = nullptr;
    QLabel *m_LabTell = nullptr;
    QTimer *m_Timer1 = nullptr;
};

} // namespace mirelto::shell
