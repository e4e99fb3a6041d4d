#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

// The PostgreSQL client programs a backup uses (pg_dump, psql), started with an argument list and
// never through a shell. The password of the connection string goes in the environment, never on
// the command line.
class PgTools
{
public:
    explicit PgTools(const QString& conninfo);

    // The program from the program's own folder, else from the PATH; empty when not found.
    static QString find(const QString& name);

    // Dumps one schema as SQL text into `file`. Throws BackupError with the program's message.
    void dumpSchema(const QString& schema, const QString& file) const;
    // Runs SQL text through psql in one transaction, stopping at the first error. `feed` is asked
    // for the next piece of text until it answers an empty one. Throws BackupError.
    void runScript(const std::function<QByteArray()>& feed) const;

private:
    QString m_conninfo;   // without the password
    QString m_password;
};
