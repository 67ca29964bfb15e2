#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace mirelto::widgets {

// What both programs answer on their command line: --help and --version,
// before any window opens and before the data folder is looked at, so they
// work without a display. Besides these only the toolkit's own options are
// accepted (-platform, -style, the session manager's -session, ...).
class CommandLine {
public:
    struct Program {
        QString command; // as typed: "mirelto", "mirelto-start"
        QString title;   // "Mirelto", "Mirelto 初始设置程序"
        QString summary; // what the program does, one paragraph
    };
    enum class Outcome { Run, Answered, Refused };
    struct Answer {
        Outcome outcome = Outcome::Run;
        QString text; // for standard output when answered, standard error when refused
    };

    static Answer read(const QStringList &arguments, const Program &program);
    // For main, before the application object: prints the answer and gives
    // the exit code, or nothing when the program is to run.
    static std::optional<int> answer(int argc, char **argv, const Program &program);

    // The version of the project, as its build names it.
    static QString version();
    static QString versionText(const Program &program);
    static QString helpText(const Program &program);
};

} // namespace mirelto::widgets
