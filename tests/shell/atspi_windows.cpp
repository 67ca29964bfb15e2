// The windows of both programs, shown at once for the screen-reader walk
// (atspi-walk.py): the login windows, the main window three times (one per
// panel, the first with the converter open), the due list and the setup
// window, over a data folder of 100,000 cards. Prints "ready" once they are
// up, then runs until ended.
#include "cards/ui/CardPanel.h"
#include "doses/ui/DueListDialog.h"
#include "schedule/ui/MainPanel.h"
#include "setup/ui/FrmStart.h"
#include "setup/ui/frmLogin1.h"
#include "shell/ui/FrmGen.h"
#include "shell/ui/FrmLogin.h"
#include "shell/ui/LunarConverter.h"
#include "store/CardFile.h"
#include "store/DataFiles.h"
#include "store/Database.h"
#include "widgets/AccessibleInterfaces.h"
#include "widgets/Fonts.h"
#include "widgets/MessageBox.h"

#include <QApplication>
#include <QDir>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <vector>

using namespace mirelto;

namespace {

constexpr int Cards = 100000;

bool prepare(const QString &folder, store::DataFiles *files, QString *error) {
    if (!store::createCardFile(QDir(folder).filePath(QStringLiteral("New.mdb")),
                               {QStringLiteral("卡介苗"), QStringLiteral("乙肝1")}, error))
        return false;
    QStringList errors;
    if (!store::DataFileSetup::prepare(folder, files, &errors)) {
        *error = errors.join(QLatin1Char('\n'));
        return false;
    }
    if (!files->cards->exec(
            QStringLiteral(
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                "INSERT INTO \"儿童建卡数据库\" (\"编号\", \"父名\", \"姓名\") "
                "SELECT i, '张' || i, '小' || i FROM n")
                .arg(Cards))) {
        *error = QStringLiteral("the cards could not be written");
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: atspi_windows DATA_FOLDER\n");
        return 2;
    }
    widgets::installFontSubstitutes();
    widgets::installAccessibleInterfaces();
    widgets::MessageBox::setHeadless(true);

    const QString folder = QString::fromLocal8Bit(argv[1]);
    store::DataFiles files;
    QString error;
    if (!prepare(folder, &files, &error)) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(error));
        return 1;
    }

    std::vector<std::unique_ptr<QWidget>> windows;
    auto show = [&windows](std::unique_ptr<QWidget> window, const QString &name) {
        window->setObjectName(name);
        window->show();
        windows.push_back(std::move(window));
    };
    show(std::make_unique<shell::FrmLogin>(files), QStringLiteral("login"));
    show(std::make_unique<setup::frmLogin1>(*files.start, folder), QStringLiteral("setupLogin"));
    show(std::make_unique<setup::FrmStart>(*files.start, folder), QStringLiteral("setup"));
    show(std::make_unique<doses::DueListDialog>(*files.cards, QList<schedule::VaccineRow>{},
                                                cards::PageSettings{}, nullptr),
         QStringLiteral("dueList"));
    for (int panel = 0; panel < shell::FrmGen::Panels; ++panel) {
        auto frm = std::make_unique<shell::FrmGen>(files);
        frm->Timer1()->stop(); // the caption stays "Mirelto"
        shell::FrmGen *raw = frm.get();
        show(std::move(frm), QStringLiteral("main%1").arg(panel));
        if (panel == 0) {
            raw->mainPanel()->setNoticeText(QStringLiteral("预防接种通知\r\n卡介苗 2005-3-1"));
            raw->PicCtoE()->VScroll1()->setFocus();
            raw->PicCtoE()->vScroll1GotFocus();
        } else {
            raw->labSelClick(panel);
        }
        if (panel == 1) {
            // The grid stands on the child of the last card.
            raw->cardDatabase()->cmdallotClick();
            QTableView *grid = raw->cardDatabase()->DBGView();
            grid->setFocus();
            grid->setCurrentIndex(grid->model()->index(Cards - 1, 2));
        }
    }
    QTimer::singleShot(500, [] {
        std::printf("ready\n");
        std::fflush(stdout);
    });
    return app.exec();
}
