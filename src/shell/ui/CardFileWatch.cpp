#include "CardFileWatch.h"

#include "CardFileGate.h"
#include "CardFileWaitBox.h"
#include "store/CardFileAccess.h"
#include "widgets/MessageBox.h"

namespace mirelto::shell {

using Outcome = store::CardFileLock::Outcome;

CardFileWatch::CardFileWatch(store::CardFileLock &lock, int everyMs, int retryMs)
    : m_lock(lock), m_everyMs(everyMs), m_retryMs(retryMs) {
    connect(&m_timer, &QTimer::timeout, this, &CardFileWatch::check);
    m_timer.start(m_everyMs);
}

CardFileWatch::~CardFileWatch() = default;

QString CardFileWatch::waitText() {
    return QStringLiteral("初始设置程序正在重建数据库“New.mdb”，请稍候……\n"
                          "重建完成后，Mirelto 会自动继续。这期间不能保存卡片。");
}

bool CardFileWatch::waiting() const {
    return m_box && m_box->isVisible();
}

void CardFileWatch::check() {
    QString error;
    const Outcome outcome = m_lock.keepHeld(&error);
    watchAnswer();
    switch (outcome) {
    case Outcome::Locked:
        m_box.reset();
        m_timer.start(m_everyMs);
        break;
    case Outcome::Busy:
        // Closed by the operator, the box stays away; saves still say why.
        if (!m_box)
            m_box = std::make_unique<CardFileWaitBox>(waitText(), std::function<void()>());
        if (!m_box->closedByOperator() && !m_box->isVisible())
            m_box->show();
        m_timer.start(qMin(m_everyMs, 1000));
        break;
    case Outcome::Unavailable:
        m_timer.start(m_retryMs);
        break;
    case Outcome::Lost:
        m_timer.stop();
        m_box.reset();
        store::CardFileAccess::refuse(CardFileGate::withoutCardsText(error));
        widgets::MessageBox::inform(nullptr, store::CardFileAccess::refusal(),
                                    widgets::MessageBox::Icon::Warning);
        break;
    }
}

void CardFileWatch::watchAnswer() {
    const int socket = m_lock.pendingSocket();
    if (m_answer && m_answer->socket() == socket) {
        m_answer->setEnabled(true);
        return;
    }
    m_answer.reset();
    if (socket < 0)
        return;
    // Read as soon as the server answers, not at the next look.
    m_answer = std::make_unique<QSocketNotifier>(socket, QSocketNotifier::Read);
    connect(m_answer.get(), &QSocketNotifier::activated, this, [this] {
        m_answer->setEnabled(false); // one look; check() arms it again if need be
        QTimer::singleShot(0, this, &CardFileWatch::check);
    });
}

} // namespace mirelto::shell
