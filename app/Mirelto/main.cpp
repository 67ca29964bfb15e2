// Mirelto: the vaccination desk's program.
#include "shell/ui/FrmLogin.h"
#include "store/CardFileLock.h"
#include "store/DataFiles.h"
#include "store/DataFolder.h"
#include "widgets/Fonts.h"
#include "widgets/MessageBox.h"
#include "widgets/TerminationSignals.h"

#include <QApplication>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    mirelto::widgets::installFontSubstitutes();
    mirelto::widgets::MessageBox::setProgramTitle(QStringLiteral("Mirelto"));

    mirelto::widgets::quitOnTerminationSignals();

    QString folderError;
    QString folderNotice;
    const QString folder = mirelto::store::DataFolder::prepared(&folderError, &folderNotice);
    if (folder.isEmpty()) {
        mirelto::widgets::MessageBox::inform(nullptr, folderError,
                                             mirelto::widgets::MessageBox::Icon::Critical);
        return 1;
    }
    if (!folderNotice.isEmpty())
        mirelto::widgets::MessageBox::inform(nullptr, folderNotice,
                                             mirelto::widgets::MessageBox::Icon::Information);

    // The data files must be readable before any window opens.
    mirelto::store::DataFiles files;
    QStringList errors;
    if (!mirelto::store::DataFileSetup::prepare(folder, &files, &errors)) {
        mirelto::widgets::MessageBox::inform(nullptr, errors.join(QLatin1Char('\n')),
                                             mirelto::widgets::MessageBox::Icon::Critical);
        return 1;
    }

    const auto cardFileLock = mirelto::store::CardFileLock::holdShared(folder);
    // The program starts at the login window and nothing else; it opens the
    // main window once the password is right.
    mirelto::shell::FrmLogin frmLogin(files);
    frmLogin.show();
    return app.exec();
}
