#pragma once

#include <QWidget>

#include <functional>

namespace mirelto::shell {

// The small box shown while a rebuild holds the card file, at start-up and
// whenever Mirelto must take its lock again; closing it stops the wait.
class CardFileWaitBox : public QWidget {
public:
    CardFileWaitBox(const QString &text, std::function<void()> onClosed);

    bool closedByOperator() const { return m_closed; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    std::function<void()> m_onClosed;
    bool m_closed = false;
};

} // namespace mirelto::shell
