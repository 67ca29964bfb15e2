// Mirelto: the vaccination desk's program.
#include "shell/ui/CardFileGate.h"
#include "shell/ui/CardFileWatch.h"
#include "shell/ui/FrmLogin.h"
#include "shell/ui/InitialsFill.h"
#include "store/CardFileAccess.h"
#include "store/DataFiles.h"
#include "store/Engine.h"
#include "store/Logging.h"
#include "widgets/CommandLine.h"
#include "widgets/BusyWork.h"
#include "widgets/MessageBox.h"
#include "widgets/ProgramStart.h"
#include "widgets/RunningInstance.h"
#include "widgets/TerminationSignals.h"

#include <QApplication>

using namespace mirelto;

int main(int argc, char **argv) {
    // --help and --version need neither a display nor the data folder.
    const widgets::CommandLine::Program program{
        QStringLiteral("mirelto"), QStringLiteral("Mirelto"),
        QStringLiteral("诊所预防接种台的程序。根据儿童的出生日期、建卡日期和诊所的疫苗表算出"
                       "每种疫苗的接种日期，打印给家长的接种通知，保存儿童接种卡。")};
    if (const std::optional<int> exitCode = widgets::CommandLine::answer(argc, argv, program))
        return *exitCode;
    store::SystemLog::install("mirelto");
    QApplication app(argc, argv);
    // The desktop entry's name: a Wayland desktop matches the window to its
    // entry (icon, name, startup notice) by it.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.mirelto.mirelto"));
    const QString folder = widgets::startProgram(QStringLiteral("Mirelto"));
    if (widgets::terminationRequested())
        return 0;
    if (folder.isEmpty())
        return 1;

    // A second start for the same folder brings this one's window forward.
    widgets::RunningInstance running(folder);
    if (running.claim() == widgets::RunningInstance::Role::Second)
        return 0;
    QObject::connect(&running, &widgets::RunningInstance::toFrontRequested,
                     &widgets::bringWindowsToFront);

    // The card-file lock comes first: the card file is opened only under it,
    // so a rebuild never replaces the file under a running Mirelto.
    const shell::CardFileGate::Result gate = shell::CardFileGate::take(folder);
    if (widgets::terminationRequested())
        return 0;
    if (!gate.held()) {
        qCWarning(lcStore, "going on without the card file: %s", qUtf8Printable(gate.problem));
        store::CardFileAccess::refuse(shell::CardFileGate::withoutCardsText(gate.problem));
        widgets::MessageBox::inform(nullptr, store::CardFileAccess::refusal(),
                                    widgets::MessageBox::Icon::Warning);
        if (widgets::terminationRequested())
            return 0;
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
        qCCritical(lcStore, "the data files cannot be used: %s",
                   qUtf8Printable(errors.join(QLatin1Char(' '))));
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
