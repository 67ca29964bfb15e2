// The setup program: the vaccine table, the notice texts and the card-file
// rebuild, behind the password of the main program.
#include "setup/ui/frmLogin1.h"
#include "store/DataFiles.h"
#include "store/DataFolder.h"
#include "widgets/Fonts.h"
#include "widgets/MessageBox.h"
#include "widgets/TerminationSignals.h"
#include "widgets/Translations.h"

#include <QApplication>

using namespace mirelto;

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    widgets::installFontSubstitutes();
    widgets::installChineseTranslations();
    widgets::MessageBox::setProgramTitle(QStringLiteral("Start"));

    widgets::quitOnTerminationSignals();

    QString folderError;
    QString folderNotice;
    const QString folder = store::DataFolder::prepared(&folderError, &folderNotice);
    if (folder.isEmpty()) {
        widgets::MessageBox::inform(nullptr, folderError, widgets::MessageBox::Icon::Critical);
        return 1;
    }
    if (!folderNotice.isEmpty())
        widgets::MessageBox::inform(nullptr, folderNotice, widgets::MessageBox::Icon::Information);
    store::DataFiles files;
    QStringList errors;
    store::DataFileSetup::prepare(folder, &files, &errors);
    if (!files.start) {
        widgets::MessageBox::inform(nullptr,
                                    QStringLiteral("初始设置程序无法启动：\r\n") +
                                        errors.join(QStringLiteral("\r\n")),
                                    widgets::MessageBox::Icon::Critical);
        return 1;
    }
    if (!errors.isEmpty()) {
        // Only Start.sjk is needed here; a damaged card file is what a rebuild replaces.
        widgets::MessageBox::inform(nullptr, errors.join(QStringLiteral("\r\n")),
                                    widgets::MessageBox::Icon::Warning);
    }
    // The rebuild opens the card file and Adjust.mdb itself, for its own length.
    files.cards.reset();
    files.adjust.reset();

    setup::frmLogin1 login(*files.start, folder);
    login.show();
    return app.exec();
}
