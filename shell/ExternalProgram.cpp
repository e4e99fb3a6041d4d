/*
 * Finds a program by bare file name in one folder and runs it with an argument list, waiting for
 * it to end; path() is the single check that both run() and available() rely on.
 */
#include "ExternalProgram.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

ExternalProgram::ExternalProgram(QString programFolder, QString fileName)
    : m_folder(std::move(programFolder)), m_name(std::move(fileName).trimmed())
{
}

QString ExternalProgram::path() const
{
    // A separator or a "." or ".." name could reach outside m_folder, so a name such as "../x"
    // gives an empty path.
    if (m_name.isEmpty() || m_name.contains(u'/') || m_name.contains(u'\\') || m_name == u"." || m_name == u"..")
        return {};
    const QFileInfo info(QDir(m_folder).filePath(m_name));
    if (!info.isFile() || !info.isExecutable())
        return {};
    return info.absoluteFilePath();
}

bool ExternalProgram::run(const QStringList& arguments, int timeoutMs) const
{
    const QString program = path();
    if (program.isEmpty())
        return false;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start();
    if (!process.waitForStarted())
        return false;
    // On timeout the process is killed and reaped before false is returned.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QString ExternalProgram::notInstalledMessage(const QString& fileName)
{
    return QStringLiteral("The program \"%1\" is not installed in the program folder.").arg(fileName);
}
