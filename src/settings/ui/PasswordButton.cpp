#include "PasswordButton.h"

#include "PanelLook.h"
#include "settings/PasswordChange.h"
#include "widgets/MessageBox.h"

#include <QPushButton>

namespace mirelto::settings {

namespace {

// The exchange's boxes: masked input boxes and plain messages with the program's title.
class BoxDialogue : public PasswordChange::Dialogue {
public:
    explicit BoxDialogue(QWidget *parent) : m_parent(parent) {}
    std::optional<QString> askSecret(const QString &prompt, const QString &caption) override {
        return widgets::MessageBox::inputSecret(m_parent, prompt, caption);
    }
    void tell(const QString &text) override { widgets::MessageBox::inform(m_parent, text); }

private:
    QWidget *m_parent;
};

} // namespace

PasswordButton::PasswordButton(QWidget *panel, store::Database &startFile, QObject *parent)
    : QObject(parent), m_panel(panel), m_startFile(startFile) {
    m_CmdReSN = new QPushButton(QStringLiteral("修改密码"), panel);
    m_CmdReSN->setObjectName(QStringLiteral("CmdReSN"));
    m_CmdReSN->setGeometry(432, 440, 73, 33);
    look::paintButton(m_CmdReSN);
    connect(m_CmdReSN, &QPushButton::clicked, this, &PasswordButton::cmdReSNClick);
}

void PasswordButton::cmdReSNClick() {
    BoxDialogue dialogue(m_panel);
    PasswordChange::run(m_startFile, dialogue);
}

} // namespace mirelto::settings
