// Mirelto: the vaccination desk's program.
#include "shell/ui/CardFileGate.h"
#include "shell/ui/CardFileWatch.h"
#include "shell/ui/FrmLogin.h"
#include "store/CardFileAccess.h"
#include "store/DataFiles.h"
#include "store/Engine.h"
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
    // On a server the lock can be lost with the connection (a restart, the
    // network); it is taken again before the cards are next touched.
    std::unique_ptr<shell::CardFileWatch> watch;
    if (gate.held() && store::Engine::onServer()) {
        store::CardFileLock::setDeskLock(gate.lock.get());
        watch = std::make_unique<shell::CardFileWatch>(*gate.lock);
    }

    // The data files must be readable before any window opens.
    store::DataFiles files;
    QStringList errors;
    const auto cards = gate.held() ? store::DataFileSetup::CardFileUse::Open
                                   : store::DataFileSetup::CardFileUse::StandIn;
    if (!store::DataFileSetup::prepare(folder, &files, &errors, cards)) {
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
