/*
 * Finds and launches a receiver's own claim program. resolve confines the name to the program
 * folder, arguments builds the command line in a fixed order, and start launches the program
 * detached, without waiting for it.
 */
#include "ReceiverProgram.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace ReceiverProgram {

QString resolve(const QString& programFolder, const QString& programFile)
{
    const QString name = programFile.trimmed();
    // Names with a slash or backslash, and "." or "..", are refused, so only a file directly in
    // programFolder is looked up.
    if (name.isEmpty() || name.contains(u'/') || name.contains(u'\\') || name == QLatin1String("..") || name == QLatin1String("."))
        return {};
    QStringList candidates;
    // "NAME.EXE" is tried before "NAME". A name already ending in .exe, in any case, is tried once
    // as given.
    if (!name.endsWith(QLatin1String(".EXE"), Qt::CaseInsensitive))
        candidates << name + QStringLiteral(".EXE");
    candidates << name;
    for (const QString& c : candidates) {
        const QFileInfo f(QDir(programFolder).filePath(c));
        if (f.exists() && f.isFile() && f.isExecutable())
            return f.absoluteFilePath();
    }
    return {};
}

QStringList arguments(const QString& dataFolder, const QString& receiver, bool estimates, const QString& file)
{
    QStringList args{dataFolder, receiver};
    if (estimates)
        args << QStringLiteral("PRE*TREAT");
    args << file;
    return args;
}

bool start(const QString& program, const QStringList& arguments, QString* error)
{
    QProcess p;
    p.setProgram(program);
    p.setArguments(arguments);
    qint64 pid = 0;
    // startDetached leaves the program running on its own; nothing waits for it to end.
    if (!p.startDetached(&pid)) {
        if (error)
            *error = p.errorString();
        return false;
    }
    return true;
}

} // namespace ReceiverProgram
