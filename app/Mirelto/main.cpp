// Mirelto: the vaccination desk's program.
#include "shell/ui/FrmGen.h"
#include "store/DataFiles.h"
#include "store/DataFolder.h"
#include "store/widgets/Fonts.h"
#include "store/widgets/MessageBox.h"

#include <QApplication>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    mirelto::widgets::installFontSubstitutes();
    mirelto::widgets::MessageBox::setProgramTitle(QStringLiteral("Mirelto"));

    // The data files must be readable before any window opens.
    mirelto::store::DataFiles files;
    QStringList errors;
    if (!mirelto::store::DataFileSetup::prepare(mirelto::store::DataFolder::path(), &files,
                                                &errors)) {
        mirelto::widgets::MessageBox::inform(nullptr, errors.join(QLatin1Char('\n')),
                                             mirelto::widgets::MessageBox::Icon::Critical);
        return 1;
    }

    mirelto::shell::FrmGen frmGen(files);
    frmGen.show();
    return app.exec();
}
