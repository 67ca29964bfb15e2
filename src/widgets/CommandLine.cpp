#include "CommandLine.h"

#include <QCommandLineParser>

#include <cstdio>

namespace mirelto::widgets {

namespace {

// QGuiApplication's own options, which it takes from the same command line.
const char *const ToolkitOptionsWithValue[] = {"platform",
                                               "platformpluginpath",
                                               "platformtheme",
                                               "plugin",
                                               "qwindowgeometry",
                                               "geometry",
                                               "qwindowicon",
                                               "icon",
                                               "qwindowtitle",
                                               "title",
                                               "session",
                                               "style",
                                               "stylesheet",
                                               "display",
                                               "name",
                                               "dialogs",
                                               "fontengine",
                                               "qmljsdebugger"};
const char *const ToolkitFlags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

void print(FILE *stream, const QString &text) {
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

QString CommandLine::version() {
    return QStringLiteral(MIRELTO_VERSION);
}

QString CommandLine::versionText(const Program &program) {
    return QStringLiteral("%1 (Mirelto) %2\n").arg(program.command, version());
}

QString CommandLine::helpText(const Program &program) {
    return QStringLiteral(
               "用法：%1 [选项]\n\n"
               "%2：%3\n\n"
               "选项：\n"
               "  -h, --help      显示本帮助并退出。\n"
               "  -v, --version   显示版本并退出。\n\n"
               "数据文件夹：环境变量 MIRELTO_DATA_DIR 指定的文件夹；\n"
               "否则为 Mirelto.conf 中 DataFolder= 指定的文件夹"
               "（先看 /etc/xdg/Mirelto.conf，再看 ~/.config/Mirelto.conf）；\n"
               "否则为程序自己的文件夹（可以写入、并且不是编译生成的文件夹或系统文件夹时，"
               "例如 U 盘上的副本）；\n"
               "否则为 ~/.local/share/Mirelto。设置程序是 mirelto-start，与 mirelto "
               "使用同一个数据文件夹。\n"
               "出错信息：从桌面启动时写入系统日志（journalctl -t %1），"
               "在终端中运行时显示在终端里。\n")
        .arg(program.command, program.title, program.summary);
}

CommandLine::Answer CommandLine::read(const QStringList &arguments, const Program &program) {
    QCommandLineParser parser;
    // "-platform" is one option, as the toolkit reads it, not -p -l -a ...
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption versionOption(
        QStringList{QStringLiteral("v"), QStringLiteral("version")});
    parser.addOption(help);
    parser.addOption(versionOption);
    for (const char *name : ToolkitOptionsWithValue)
        parser.addOption(
            QCommandLineOption(QString::fromLatin1(name), {}, QStringLiteral("value")));
    for (const char *name : ToolkitFlags)
        parser.addOption(QCommandLineOption(QString::fromLatin1(name)));

    const QString hint = QStringLiteral("用“%1 --help”查看可用的选项。\n").arg(program.command);
    if (!parser.parse(arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        const QString what =
            unknown.isEmpty()
                ? QStringLiteral("命令行有误。")
                : QStringLiteral("不认识的选项：%1。").arg(unknown.join(QStringLiteral("、")));
        return {Outcome::Refused, QStringLiteral("%1：%2\n").arg(program.command, what) + hint};
    }
    if (parser.isSet(help))
        return {Outcome::Answered, helpText(program)};
    if (parser.isSet(versionOption))
        return {Outcome::Answered, versionText(program)};
    if (!parser.positionalArguments().isEmpty())
        return {Outcome::Refused,
                QStringLiteral("%1：程序不接受参数“%2”。\n")
                        .arg(program.command, parser.positionalArguments().join(QLatin1Char(' '))) +
                    hint};
    return {};
}

std::optional<int> CommandLine::answer(int argc, char **argv, const Program &program) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const Answer answer = read(arguments, program);
    switch (answer.outcome) {
    case Outcome::Run:
        return std::nullopt;
    case Outcome::Answered:
        print(stdout, answer.text);
        return 0;
    case Outcome::Refused:
        print(stderr, answer.text);
        return 1;
    }
    return std::nullopt;
}

} // namespace mirelto::widgets
