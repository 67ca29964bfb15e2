#pragma once

#include <QDialog>
#include <QUrl>

class QTextBrowser;

namespace mirelto::shell {

// The program's own reader for the manual, for a desktop that cannot open
// it: the HTML page beside the program, its links followed in place.
class HelpWindow : public QDialog {
    Q_OBJECT
public:
    explicit HelpWindow(const QUrl &page, QWidget *parent = nullptr);

    QTextBrowser *browser() const { return m_browser; }

private:
    QTextBrowser *m_browser = nullptr;
};

} // namespace mirelto::shell
