#include "FrmLogin.h"

#include "FrmGen.h"
#include "LoginPicture.h"
#include "login/Password.h"
#include "shell/DueCheck.h"
#include "store/DataFiles.h"
#include "store/Schema.h"
#include "store/TableBinding.h"
#include "widgets/ButtonLook.h"
#include "widgets/Fonts.h"
#include "widgets/Gradient.h"
#include "widgets/MessageBox.h"
#include "widgets/Placement.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <algorithm>

namespace mirelto::shell {

namespace {

const QColor ButtonBlue(192, 192, 255);
const QColor PasswordGreen(192, 247, 175);
const QColor TitleOrange(255, 128, 0);
const QColor TitleShadow(64, 64, 64);

// The title's shadow lies 3 and 4 pixels of the screen right of and below
// the letters. On a screen scaled by 2 the same offset in the window's own
// pixels would be 6 and 8 and read as a second title.
QPoint shadowOffset(qreal ratio) {
    return {std::max(1, qRound(3 / ratio)), std::max(1, qRound(4 / ratio))};
}
const QColor ReminderBlue(0, 0, 255);

void setTextColour(QWidget *widget, const QColor &colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

} // namespace

FrmLogin::FrmLogin(store::DataFiles &files, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      m_files(files), m_factory([&files]() -> QWidget * { return new FrmGen(files); }),
      m_today([] { return QDate::currentDate(); }), m_endProgram([] { QCoreApplication::quit(); }) {
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("登录"));
    setFixedSize(Width, Height);

    // The reminders are read through this binding once the password is right;
    // it is open, on its first record, before any button can be pressed.
    if (m_files.adjust)
        m_DatShow =
            std::make_unique<store::TableBinding>(*m_files.adjust, store::schema::ReminderTable);

    buildControls();
    widgets::applyButtonLook(this);
    paintBackground();
}

FrmLogin::~FrmLogin() {
    // The main window is a window of its own; it goes with the login window,
    // which outlives it in main(), unless it has already closed for good.
    delete m_main.data();
}

void FrmLogin::setMainWindowFactory(MainWindowFactory factory) {
    m_factory = std::move(factory);
}

void FrmLogin::setToday(std::function<QDate()> today) {
    m_today = std::move(today);
}

void FrmLogin::setEndProgram(std::function<void()> endProgram) {
    m_endProgram = std::move(endProgram);
}

QPushButton *FrmLogin::makeButton(const QString &name, const QString &text, int left) {
    auto *button = new QPushButton(text, this);
    button->setObjectName(name);
    button->setGeometry(left, 168, 76, 26);
    QPalette palette = button->palette();
    palette.setColor(QPalette::Button, ButtonBlue);
    button->setPalette(palette);
    return button;
}

void FrmLogin::buildControls() {
    // Created back to front: the picture, the labels, then the boxes and
    // buttons, which stay in front of the climbing reminder text.
    m_Image1 = new QLabel(this);
    m_Image1->setObjectName(QStringLiteral("Image1"));
    m_Image1->setGeometry(0, 0, LoginPicture::Width, LoginPicture::Height);
    m_Image1->setPixmap(LoginPicture::draw());

    auto makeTitle = [this](const QString &name, const QPoint &at, const QColor &colour) {
        auto *label = new QLabel(QStringLiteral("Mirelto"), this);
        label->setObjectName(name);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignCenter);
        label->setFont(widgets::heiti(24, true));
        setTextColour(label, colour);
        label->move(at);
        sizeToText(label);
        return label;
    };
    // Label1(1) lies in front of its shadow Label1(0).
    m_Label1_0 = makeTitle(QStringLiteral("Label1(0)"),
                           QPoint(60, 4) + shadowOffset(devicePixelRatioF()), TitleShadow);
    m_Label1_1 = makeTitle(QStringLiteral("Label1(1)"), QPoint(60, 4), TitleOrange);

    m_LabaPass = new QLabel(QStringLiteral("请输入密码："), this);
    m_LabaPass->setObjectName(QStringLiteral("LabaPass"));
    m_LabaPass->setTextFormat(Qt::PlainText);
    m_LabaPass->move(168, 120);
    sizeToText(m_LabaPass);

    m_LabTell = new QLabel(this);
    m_LabTell->setObjectName(QStringLiteral("LabTell"));
    m_LabTell->setTextFormat(Qt::PlainText);
    m_LabTell->setFont(widgets::songti(12, true));
    setTextColour(m_LabTell, ReminderBlue);
    m_LabTell->move(8, 88);
    sizeToText(m_LabTell);
    m_LabTell->hide();

    m_txtPassword = new QLineEdit(this);
    m_txtPassword->setObjectName(QStringLiteral("txtPassword"));
    m_LabaPass->setBuddy(m_txtPassword);
    m_txtPassword->setGeometry(168, 136, 155, 23);
    m_txtPassword->setFont(widgets::songti(12));
    m_txtPassword->setEchoMode(QLineEdit::Password);
    m_txtPassword->setStyleSheet(
        QStringLiteral("QLineEdit { lineedit-password-character: 42; }")); // "*"
    QPalette palette = m_txtPassword->palette();
    palette.setColor(QPalette::Base, PasswordGreen);
    m_txtPassword->setPalette(palette);

    m_cmdOK = makeButton(QStringLiteral("cmdOK"), QStringLiteral("确定"), 168);
    m_cmdOK->setDefault(true);
    m_cmdCancel = makeButton(QStringLiteral("cmdCancel"), QStringLiteral("取消"), 248);
    m_CmdInGen = makeButton(QStringLiteral("CmdInGen"), QStringLiteral("确定"), 248);
    m_CmdInGen->hide();

    m_Timer1 = new QTimer(this);
    m_Timer1->setObjectName(QStringLiteral("Timer1"));
    m_Timer1->setInterval(ScrollInterval);

    connect(m_cmdOK, &QPushButton::clicked, this, &FrmLogin::cmdOKClick);
    connect(m_cmdCancel, &QPushButton::clicked, this, &FrmLogin::cmdCancelClick);
    connect(m_CmdInGen, &QPushButton::clicked, this, &FrmLogin::CmdInGenClick);
    connect(m_Timer1, &QTimer::timeout, this, &FrmLogin::Timer1Timer);

    setTabOrder(m_txtPassword, m_cmdOK);
    setTabOrder(m_cmdOK, m_cmdCancel);
    setTabOrder(m_cmdCancel, m_CmdInGen);
    m_txtPassword->setFocus();
}

// A label that takes the size of its text, one line per line break.
void FrmLogin::sizeToText(QLabel *label) {
    label->resize(label->sizeHint());
}

void FrmLogin::paintBackground() {
    m_image = widgets::gradientPixmap(size());
    update();
}

void FrmLogin::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_image);
}

void FrmLogin::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    paintBackground();
}

void FrmLogin::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (!m_centred && screen()) {
        widgets::centreOnScreen(this);
        m_centred = true;
    }
}

void FrmLogin::cmdOKClick() {
    if (m_stage != Stage::Password)
        return;
    const QString typed = m_txtPassword->text();
    // Without the settings file there is no stored password to compare with:
    // the data files are opened before this window, so this only guards.
    const bool right = m_files.start && m_attempts.attempt(*m_files.start, typed);
    if (!right && m_attempts.damaged()) {
        widgets::MessageBox::inform(this, login::Password::damagedMessage(),
                                    widgets::MessageBox::Icon::Critical);
        m_txtPassword->setFocus();
        return;
    }
    if (!right) {
        m_LabaPass->setText(m_attempts.message());
        sizeToText(m_LabaPass);
        if (m_attempts.locked())
            m_cmdOK->setEnabled(false);
        // Home, then Shift+End: the next typing replaces the whole entry.
        m_txtPassword->setFocus();
        m_txtPassword->home(false);
        m_txtPassword->end(true);
        return;
    }
    // The typed password is not kept once it has been accepted.
    m_txtPassword->clear();

    // Read afresh from the first record: the table may have changed while the
    // window waited for the password.
    QList<DueCheck::Record> records;
    if (m_DatShow && m_DatShow->refresh())
        records = DueCheck::readRecords(*m_DatShow);
    m_reminderText = DueCheck::run(records, m_today()).text;
    if (!m_reminderText.isEmpty()) {
        showReminders(m_reminderText);
        return;
    }
    // The main window is shown before the login window goes, so that the
    // program never stands without a window in between.
    m_stage = Stage::Accepted;
    showMainWindow();
    close();
}

void FrmLogin::showReminders(const QString &text) {
    const QString title = QStringLiteral("事件提醒");
    for (QLabel *label : {m_Label1_0, m_Label1_1}) {
        label->setText(title);
        sizeToText(label);
    }
    m_cmdCancel->hide();
    m_cmdOK->hide();
    m_LabaPass->hide();
    m_txtPassword->hide();

    m_stage = Stage::Reminders;
    m_CmdInGen->show();
    m_CmdInGen->setFocus();
    m_LabTell->show();
    m_Timer1->start();
    setWindowTitle(title);

    // The label shows the lines; the line breaks are the stored CR LF pairs.
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_LabTell->setText(shown);
    sizeToText(m_LabTell);

    // Only ever wider, never narrower; the height stays and the buttons keep
    // their places. The resize repaints the gradient.
    const int needed = m_LabTell->width() + 2;
    if (needed > width()) {
        setFixedSize(needed, height());
        // A long reminder would otherwise run off the right of the screen.
        if (screen() && !screen()->availableGeometry().contains(frameGeometry()))
            widgets::centreOnScreen(this);
    }
}

void FrmLogin::showMainWindow() {
    // Made once: a second request finds it shown and changes nothing, so its
    // start-up fill runs once.
    if (!m_main && m_factory)
        m_main = m_factory();
    if (m_main && !m_main->isVisible())
        m_main->show();
}

void FrmLogin::cmdCancelClick() {
    // In the password stage closing ends the program.
    close();
}

void FrmLogin::CmdInGenClick() {
    close();
    showMainWindow();
}

void FrmLogin::closeEvent(QCloseEvent *event) {
    event->accept();
    const Stage stage = m_stage;
    m_stage = Stage::Closed;
    m_Timer1->stop();
    switch (stage) {
    case Stage::Reminders:
        showMainWindow();
        break;
    case Stage::Password:
        // No other window exists yet: closing the login window ends the program.
        if (m_endProgram)
            m_endProgram();
        break;
    case Stage::Accepted:
    case Stage::Closed:
        break;
    }
}

void FrmLogin::keyPressEvent(QKeyEvent *event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // Enter presses the button that has the focus, else the default button.
        auto *focused = qobject_cast<QPushButton *>(focusWidget());
        QPushButton *button = focused ? focused : m_cmdOK;
        if (button->isVisible() && button->isEnabled())
            button->click();
        event->accept();
        return;
    }
    case Qt::Key_Escape:
        if (m_cmdCancel->isVisible() && m_cmdCancel->isEnabled())
            m_cmdCancel->click();
        event->accept();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void FrmLogin::mousePressEvent(QMouseEvent *event) {
    // Labels pass their clicks on to the window; only the free area and the
    // picture count.
    QWidget *hit = childAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && (!hit || hit == m_Image1))
        formClick();
    QWidget::mousePressEvent(event);
}

void FrmLogin::formClick() {
    if (m_Timer1->isActive())
        m_Timer1->stop();
    else
        m_Timer1->start();
}

void FrmLogin::Timer1Timer() {
    int top = m_LabTell->y() - 1;
    // Once the label has left the top edge it starts again below the bottom.
    if (top <= -m_LabTell->height())
        top = height();
    m_LabTell->move(m_LabTell->x(), top);
}

} // namespace mirelto::shell
