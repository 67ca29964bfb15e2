#include "ConnectProblem.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>

#include <libpq-fe.h>
#include <poll.h>
#include <sys/stat.h>

namespace mirelto::store {

namespace {

// With verbose errors libpq writes each of the server's errors as
// "<severity>:  <SQLSTATE>: <message>"; the layout is libpq's and the same in
// every language, the severity and the message are not.
const QRegularExpression &serverError() {
    static const QRegularExpression pattern(QStringLiteral(":  ([0-9A-Z]{5}): ([^\\n]*)"));
    return pattern;
}

QString optionOf(PGconn *conn, const char *keyword) {
    QString value;
    PQconninfoOption *options = PQconninfo(conn);
    for (PQconninfoOption *option = options; option && option->keyword; ++option) {
        if (qstrcmp(option->keyword, keyword) == 0 && option->val)
            value = QString::fromLocal8Bit(option->val);
    }
    PQconninfoFree(options);
    return value;
}

// libpq skips a password file that its group or others may read.
bool ignoredForItsMode(const QString &path) {
    struct stat info {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    return S_ISREG(info.st_mode) && (info.st_mode & (S_IRWXG | S_IRWXO)) != 0;
}

} // namespace

ConnectProblem::Kind ConnectProblem::kindOf(const QString &sqlState) {
    if (sqlState == QLatin1String("28P01"))
        return Kind::WrongPassword;
    if (sqlState == QLatin1String("28000"))
        return Kind::NotAllowed;
    if (sqlState == QLatin1String("3D000"))
        return Kind::NoDatabase;
    if (sqlState == QLatin1String("42501"))
        return Kind::NoConnectRight;
    if (sqlState == QLatin1String("57P03"))
        return Kind::NotNow;
    if (sqlState == QLatin1String("53300"))
        return Kind::TooMany;
    // Class 08: the connection itself failed on the server's side.
    if (sqlState.startsWith(QLatin1String("08")))
        return Kind::NoServer;
    return Kind::Other;
}

ConnectProblem ConnectProblem::find(const ServerAddress &address, int timeoutSeconds) {
    const QByteArray host = QFile::encodeName(address.host);
    const QByteArray port = QByteArray::number(address.port);
    const QByteArray database = address.database.toUtf8();
    const QByteArray user = address.user.toUtf8();
    const char *keys[] = {"host", "port", "dbname", "user", "application_name", nullptr};
    const char *values[] = {
        host.isEmpty() ? nullptr : host.constData(), port.constData(), database.constData(),
        user.isEmpty() ? nullptr : user.constData(), "Mirelto",        nullptr};
    ConnectProblem problem;
    PGconn *conn = PQconnectStartParams(keys, values, 0);
    if (!conn) {
        problem.kind = Kind::NoServer;
        return problem;
    }
    PQsetErrorVerbosity(conn, PQERRORS_VERBOSE);
    bool answered = false;
    bool timedOut = false;
    PostgresPollingStatusType polling = PGRES_POLLING_WRITING;
    const QDeadlineTimer deadline(timeoutSeconds * 1000);
    while (PQstatus(conn) != CONNECTION_BAD && polling != PGRES_POLLING_OK &&
           polling != PGRES_POLLING_FAILED) {
        pollfd wait{PQsocket(conn),
                    static_cast<short>(polling == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
        const int ready =
            wait.fd < 0 ? 1 : ::poll(&wait, 1, int(qMax<qint64>(0, deadline.remainingTime())));
        if (ready == 0) {
            timedOut = true;
            break;
        }
        polling = PQconnectPoll(conn);
        const ConnStatusType status = PQstatus(conn);
        // Past the opening of the socket: something at the address answered.
        if (status == CONNECTION_AWAITING_RESPONSE || status == CONNECTION_AUTH_OK ||
            status == CONNECTION_SSL_STARTUP || status == CONNECTION_GSS_STARTUP)
            answered = true;
    }
    if (!timedOut && PQstatus(conn) == CONNECTION_OK) {
        PQfinish(conn);
        return problem;
    }
    const QString message = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    problem.passFile = optionOf(conn, "passfile");
    const bool needsPassword = PQconnectionNeedsPassword(conn);
    PQfinish(conn);

    // The last error the server sent is the one that ended the attempt.
    QRegularExpressionMatchIterator errors = serverError().globalMatch(message);
    while (errors.hasNext()) {
        const QRegularExpressionMatch match = errors.next();
        problem.sqlState = match.captured(1);
        problem.text = match.captured(2).trimmed();
    }
    if (!problem.sqlState.isEmpty())
        problem.kind = kindOf(problem.sqlState);
    else if (needsPassword)
        problem.kind =
            ignoredForItsMode(problem.passFile) ? Kind::PassFileIgnored : Kind::NoPassword;
    else if (answered && !timedOut)
        problem.kind = Kind::Other;
    else
        problem.kind = Kind::NoServer;
    if (problem.text.isEmpty())
        problem.text = message;
    return problem;
}

QString ConnectProblem::describe(const ServerAddress &address) const {
    const QString where = address.describe();
    const QString user = address.user.isEmpty() ? QStringLiteral("（本机用户名）") : address.user;
    switch (kind) {
    case Kind::None:
    case Kind::NoServer:
        break;
    case Kind::NoPassword:
        return QStringLiteral("数据库服务器“%1”要求用户“%2”提供密码，但本机没有找到密码。"
                              "请把密码写在本用户的 ~/.pgpass 文件中（写法见说明书）。")
            .arg(where, user);
    case Kind::PassFileIgnored:
        return QStringLiteral("密码文件“%1”其他用户也能读取，所以连接数据库时不使用它，"
                              "数据库服务器“%2”也就没有收到密码。请在终端中运行：\r\n"
                              "chmod 600 %1\r\n然后重新启动本程序。")
            .arg(passFile, where);
    case Kind::WrongPassword:
        return QStringLiteral("数据库服务器“%1”拒绝了用户“%2”的登录：密码不对，或服务器上没有"
                              "这个用户（服务器对这两种情况的回答相同）。请检查本用户 ~/.pgpass "
                              "文件中的密码和设置文件 Mirelto.conf 中的用户名。")
            .arg(where, user);
    case Kind::NotAllowed:
        return QStringLiteral("数据库服务器“%1”不允许用户“%2”从本机连接：服务器上可能没有用户"
                              "“%2”，或者服务器的 pg_hba.conf 中没有允许这台电脑以这个用户"
                              "连接的一行。")
            .arg(where, user);
    case Kind::NoDatabase:
        return QStringLiteral("数据库服务器“%1”上没有数据库“%2”。请先在服务器上建立它。")
            .arg(where, address.database);
    case Kind::NoConnectRight:
        return QStringLiteral("数据库服务器“%1”不允许用户“%2”连接数据库“%3”（没有 CONNECT "
                              "权限）。请管理员在服务器上授予这个权限。")
            .arg(where, user, address.database);
    case Kind::NotNow:
        return QStringLiteral("数据库服务器“%1”正在启动或关闭，暂时不接受连接。请稍后再试。")
            .arg(where);
    case Kind::TooMany:
        return QStringLiteral("数据库服务器“%1”的连接数已满。请稍后再试，或请管理员调整服务器"
                              "的连接数上限。")
            .arg(where);
    case Kind::Other:
        return QStringLiteral("数据库服务器“%1”拒绝了连接。服务器的说明：%2").arg(where, text);
    }
    return QStringLiteral(
               "无法连接数据库服务器“%1”：服务器没有开启，或网络不通。请检查服务器和网络，"
               "以及设置文件 Mirelto.conf 中 [Server] 一节的地址。")
        .arg(where);
}

} // namespace mirelto::store
