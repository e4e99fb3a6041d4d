#include "CommandLine.h"

bool CommandLine::isSwitch(const QString& argument)
{
    return !argument.isEmpty() && (argument[0] == u'/' || argument[0] == u'+' || argument[0] == u'-');
}

CommandLine CommandLine::parse(const QStringList& arguments)
{
    CommandLine line;
    for (const QString& argument : arguments) {
        if (!isSwitch(argument)) {
            line.m_plain << argument;
            if (argument == remoteParameter())
                line.m_remote = true;
            continue;
        }
        // A switch is its name and an optional "=value"; none is registered, so each one is
        // reported by its name as typed.
        const QString name = argument.mid(1).section(u'=', 0, 0);
        if (name.isEmpty()) {
            line.m_errors << unknownModule() + QStringLiteral(": ") + processingError();
            continue;
        }
        line.m_errors << unknownModule() + QStringLiteral(": Unknown Switch: ") + argument;
    }
    return line;
}
