#include "MessageBox.h"

#include <QDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QList>
#include <QPushButton>
#include <QQueue>
#include <QSpacerItem>

namespace mirelto::widgets {

namespace {

struct SeamState {
    QString title = QStringLiteral("Mirelto");
    bool headless = false;
    QQueue<bool> answers;
    QQueue<std::optional<QString>> inputs;
    QList<MessageBox::Shown> shown;
};

SeamState &state() {
    static SeamState s;
    return s;
}

QMessageBox::Icon toQt(MessageBox::Icon icon) {
    switch (icon) {
    case MessageBox::Icon::Information:
        return QMessageBox::Information;
    case MessageBox::Icon::Warning:
        return QMessageBox::Warning;
    case MessageBox::Icon::Question:
        return QMessageBox::Question;
    case MessageBox::Icon::Critical:
        return QMessageBox::Critical;
    case MessageBox::Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

QString captionOr(const QString &caption) {
    return caption.isEmpty() ? state().title : caption;
}

// The window manager writes the title in a bar beside the window's icon and
// buttons; a box of a short text is narrower than that and shows "…" for
// its title. The room the bar's icon and buttons take, at most.
constexpr int TitleBarExtras = 160;

void leaveRoomForTitle(QMessageBox &box) {
    QFont bold = box.font();
    bold.setBold(true);
    const int wanted = QFontMetrics(bold).horizontalAdvance(box.windowTitle()) + TitleBarExtras;
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout()))
        grid->addItem(new QSpacerItem(wanted, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
}

std::optional<QString> runInput(QWidget *parent, const QString &prompt, const QString &caption,
                                QLineEdit::EchoMode echo, const QString &defaultText = {}) {
    QInputDialog dialog(parent);
    dialog.setTextValue(defaultText);
    dialog.setWindowTitle(captionOr(caption));
    dialog.setLabelText(prompt);
    dialog.setTextEchoMode(echo);
    dialog.setOkButtonText(QStringLiteral("确定"));
    dialog.setCancelButtonText(QStringLiteral("取消"));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

} // namespace

void MessageBox::inform(QWidget *parent, const QString &text, Icon icon, const QString &caption) {
    state().shown << Shown{text, captionOr(caption), icon, false};
    if (state().headless)
        return;
    QMessageBox box(toQt(icon), captionOr(caption), text, QMessageBox::Ok, parent);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    leaveRoomForTitle(box);
    box.exec();
}

namespace {

bool askWithDefault(QWidget *parent, const QString &text, MessageBox::Icon icon,
                    const QString &caption, bool defaultNo) {
    state().shown << MessageBox::Shown{text, captionOr(caption), icon, true, defaultNo};
    if (state().headless)
        return state().answers.isEmpty() ? true : state().answers.dequeue();
    QMessageBox box(toQt(icon), captionOr(caption), text, QMessageBox::Yes | QMessageBox::No,
                    parent);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("是(&Y)"));
    box.button(QMessageBox::No)->setText(QStringLiteral("否(&N)"));
    box.setDefaultButton(defaultNo ? QMessageBox::No : QMessageBox::Yes);
    leaveRoomForTitle(box);
    return box.exec() == QMessageBox::Yes;
}

} // namespace

bool MessageBox::ask(QWidget *parent, const QString &text, Icon icon, const QString &caption) {
    return askWithDefault(parent, text, icon, caption, false);
}

bool MessageBox::askDefaultNo(QWidget *parent, const QString &text, Icon icon,
                              const QString &caption) {
    return askWithDefault(parent, text, icon, caption, true);
}

QString MessageBox::input(QWidget *parent, const QString &prompt, const QString &caption,
                          const QString &defaultText) {
    state().shown << Shown{prompt, captionOr(caption), Icon::None, true};
    if (state().headless)
        return state().inputs.isEmpty() ? defaultText : state().inputs.dequeue().value_or(QString());
    return runInput(parent, prompt, caption, QLineEdit::Normal, defaultText).value_or(QString());
}

std::optional<QString> MessageBox::inputSecret(QWidget *parent, const QString &prompt,
                                               const QString &caption) {
    state().shown << Shown{prompt, captionOr(caption), Icon::None, true, false, true};
    if (state().headless)
        return state().inputs.isEmpty() ? std::nullopt : state().inputs.dequeue();
    return runInput(parent, prompt, caption, QLineEdit::Password);
}

void MessageBox::setProgramTitle(const QString &title) {
    state().title = title;
}
QString MessageBox::programTitle() {
    return state().title;
}
void MessageBox::setHeadless(bool headless) {
    state().headless = headless;
}
void MessageBox::setNextAnswer(bool yes) {
    state().answers.enqueue(yes);
}
void MessageBox::setNextInput(const QString &text) {
    state().inputs.enqueue(text);
}
void MessageBox::setNextCancel() {
    state().inputs.enqueue(std::nullopt);
}
QList<MessageBox::Shown> &MessageBox::shown() {
    return state().shown;
}

void MessageBox::clear() {
    state().answers.clear();
    state().inputs.clear();
    state().shown.clear();
}

} // namespace mirelto::widgets
