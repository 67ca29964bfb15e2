// The setup program: the vaccine table, the notice texts and the card-file
// rebuild, behind the password of the main program.
#include "setup/BackupExport.h"
#include "setup/FileOperations.h"
#include "setup/ui/frmLogin1.h"
#include "store/DataFiles.h"
#include "store/Logging.h"
#include "widgets/CommandLine.h"
#include "widgets/MessageBox.h"
#include "widgets/ProgramStart.h"
#include "widgets/TerminationSignals.h"

#include <QApplication>

using namespace mirelto;

int main(int argc, char **argv) {
    // --help and --version need neither a display nor the data folder.
    const widgets::CommandLine::Program program{
        QStringLiteral("mirelto-start"), QStringLiteral("Mirelto 初始设置程序"),
        QStringLiteral("编辑 Mirelto 的疫苗表和接种通知的开头、结尾文字；疫苗表改动后，"
                       "按新的疫苗表重建儿童卡片数据库，旧文件保留为备份。")};
    if (const std::optional<int> exitCode = widgets::CommandLine::answer(argc, argv, program))
        return *exitCode;
    store::SystemLog::install("mirelto-start");
    QApplication app(argc, argv);
    // The desktop entry's name: a Wayland desktop matches the window to its
    // entry (icon, name, startup notice) by it.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.mirelto.mirelto_start"));
    const QString folder = widgets::startProgram(QStringLiteral("Start"));
    if (widgets::terminationRequested())
        return 0;
    if (folder.isEmpty())
        return 1;

    store::DataFiles files;
    QStringList errors;
    store::DataFileSetup::prepare(folder, &files, &errors);
    if (!files.start) {
        qCCritical(lcStore, "Start.sjk cannot be used: %s",
                   qUtf8Printable(errors.join(QLatin1Char(' '))));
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
        if (widgets::terminationRequested())
            return 0;
    }
    // A backup kept on the server whose file a cut-off rebuild never wrote.
    setup::FileOperations fileOperations;
    if (const QString late = setup::BackupExport::writeMissing(folder, fileOperations);
        !late.isEmpty())
        widgets::MessageBox::inform(nullptr, late, widgets::MessageBox::Icon::Warning);
    // The rebuild opens the card file and Adjust.mdb itself, for its own length.
    files.cards.reset();
    files.adjust.reset();

    setup::frmLogin1 login(*files.start, folder);
    login.show();
    return app.exec();
}
