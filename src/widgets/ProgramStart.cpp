#include "ProgramStart.h"

#include "Fonts.h"
#include "MessageBox.h"
#include "TerminationSignals.h"
#include "Translations.h"
#include "store/DataFolder.h"

namespace mirelto::widgets {

QString startProgram(const QString &programTitle) {
    installFontSubstitutes();
    installChineseTranslations();
    MessageBox::setProgramTitle(programTitle);
    quitOnTerminationSignals();

    QString error;
    QString notice;
    const QString folder = store::DataFolder::prepared(&error, &notice);
    if (folder.isEmpty()) {
        MessageBox::inform(nullptr, error, MessageBox::Icon::Critical);
        return {};
    }
    if (!notice.isEmpty())
        MessageBox::inform(nullptr, notice, MessageBox::Icon::Information);
    return folder;
}

} // namespace mirelto::widgets
