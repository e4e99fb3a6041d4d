// tollmarkctl: the command-line tool for batch and admin work on practices.
//
// Every command is one row of the command table below: its name, the arguments
// it takes, a one-line summary for the help text, and the function that runs it.
// A command returns an exit code: ExitOk, ExitFailure (it ran and failed, and
// said why on stderr) or ExitUsage (it was called wrongly).

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <exception>

namespace {

constexpr int ExitOk = 0;
constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;

const QString ProgramName = QStringLiteral("tollmarkctl");

struct Console
{
    QTextStream &out;
    QTextStream &err;
};

struct Command
{
    const char *name;
    const char *arguments; // shown after the name in the help text; "" for none
    const char *summary;
    int (*run)(const QStringList &args, Console &console);
};

int runHelp(const QStringList &args, Console &console);
int runVersion(const QStringList &args, Console &console);

const Command Commands[] = {
    {"help", "[command]", "Show this help, or the help of one command.", runHelp},
    {"version", "", "Show the version of tollmarkctl.", runVersion},
};

const Command *findCommand(const QString &name)
{
    for (const Command &command : Commands)
        if (name == QLatin1String(command.name))
            return &command;
    return nullptr;
}

int usageError(Console &console, const QString &message)
{
    console.err << ProgramName << ": " << message << '\n'
                << "Run '" << ProgramName << " help' for usage.\n" << Qt::flush;
    return ExitUsage;
}

// "name arguments", as the help text lists a command.
QString commandLine(const Command &command)
{
    QString text = QLatin1String(command.name);
    if (*command.arguments)
        text += u' ' + QLatin1String(command.arguments);
    return text;
}

void printUsage(QTextStream &stream)
{
    stream << "Usage: " << ProgramName << " <command> [arguments]\n\n"
           << "The command-line tool of Tollmark, for batch and admin work on practices.\n\n"
           << "Commands:\n";
    qsizetype width = 0;
    for (const Command &command : Commands)
        width = std::max(width, commandLine(command).size());
    for (const Command &command : Commands)
        stream << "  " << commandLine(command).leftJustified(width + 2) << command.summary << '\n';
    stream << "\nExit codes: 0 success, 1 the command failed, 2 usage error.\n";
}

int runHelp(const QStringList &args, Console &console)
{
    if (args.isEmpty()) {
        printUsage(console.out);
        return ExitOk;
    }
    if (args.size() > 1)
        return usageError(console, QStringLiteral("help takes at most one command name"));
    const Command *command = findCommand(args.first());
    if (!command)
        return usageError(console, QStringLiteral("unknown command '%1'").arg(args.first()));
    console.out << "Usage: " << ProgramName << ' ' << commandLine(*command) << "\n\n" << command->summary << '\n';
    return ExitOk;
}

int runVersion(const QStringList &args, Console &console)
{
    if (!args.isEmpty())
        return usageError(console, QStringLiteral("version takes no arguments"));
    console.out << ProgramName << ' ' << QCoreApplication::applicationVersion() << '\n';
    return ExitOk;
}

int dispatch(QStringList args, Console &console)
{
    if (args.isEmpty()) {
        printUsage(console.err);
        return ExitUsage;
    }
    QString name = args.takeFirst();
    if (name == QLatin1String("-h") || name == QLatin1String("--help"))
        name = QStringLiteral("help");
    else if (name == QLatin1String("--version"))
        name = QStringLiteral("version");

    const Command *command = findCommand(name);
    if (!command)
        return usageError(console, QStringLiteral("unknown command '%1'").arg(name));

    try {
        return command->run(args, console);
    } catch (const std::exception &e) {
        console.err << ProgramName << ' ' << command->name << ": " << e.what() << '\n';
        return ExitFailure;
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(ProgramName);
    QCoreApplication::setApplicationVersion(QStringLiteral(TOLLMARK_VERSION));

    QTextStream out(stdout);
    QTextStream err(stderr);
    Console console{out, err};
    return dispatch(QCoreApplication::arguments().mid(1), console);
}
