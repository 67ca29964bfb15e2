// Where a start looks for the program already running: a start from su or
// ssh, without XDG_RUNTIME_DIR, must look where the desktop's start is.
#include "widgets/RunningInstance.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using mirelto::widgets::RunningInstance;

class TstRunningInstance : public QObject {
    Q_OBJECT
private slots:
    void withoutRuntimeVariableTheSessionFolderIsUsed();
    void theVariableWins();
    void noSessionFolderFallsBackToQts();
};

void TstRunningInstance::withoutRuntimeVariableTheSessionFolderIsUsed() {
    QTemporaryDir sessions;
    const QString mine = QDir(sessions.path()).filePath(QString::number(::getuid()));
    QVERIFY(QDir().mkpath(mine));
    QFile::setPermissions(mine,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QByteArray kept = qgetenv("XDG_RUNTIME_DIR");
    qunsetenv("XDG_RUNTIME_DIR");
    const QString chosen = RunningInstance::accountRuntimeFolder(sessions.path());
    qputenv("XDG_RUNTIME_DIR", kept);
    QCOMPARE(chosen, mine);
    // The desktop's start, with the variable set to that folder, uses the same one.
    qputenv("XDG_RUNTIME_DIR", mine.toLocal8Bit());
    QCOMPARE(RunningInstance(QStringLiteral("/data")).socketPath(),
             RunningInstance(QStringLiteral("/data"), chosen).socketPath());
    qputenv("XDG_RUNTIME_DIR", kept);
}

void TstRunningInstance::theVariableWins() {
    QTemporaryDir runtime;
    QFile::setPermissions(runtime.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QTemporaryDir sessions;
    QVERIFY(QDir().mkpath(QDir(sessions.path()).filePath(QString::number(::getuid()))));
    const QByteArray kept = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    const QString chosen = RunningInstance::accountRuntimeFolder(sessions.path());
    qputenv("XDG_RUNTIME_DIR", kept);
    QCOMPARE(chosen, runtime.path());
}

void TstRunningInstance::noSessionFolderFallsBackToQts() {
    QTemporaryDir sessions; // holds no folder of this account
    const QByteArray kept = qgetenv("XDG_RUNTIME_DIR");
    qunsetenv("XDG_RUNTIME_DIR");
    const QString chosen = RunningInstance::accountRuntimeFolder(sessions.path());
    const QString qts = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    qputenv("XDG_RUNTIME_DIR", kept);
    QVERIFY(!chosen.isEmpty());
    QCOMPARE(chosen, qts);
}

QTEST_MAIN(TstRunningInstance)
#include "tst_runninginstance.moc"
