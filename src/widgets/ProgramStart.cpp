#include "ProgramStart.h"

#include "AccessibleInterfaces.h"
#include "Fonts.h"
#include "LookChoice.h"
#include "LookSwitch.h"
#include "MessageBox.h"
#include "TerminationSignals.h"
#include "Translations.h"
#include "store/DataFolder.h"
#include "store/Engine.h"
#include "store/Logging.h"
#include "store/ServerCheck.h"

namespace mirelto::widgets {

QString startProgram(const QString &programTitle) {
    installFontSubstitutes();
    // The look this account chose, before the first window is drawn.
    LookSwitch::instance().apply(LookChoice().read());
    installChineseTranslations();
    installAccessibleInterfaces();
    MessageBox::setProgramTitle(programTitle);
    quitOnTerminationSignals();

    QString error;
    QString notice;
    const QString folder = store::DataFolder::prepared(&error, &notice);
    if (folder.isEmpty()) {
        qCCritical(lcStore, "no data folder: %s", qUtf8Printable(error));
        MessageBox::inform(nullptr, error, MessageBox::Icon::Critical);
        return {};
    }
    if (!notice.isEmpty())
        MessageBox::inform(nullptr, notice, MessageBox::Icon::Information);
    if (terminationRequested())
        return {};

    // A clinic whose desks share one card list names its database server in
    // Mirelto.conf; the data files then live there.
    const store::ServerAddress server =
        store::Engine::fromSettings(store::DataFolder::systemPlaces().settingsFiles, &error);
    if (!error.isEmpty() || (server.isSet() && !store::ServerCheck::usable(server, &error))) {
        qCCritical(lcStore, "the database server cannot be used: %s", qUtf8Printable(error));
        MessageBox::inform(nullptr, error, MessageBox::Icon::Critical);
        return {};
    }
    if (server.isSet())
        store::Engine::useServer(server);
    return folder;
}

} // namespace mirelto::widgets
