#include "HelpWindow.h"

#include <QTextBrowser>
#include <QVBoxLayout>

namespace mirelto::shell {

HelpWindow::HelpWindow(const QUrl &page, QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Mirelto 说明书"));
    // Beside the main window, not in its way: the operator may read and work.
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose);
    resize(640, 560);

    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(QStringLiteral("HelpBrowser"));
    m_browser->setAccessibleName(QStringLiteral("说明书"));
    // Web addresses go to the desktop when it can; pages of the manual stay here.
    m_browser->setOpenExternalLinks(true);
    m_browser->setSource(page);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_browser);
}

} // namespace mirelto::shell
