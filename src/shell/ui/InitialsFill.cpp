#include "InitialsFill.h"

#include "store/CardInitials.h"
#include "store/Database.h"
#include "widgets/MessageBox.h"

#include <QApplication>
#include <QCoreApplication>
#include <QProgressDialog>

#include <algorithm>

namespace mirelto::shell {

bool fillCardInitials(store::Database &cards, QWidget *parent) {
    if (store::CardInitials::complete(cards))
        return true;
    QProgressDialog progress(QStringLiteral("正在为现有的卡片建立拼音首字母，请稍候……"), QString(),
                             0, 0, parent);
    progress.setWindowTitle(QStringLiteral("Mirelto"));
    progress.setCancelButton(nullptr); // all or nothing, in one transaction
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(500);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    const bool built = store::CardInitials::build(
        cards,
        [&progress](qint64 done, qint64 total) {
            progress.setMaximum(static_cast<int>(std::max<qint64>(total, 1)));
            progress.setValue(static_cast<int>(std::min(done, total)));
            // The screen stays drawn while a big card file is read.
            QCoreApplication::processEvents();
        },
        &error);
    QApplication::restoreOverrideCursor();
    progress.reset();
    // Another desk may have made them at the same moment.
    if (built || store::CardInitials::complete(cards))
        return true;
    widgets::MessageBox::inform(parent,
                                QStringLiteral("无法为现有的卡片建立拼音首字母：%1\n"
                                               "按拼音查找暂时不能使用，其他功能不受影响。")
                                    .arg(error),
                                widgets::MessageBox::Icon::Warning);
    return false;
}

} // namespace mirelto::shell
