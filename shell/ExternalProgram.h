#pragma once

#include <QString>
#include <QStringList>

// A separate program this one starts: found by its file name in the program's folder only (never
// through the search path or a shell), started with an argument list.
class ExternalProgram
{
public:
    ExternalProgram(QString programFolder, QString fileName);

    const QString& fileName() const { return m_name; }
    // The full path in the program folder; empty when the file is not there or the name tries to
    // leave the folder.
    QString path() const;
    bool available() const { return !path().isEmpty(); }

    // Runs the program and waits for it to end. False when it is missing, cannot start, or ends
    // with a failure code.
    bool run(const QStringList& arguments, int timeoutMs = -1) const;

    static QString notInstalledMessage(const QString& fileName);

private:
    QString m_folder;
    QString m_name;
};
