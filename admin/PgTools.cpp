/*
 * Runs pg_dump and psql as child processes for backups and restores. The constructor splits the
 * connection string so that the password travels only through PGPASSWORD. start() launches a
 * program with that environment, and finish() waits for it and turns a failure into a BackupError
 * built from its error output. dumpSchema() writes one schema to a file, and runScript() streams
 * SQL produced by a callback into psql's standard input.
 */
#include "PgTools.h"

#include "BackupManifest.h"
#include "DatabaseCopy.h"
#include "DataError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

namespace {

void start(QProcess& p, const QString& program, const QStringList& args, const QString& password)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Any PGPASSWORD inherited from the workstation is dropped, so the child gets this
    // connection's password or none.
    env.remove(QStringLiteral("PGPASSWORD"));
    if (!password.isEmpty())
        env.insert(QStringLiteral("PGPASSWORD"), password);
    p.setProcessEnvironment(env);
    p.start(program, args);
    // Gives up after 30 seconds if the program has not started.
    if (!p.waitForStarted(30000))
        throw BackupError(QStringLiteral("%1 could not be started: %2").arg(program, p.errorString()));
}

void finish(QProcess& p, const QString& name)
{
    // Closing standard input gives psql, which reads its script from "-", the end of its input;
    // this must come before the wait, or psql would keep waiting for more.
    p.closeWriteChannel();
    // No timeout: a dump or a restore may run for as long as the data takes.
    p.waitForFinished(-1);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        QString text = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
        // Long error output is cut to 1500 characters to keep the message readable; when there is
        // none, Qt's process error is used instead.
        if (text.size() > 1500)
            text = text.left(1500) + QStringLiteral("...");
        throw BackupError(QStringLiteral("%1 did not complete: %2").arg(name, text.isEmpty() ? p.errorString() : text));
    }
}

QString required(const QString& name)
{
    const QString program = PgTools::find(name);
    if (program.isEmpty())
        throw BackupError(QStringLiteral("The PostgreSQL program %1 is not installed on this workstation.").arg(name));
    return program;
}

} // namespace

PgTools::PgTools(const QString& conninfo)
{
    try {
        // A malformed connection string is reported as a BackupError with the same text.
        const DatabaseCopy::ConninfoParts parts = DatabaseCopy::splitConninfo(conninfo);
        m_conninfo = parts.withoutPassword;
        m_password = parts.password;
    } catch (const DataError& e) {
        throw BackupError(e.text());
    }
}

QString PgTools::find(const QString& name)
{
    // applicationDirPath() needs an application object, so without one only the PATH is searched.
    if (QCoreApplication::instance()) {
        const QString local = QDir(QCoreApplication::applicationDirPath()).filePath(name);
        if (QFileInfo(local).isExecutable())
            return local;
    }
    return QStandardPaths::findExecutable(name);
}

void PgTools::dumpSchema(const QString& schema, const QString& file) const
{
    QProcess p;
    // The dump itself goes to --file, so standard output is discarded.
    p.setStandardOutputFile(QProcess::nullDevice());
    // Every identifier quoted: the schema's name is then told apart from everything else in the
    // text, which a restore under another name relies on.
    start(p, required(QStringLiteral("pg_dump")),
          {QStringLiteral("--format=plain"), QStringLiteral("--no-owner"), QStringLiteral("--no-privileges"),
           QStringLiteral("--quote-all-identifiers"), QStringLiteral("--encoding=UTF8"), QStringLiteral("--schema=") + schema,
           QStringLiteral("--file=") + file, QStringLiteral("--dbname=") + m_conninfo},
          m_password);
    finish(p, QStringLiteral("pg_dump"));
}

void PgTools::runScript(const std::function<QByteArray()>& feed) const
{
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    start(p, required(QStringLiteral("psql")),
          {QStringLiteral("--no-psqlrc"), QStringLiteral("--quiet"), QStringLiteral("--single-transaction"),
           QStringLiteral("--set=ON_ERROR_STOP=1"), QStringLiteral("--file=-"), QStringLiteral("--dbname=") + m_conninfo},
          m_password);
    // Stops at the first empty piece. A short write or psql exiting ends the feeding early, and
    // finish() then reports psql's own error.
    for (QByteArray piece = feed(); !piece.isEmpty(); piece = feed()) {
        if (p.write(piece) != piece.size())
            break;
        // Keeps the pipe's buffer small, and notices psql stopping early.
        while (p.bytesToWrite() > (4 << 20))
            if (!p.waitForBytesWritten(60000))
                break;
        if (p.state() != QProcess::Running)
            break;
    }
    // Flushes what remains before input is closed, but stops waiting once psql has stopped.
    while (p.bytesToWrite() > 0 && p.state() == QProcess::Running)
        p.waitForBytesWritten(60000);
    finish(p, QStringLiteral("psql"));
}
