#include "CardFileGate.h"

#include "CardFileWaitBox.h"
#include "store/Logging.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace mirelto::shell {

QString CardFileGate::waitText() {
    return QStringLiteral("初始设置程序正在重建数据库“New.mdb”，请稍候……\n"
                          "重建完成后，Mirelto 会自动继续启动。");
}

QString CardFileGate::withoutCardsText(const QString &problem) {
    return problem + QStringLiteral("\r\n本次运行不能保存儿童卡片，也不能打开“数据库”面板。"
                                    "请在问题解决后重新启动 Mirelto。");
}

CardFileGate::Result CardFileGate::take(const QString &dataFolder, int waitMs) {
    Result result;
    result.lock = std::make_unique<store::CardFileLock>(dataFolder);
    QDir().mkpath(dataFolder);
    QString error;
    store::CardFileLock::Outcome outcome = result.lock->tryLockShared(&error);
    if (outcome == store::CardFileLock::Outcome::Busy) {
        qCInfo(lcStore, "the card file is being rebuilt; waiting for the setup program");
        QEventLoop loop;
        CardFileWaitBox box(waitText(), [&loop] { loop.quit(); });
        box.show();
        QElapsedTimer waited;
        waited.start();
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            outcome = result.lock->tryLockShared(&error);
            if (outcome != store::CardFileLock::Outcome::Busy || waited.elapsed() >= waitMs)
                loop.quit();
        });
        poll.start(100);
        loop.exec();
        poll.stop();
        if (outcome == store::CardFileLock::Outcome::Busy)
            error = box.closedByOperator()
                        ? QStringLiteral("初始设置程序正在重建数据库“New.mdb”，没有等它完成。")
                        : QStringLiteral("初始设置程序重建数据库“New.mdb”的时间太长，"
                                         "Mirelto 没有等到它完成。");
        box.hide();
    }
    if (outcome != store::CardFileLock::Outcome::Locked)
        result.problem = error;
    return result;
}

} // namespace mirelto::shell
