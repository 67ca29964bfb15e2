#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A throw-away PostgreSQL server of one test's own, for tests that restart
// it or change its settings (message language, pg_hba.conf, roles), so no
// server shared with other tests is touched. Started by
// scripts/test-server.sh (MIRELTO_SOURCE_DIR names the source tree), stopped
// and removed with the object.
class OwnTestServer {
public:
    // The folder itself goes to the server's owner, so it is made directly
    // under /tmp, where that user can reach it.
    OwnTestServer() : m_parent(QDir::tempPath() + QStringLiteral("/mirelto-own-pg.XXXXXX")) {
        m_parent.setAutoRemove(true);
        m_folder = m_parent.path();
        m_ok = script({QStringLiteral("start"), m_folder});
    }
    ~OwnTestServer() { script({QStringLiteral("stop"), m_folder}); }
    OwnTestServer(const OwnTestServer &) = delete;
    OwnTestServer &operator=(const OwnTestServer &) = delete;

    bool started() const { return m_ok; }
    // Why the server could not be started (for a skip).
    QString problem() const { return m_said; }
    // The folder of its Unix socket: the host to connect to.
    QString folder() const { return m_folder; }
    QString dataFolder() const { return QDir(m_folder).filePath(QStringLiteral("data")); }

    bool restart(const QString &mode) {
        return script({QStringLiteral("restart"), m_folder, mode});
    }
    // halt / resume: the server goes away and comes back; freeze / thaw:
    // its processes stop answering and go on (see scripts/test-server.sh).
    bool act(const char *action) { return script({QString::fromLatin1(action), m_folder}); }
    // Runs statements as the server's superuser "mirelto" in database db.
    bool psql(const QString &sql, const QString &db = QStringLiteral("mirelto_test"),
              QString *out = nullptr) {
        QProcess p;
        p.start(QStringLiteral("/usr/lib/postgresql/15/bin/psql"),
                {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-At"),
                 QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-h"),
                 m_folder, QStringLiteral("-U"), QStringLiteral("mirelto"), QStringLiteral("-d"),
                 db, QStringLiteral("-c"), sql});
        p.waitForFinished(60000);
        if (out)
            *out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
        m_said = QString::fromUtf8(p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    // Puts lines before the others of pg_hba.conf (the first match counts)
    // and has the server read it again.
    bool putHbaFirst(const QStringList &lines) {
        const QString path = QDir(dataFolder()).filePath(QStringLiteral("pg_hba.conf"));
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        const QByteArray rest = file.readAll();
        file.close();
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        file.write(lines.join(QLatin1Char('\n')).toUtf8() + '\n' + rest);
        file.close();
        return psql(QStringLiteral("SELECT pg_reload_conf()"));
    }

private:
    bool script(const QStringList &args) {
        QProcess p;
        p.start(QStringLiteral("bash"),
                QStringList{QStringLiteral(MIRELTO_SOURCE_DIR "/scripts/test-server.sh")} + args);
        p.waitForFinished(180000);
        m_said = QString::fromUtf8(p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    QTemporaryDir m_parent;
    QString m_folder;
    QString m_said;
    bool m_ok = false;
};
