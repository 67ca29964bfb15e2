// Mirelto: the vaccination desk's program.
#include "shell/ui/CardFileGate.h"
#include "shell/ui/FrmLogin.h"
#include "store/CardFileAccess.h"
#include "store/DataFiles.h"
#include "widgets/BusyWork.h"
#include "widgets/MessageBox.h"
#include "widgets/ProgramStart.h"

#include <QApplication>

using namespace mirelto;

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    const QString folder = widgets::startProgram(QStringLiteral("Mirelto"));
    if (folder.isEmpty())
        return 1;

    // The card-file lock comes first: the card file is opened only under it,
    // so a rebuild never replaces the file under a running Mirelto.
    const shell::CardFileGate::Result gate = shell::CardFileGate::take(folder);
    if (!gate.held()) {
        store::CardFileAccess::refuse(shell::CardFileGate::withoutCardsText(gate.problem));
        widgets::MessageBox::inform(nullptr, store::CardFileAccess::refusal(),
                                    widgets::MessageBox::Icon::Warning);
    }

    // The data files must be readable before any window opens.
    store::DataFiles files;
    QStringList errors;
    const auto cards = gate.held() ? store::DataFileSetup::CardFileUse::Open
                                   : store::DataFileSetup::CardFileUse::StandIn;
    bool prepared = false;
    {
        // An older card file gets its search indexes on its first opening,
        // seconds on a big one: a progress window says so (not stoppable,
        // the indexes are made in one go).
        widgets::BusyWork busy(nullptr, QStringLiteral("正在为数据库建立查询索引，请稍候……"),
                               widgets::BusyWork::Stop::NotAllowed);
        prepared = store::DataFileSetup::prepare(folder, &files, &errors, cards, &busy.pacer());
    }
    if (!prepared) {
        widgets::MessageBox::inform(nullptr, errors.join(QLatin1Char('\n')),
                                    widgets::MessageBox::Icon::Critical);
        return 1;
    }

    // The program starts at the login window and nothing else; it opens the
    // main window once the password is right.
    shell::FrmLogin frmLogin(files);
    frmLogin.show();
    return app.exec();
}
