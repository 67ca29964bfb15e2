#include "frmLogin1.h"

#include "FrmStart.h"
#include "login/Password.h"
#include "widgets/ButtonLook.h"
#include "widgets/Fonts.h"
#include "widgets/Gradient.h"
#include "widgets/MessageBox.h"
#include "widgets/Placement.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include <algorithm>

namespace mirelto::setup {

using widgets::MessageBox;

namespace {

const QColor ButtonColour(192, 192, 255);

void colourText(QWidget *widget, const QColor &colour) {
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, colour);
    widget->setPalette(p);
}

QLabel *label(QWidget *parent, const QString &name, const QString &text, const QColor &colour) {
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    colourText(l, colour);
    return l;
}

QPushButton *button(QWidget *parent, const QString &name, const QString &text, const QRect &at) {
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setGeometry(at);
    QPalette p = b->palette();
    p.setColor(QPalette::Button, ButtonColour);
    b->setPalette(p);
    return b;
}

// A label of several lines set at the pitch of the 9 pt face the window was
// drawn for; the substitute face's own line height would run the warning into
// the password prompt below it.
class LinesLabel : public QLabel {
public:
    using QLabel::QLabel;
    static constexpr int Pitch = 13;

    QSize sizeHint() const override {
        const QStringList lines = text().split(QLatin1Char('\n'));
        int width = 0;
        for (const QString &line : lines)
            width = std::max(width, fontMetrics().horizontalAdvance(line));
        return {width + 2, Pitch * static_cast<int>(lines.size())};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.setFont(font());
        const QStringList lines = text().split(QLatin1Char('\n'));
        const int ascent = fontMetrics().ascent();
        const int lift = std::max(0, fontMetrics().height() - Pitch) / 2;
        for (int i = 0; i < lines.size(); ++i)
            painter.drawText(0, i * Pitch + ascent - lift, lines.at(i));
    }
};

} // namespace

frmLogin1::frmLogin1(store::Database &startFile, const QString &dataFolder, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_startFile(startFile), m_dataFolder(dataFolder) {
    setObjectName(QStringLiteral("frmLogin1"));
    setWindowTitle(QStringLiteral("登录"));
    setFixedSize(332, 203);
    m_background = widgets::gradientPixmap(size());

    Image2 = new QLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(0, 0, 198, 203);
    Image2->setPixmap(drawImage2(Image2->size()));

    const QString title = QStringLiteral("Mirelto初始设置");
    // The shadow first, so the orange title lies in front of it.
    auto *shadow = label(this, QStringLiteral("Label1(0)"), title, QColor(64, 64, 64));
    auto *front = label(this, QStringLiteral("Label1(1)"), title, QColor(255, 128, 0));
    shadow->setGeometry(63, 8, 267, 21);
    front->setGeometry(60, 4, 267, 21);
    for (QLabel *l : {shadow, front}) {
        l->setFont(widgets::songti(15.75, true));
        l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        // The 21 rows were measured for the original face; the substitute face
        // is taller, and its last rows must not be cut off.
        l->resize(l->width(), std::max(l->height(), l->sizeHint().height()));
    }

    Label2 = new LinesLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    colourText(Label2, QColor(0, 0, 255));
    Label2->move(112, 40);
    // QLabel breaks lines at "\n"; the text is otherwise the warning as it stands.
    Label2->setText(QString(warningText()).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    Label2->adjustSize();

    LabaPass = label(this, QStringLiteral("LabaPass"), QStringLiteral("请输入密码："), Qt::black);
    LabaPass->move(168, 120);
    LabaPass->adjustSize();

    txtPassword = new QLineEdit(this);
    txtPassword->setObjectName(QStringLiteral("txtPassword"));
    LabaPass->setBuddy(txtPassword);
    txtPassword->setGeometry(168, 136, 155, 23);
    txtPassword->setEchoMode(QLineEdit::Password);
    txtPassword->setFont(widgets::songti(12));
    txtPassword->setStyleSheet(QStringLiteral("QLineEdit { background-color: rgb(192, 247, 175);"
                                              " border: 1px solid rgb(96, 96, 160);"
                                              " lineedit-password-character: 42; }"));

    cmdOK = button(this, QStringLiteral("cmdOK"), QStringLiteral("确定"), {168, 168, 76, 26});
    cmdOK->setDefault(true);
    cmdCancel =
        button(this, QStringLiteral("cmdCancel"), QStringLiteral("取消"), {248, 168, 76, 26});
    connect(cmdOK, &QPushButton::clicked, this, &frmLogin1::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmLogin1::cmdCancel_Click);
    widgets::applyButtonLook(this);

    txtPassword->setFocus();
}

QString frmLogin1::warningText() {
    return QStringList{
        QStringLiteral("进入该程序将会删除以前的数据库，"), QStringLiteral("建立新的空数据库，"),
        QStringLiteral("旧数据将存储为“*.old”文件。"),      QString(),
        QStringLiteral("按“确定”，进入初始设置；"),         QStringLiteral("按“取消”退出。")}
        .join(QStringLiteral("\r\n"));
}

void frmLogin1::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_background);
}

void frmLogin1::keyPressEvent(QKeyEvent *event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter presses the button that has the focus, else the default
        // button 确定; once that is disabled, Enter on it does nothing.
        if (focusWidget() == cmdCancel)
            cmdCancel->click();
        else if (cmdOK->isEnabled())
            cmdOK->click();
        return;
    case Qt::Key_Escape:
        cmdCancel->click();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void frmLogin1::cmdOK_Click() {
    if (!cmdOK->isEnabled())
        return;
    if (m_attempts.attempt(m_startFile, txtPassword->text())) {
        auto *setupWindow = new FrmStart(m_startFile, m_dataFolder, m_rebuildOptions);
        setupWindow->setAttribute(Qt::WA_DeleteOnClose);
        // Shown before this window closes, so the program never stands without
        // a window (which would end it).
        setupWindow->show();
        emit setupWindowOpened(setupWindow);
        close();
        return;
    }
    if (m_attempts.damaged()) {
        MessageBox::inform(this, login::Password::damagedMessage(), MessageBox::Icon::Critical);
        txtPassword->setFocus();
        return;
    }
    LabaPass->setText(m_attempts.message());
    LabaPass->adjustSize();
    if (m_attempts.locked())
        cmdOK->setEnabled(false);
    txtPassword->setFocus();
    txtPassword->setCursorPosition(0);
    txtPassword->end(true);
}

void frmLogin1::cmdCancel_Click() {
    close();
}

QPixmap frmLogin1::drawImage2(const QSize &size) {
    // A syringe over a shield, kept to the left so the title and the warning
    // at the right stay readable over the gradient.
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);

    // Shield.
    QPainterPath shield;
    shield.moveTo(56, 72);
    shield.cubicTo(74, 82, 90, 82, 104, 76);
    shield.lineTo(104, 128);
    shield.cubicTo(104, 156, 80, 176, 56, 188);
    shield.cubicTo(32, 176, 8, 156, 8, 128);
    shield.lineTo(8, 76);
    shield.cubicTo(22, 82, 38, 82, 56, 72);
    QLinearGradient fill(0, 72, 0, 188);
    fill.setColorAt(0, QColor(255, 255, 255, 230));
    fill.setColorAt(1, QColor(210, 230, 255, 230));
    p.setPen(QPen(QColor(40, 40, 160), 2));
    p.setBrush(fill);
    p.drawPath(shield);
    // Red cross on the shield.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(220, 40, 40));
    p.drawRect(48, 104, 16, 48);
    p.drawRect(32, 120, 48, 16);

    // Syringe, drawn level and then turned.
    p.save();
    p.translate(50, 66);
    p.rotate(-40);
    p.setPen(QPen(QColor(60, 60, 60), 1.5));
    p.setBrush(QColor(235, 245, 255));
    p.drawRoundedRect(QRectF(-34, -8, 58, 16), 3, 3); // barrel
    p.setBrush(QColor(120, 200, 120));
    p.drawRect(QRectF(-4, -6, 26, 12)); // vaccine in the barrel
    p.setBrush(QColor(200, 200, 210));
    p.drawRect(QRectF(-48, -3, 14, 6));  // plunger rod
    p.drawRect(QRectF(-52, -10, 4, 20)); // thumb rest
    p.drawRect(QRectF(-36, -13, 3, 26)); // finger grip
    p.setPen(QPen(QColor(80, 80, 80), 1.5));
    p.drawLine(QPointF(24, 0), QPointF(46, 0)); // needle
    p.restore();

    return pixmap;
}

void frmLogin1::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Placed in the middle of the screen when it first appears.
    if (!m_centred) {
        m_centred = true;
        widgets::centreOnScreen(this);
    }
}

} // namespace mirelto::setup
