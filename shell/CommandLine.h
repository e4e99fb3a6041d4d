#pragma once

#include <QString>
#include <QStringList>

// The program's command line as start-up reads it.
//
// Switches start with "/", "+" or "-" and may carry a value after "=". The program registers no
// switches of its own, so every switch given lands in the start-up error list and start-up stops.
// Plain parameters are not switches; "CS" among them selects the remote server.
class CommandLine
{
public:
    // `arguments` without the program's own name.
    static CommandLine parse(const QStringList& arguments);

    // One of the plain parameters is exactly "CS".
    bool remoteServer() const { return m_remote; }
    const QStringList& plainParameters() const { return m_plain; }
    // Entries "module: message"; start-up goes on only when this is empty.
    const QStringList& errors() const { return m_errors; }

    static QString remoteParameter() { return QStringLiteral("CS"); }
    // The module name of an entry whose module is not known.
    static QString unknownModule() { return QStringLiteral("(No Code Module Name Given)"); }
    static QString processingError() { return QStringLiteral("An error occurred processing the command line"); }

    static bool isSwitch(const QString& argument);

private:
    bool m_remote = false;
    QStringList m_plain;
    QStringList m_errors;
};
