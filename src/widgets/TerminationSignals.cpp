#include "TerminationSignals.h"

#include "store/Logging.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace mirelto::widgets {

namespace {

int signalPipe[2] = {-1, -1};
bool requested = false;

// A signal handler may only do async-signal-safe work: it writes one byte,
// and the event loop does the rest. The socket does not block, so a burst of
// signals can never hang the handler; errno is the interrupted code's.
void onSignal(int) {
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[0], &byte, 1);
    errno = saved;
}

void onSignalByte() {
    char bytes[64];
    while (::read(signalPipe[1], bytes, sizeof bytes) > 0) {
    }
    if (!requested) {
        requested = true;
        qCInfo(lcProgram, "ending on a termination signal");
        // QCoreApplication::quit() does nothing before the main event loop
        // runs, so a signal during a start-up box would be lost. Every loop
        // that runs from now on is ended: the box's, any box opened after it
        // and the main loop once it starts.
        auto *again = new QTimer(QCoreApplication::instance());
        QObject::connect(again, &QTimer::timeout, again, [] { QCoreApplication::exit(0); });
        again->start(50);
    }
    QCoreApplication::exit(0);
}

} // namespace

bool terminationRequested() {
    return requested;
}

void quitOnTerminationSignals() {
    if (signalPipe[0] >= 0 ||
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return;
    // The notifier stays on: a later signal must work as well as the first.
    auto *notifier =
        new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, onSignalByte);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

} // namespace mirelto::widgets
