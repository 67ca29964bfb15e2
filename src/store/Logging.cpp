#include "Logging.h"

#include <QFileInfo>

#include <cstdio>
#include <syslog.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcStore, "mirelto.store", QtInfoMsg)
Q_LOGGING_CATEGORY(lcProgram, "mirelto.program", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSetup, "mirelto.setup", QtInfoMsg)

namespace mirelto::store {

namespace {

int priorityOf(QtMsgType type) {
    switch (type) {
    case QtDebugMsg:
        return LOG_DEBUG;
    case QtInfoMsg:
        return LOG_INFO;
    case QtWarningMsg:
        return LOG_WARNING;
    case QtCriticalMsg:
        return LOG_CRIT;
    case QtFatalMsg:
        return LOG_ALERT;
    }
    return LOG_WARNING;
}

void toJournal(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    const QByteArray text = qFormatLogMessage(type, context, message).toUtf8();
    ::syslog(priorityOf(type), "%s", text.constData());
}

void toStandardError(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    const QByteArray text = qFormatLogMessage(type, context, message).toUtf8();
    std::fprintf(stderr, "%s\n", text.constData());
    std::fflush(stderr);
}

} // namespace

SystemLog::Destination SystemLog::choose(bool standardErrorIsTerminal, bool forcedToStandardError,
                                         bool journalReachable) {
    if (standardErrorIsTerminal || forcedToStandardError || !journalReachable)
        return Destination::StandardError;
    return Destination::Journal;
}

SystemLog::Destination SystemLog::chooseForThisProcess() {
    // journald listens on the system log socket, so syslog(3) reaches it with
    // no library of its own.
    return choose(::isatty(STDERR_FILENO) == 1,
                  qEnvironmentVariableIsSet("QT_FORCE_STDERR_LOGGING"),
                  QFileInfo::exists(QStringLiteral("/dev/log")));
}

void SystemLog::install(const char *identifier) {
    // A category before every message, so the journal says which part spoke.
    qSetMessagePattern(QStringLiteral("%{if-category}%{category}: %{endif}%{message}"));
    if (chooseForThisProcess() == Destination::StandardError) {
        qInstallMessageHandler(toStandardError);
        return;
    }
    // openlog keeps the pointer: the identifier must outlive the program's logging.
    static QByteArray kept;
    kept = identifier;
    ::openlog(kept.constData(), LOG_PID, LOG_USER);
    qInstallMessageHandler(toJournal);
}

} // namespace mirelto::store
