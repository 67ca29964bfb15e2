#include "CardFileWaitBox.h"

#include "widgets/Fonts.h"

#include <QLabel>
#include <QVBoxLayout>

namespace mirelto::shell {

CardFileWaitBox::CardFileWaitBox(const QString &text, std::function<void()> onClosed)
    : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_onClosed(std::move(onClosed)) {
    setObjectName(QStringLiteral("CardFileWait"));
    setWindowTitle(QStringLiteral("Mirelto"));
    setWindowModality(Qt::ApplicationModal);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    auto *label = new QLabel(text, this);
    label->setObjectName(QStringLiteral("LabWait"));
    label->setFont(widgets::songti(10.5));
    layout->addWidget(label);
    setFixedSize(sizeHint());
}

void CardFileWaitBox::closeEvent(QCloseEvent *event) {
    m_closed = true;
    if (m_onClosed)
        m_onClosed();
    QWidget::closeEvent(event);
}

} // namespace mirelto::shell
