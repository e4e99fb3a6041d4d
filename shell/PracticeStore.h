#pragma once

#include "Connection.h"
#include "DataConnector.h"

#include <QDateTime>
#include <QString>

class DataError;
#include <QStringList>
#include <memory>

// Where an installation keeps its practices, on either engine: the root connection that holds the
// practice list, and one database per practice folder (LOCAL: the database file in the folder;
// REMOTE: a schema of the installation's PostgreSQL database named after the folder's last part).
//
// The schema prefix keeps separate installations (and tests) that share one PostgreSQL database
// apart; an installation leaves it empty.
class PracticeStore
{
public:
    PracticeStore(ServerType type, QString conninfo = {}, QString schemaPrefix = {});

    ServerType serverType() const { return m_type; }
    const QString& conninfo() const { return m_conninfo; }

    // The connection loop of start-up: try; on failure show "Data files not found" (Retry, Change
    // Data, Cancel) until connected or cancelled. rootPath follows a change of folder. nullptr:
    // cancelled.
    std::unique_ptr<Connection> connectRoot(QString& rootPath, ConnectorUi& ui);
    // One try; throws DataError when the root cannot be reached.
    std::unique_ptr<Connection> openRoot(const QString& rootPath);

    // What a folder holds.
    enum class Content {
        None,            // no practice database there
        Practice,        // options and cases: a practice
        SchedulingOnly,  // patients and scheduling options, no accounting options
        Invalid,         // accounting options without the rest, or a database that cannot be read
    };
    // Looking never writes: the database is opened read-only. For Invalid, problem (when given)
    // receives what is wrong, each cause in its own words: not a database, damaged (the engine's
    // text), no permission, cannot connect (the server's text), not a practice.
    Content content(const QString& folder, QString* problem = nullptr);
    // The user-facing sentence for a failure to open a database at `where`.
    static QString openProblem(const DataError& e, const QString& where);
    // The folder's database has the table (false when there is no database).
    bool hasTable(const QString& folder, const QString& table);

    std::unique_ptr<Connection> openPractice(const QString& folder, bool create);
    // For tools that only read: the connection cannot write.
    std::unique_ptr<Connection> openPracticeReadOnly(const QString& folder);
    // Removes the practice database of the folder (LOCAL: its files; REMOTE: its schema). The
    // folder and other files in it stay.
    void dropPractice(const QString& folder);

    // Whether a restore may write into the folder: on SQLite a folder that does not exist or holds
    // nothing; on PostgreSQL, in addition, a schema that does not exist or holds no table.
    bool emptyTarget(const QString& folder);
    // Puts the practice restored in `restoredFolder` in place of the practice in `folder`, whose
    // data is set aside (SQLite: in a folder "Set aside <time>" inside the practice folder;
    // PostgreSQL: a schema "<schema>_aside_<time>"), and removes the restore's folder. Nothing may
    // have either practice open. Throws DataError; then both practices are as they were.
    void replaceWith(const QString& restoredFolder, const QString& folder, const QDateTime& when);
    // Data set aside by replaceWith(), removed once the practice has started again.
    QStringList setAside(const QString& folder);
    void discardSetAside(const QString& folder);

    // The PostgreSQL schema of a practice folder.
    QString schemaFor(const QString& folder) const;
    QString rootSchema() const;

    // The files the local engine keeps for a practice database in its folder.
    static QStringList localDatabaseFiles();

private:
    std::unique_ptr<Connection> tryRoot(const QString& rootPath, bool& missingRights);
    // Read-only; nullptr when there is no database; throws DataError when it cannot be opened.
    std::unique_ptr<Connection> openExisting(const QString& folder);

    ServerType m_type;
    QString m_conninfo;
    QString m_prefix;
};
