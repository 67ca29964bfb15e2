#include "LookChoiceBox.h"

#include "widgets/Fonts.h"
#include "widgets/LookChoice.h"
#include "widgets/LookSwitch.h"
#include "widgets/MessageBox.h"

#include <QCheckBox>

namespace mirelto::settings {

using widgets::Look;

LookChoiceBox::LookChoiceBox(QWidget *panel, QString lookFile, QObject *parent)
    : QObject(parent), m_panel(panel),
      m_file(lookFile.isEmpty() ? widgets::LookChoice::defaultFile() : std::move(lookFile)) {
    // Below the column choice, left of 修改密码, where the panel is free.
    m_ChkLook = new QCheckBox(QStringLiteral("高对比度(&H)"), panel);
    m_ChkLook->setObjectName(QStringLiteral("ChkLook"));
    m_ChkLook->setFont(widgets::songti(9));
    m_ChkLook->setGeometry(320, 446, 105, 20);
    m_ChkLook->setChecked(widgets::LookSwitch::current() == Look::HighContrast);
    connect(m_ChkLook, &QCheckBox::toggled, this, &LookChoiceBox::chkLookClick);
}

void LookChoiceBox::chkLookClick(bool checked) {
    const Look look = checked ? Look::HighContrast : Look::Normal;
    widgets::LookSwitch::instance().apply(look);
    // The look is on the windows either way; only keeping it can fail.
    if (!widgets::LookChoice(m_file).write(look))
        widgets::MessageBox::inform(m_panel->window(),
                                    QStringLiteral("无法保存显示设置，下次启动时仍用原来的颜色：") +
                                        m_file,
                                    widgets::MessageBox::Icon::Warning);
}

} // namespace mirelto::settings
