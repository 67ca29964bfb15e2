// Mirelto: the vaccination desk's program.
#include "shell/ui/CardFileGate.h"
#include "shell/ui/FrmLogin.h"
#include "shell/ui/InitialsFill.h"
#include "store/CardFileAccess.h"
#include "store/DataFiles.h"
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
    if (!store::DataFileSetup::prepare(folder, &files, &errors, cards)) {
        widgets::MessageBox::inform(nullptr, errors.join(QLatin1Char('\n')),
                                    widgets::MessageBox::Icon::Critical);
        return 1;
    }

    // A card file opened for the first time gets its pinyin initials.
    if (gate.held())
        shell::fillCardInitials(*files.cards);

    // The program starts at the login window and nothing else; it opens the
    // main window once the password is right.
    shell::FrmLogin frmLogin(files);
    frmLogin.show();
    return app.exec();
}
