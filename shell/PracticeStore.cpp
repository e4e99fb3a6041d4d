#include "PracticeStore.h"

#include "DataError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

PracticeStore::PracticeStore(ServerType type, QString conninfo, QString schemaPrefix)
    : m_type(type), m_conninfo(std::move(conninfo)), m_prefix(std::move(schemaPrefix).toLower())
{
    if (m_type == ServerType::Internet)
        throw DataError(DataError::EngineError, QStringLiteral("Server type has not been specified"));
}

QString PracticeStore::schemaFor(const QString& folder) const
{
    return m_prefix + DataConnector::schemaForFolder(folder);
}

QString PracticeStore::rootSchema() const { return m_prefix + QStringLiteral("shared"); }

QStringList PracticeStore::localDatabaseFiles()
{
    const QString db = PracticeDatabaseFile;
    return {db, db + QStringLiteral("-wal"), db + QStringLiteral("-shm"), db + QStringLiteral("-journal"),
            db + QStringLiteral(".lock"), db + QStringLiteral(".locks")};
}

std::unique_ptr<Connection> PracticeStore::openRoot(const QString& rootPath)
{
    bool missingRights = false;
    auto c = tryRoot(rootPath, missingRights);
    if (!c)
        throw DataError(DataError::NoDictionary,
                        missingRights ? QStringLiteral("You do not have rights to %1.").arg(rootPath)
                                      : QStringLiteral("The data folder %1 was not found.").arg(rootPath));
    return c;
}

std::unique_ptr<Connection> PracticeStore::tryRoot(const QString& rootPath, bool& missingRights)
{
    missingRights = false;
    // The root folder holds the practice folders on either engine, so it must be there and writable.
    const QFileInfo info(rootPath);
    if (rootPath.isEmpty() || !info.isDir() || !DataConnector::checkRights(rootPath)) {
        missingRights = !rootPath.isEmpty() && info.isDir();
        return nullptr;
    }
    if (m_type == ServerType::Remote)
        return Connection::openPostgres(m_conninfo, rootSchema(), true);
    return Connection::openSqlite(QDir(rootPath).filePath(SharedDatabaseFile), true);
}

std::unique_ptr<Connection> PracticeStore::connectRoot(QString& rootPath, ConnectorUi& ui)
{
    rootPath = DataConnector::normalizePath(rootPath);
    for (;;) {
        ui.status(m_type == ServerType::Remote ? QStringLiteral("Looking for remote server...")
                                               : QStringLiteral("Connecting to local server..."));
        bool missingRights = false;
        std::unique_ptr<Connection> c;
        try {
            c = tryRoot(rootPath, missingRights);
        } catch (const DataError&) {
            c.reset();
        }
        if (c) {
            ui.status(QStringLiteral("Connecting."));
            return c;
        }
        DataNotFoundPrompt prompt(rootPath, missingRights);
        switch (ui.dataNotFound(prompt)) {
        case DataNotFoundPrompt::Outcome::Retry:
            break;
        case DataNotFoundPrompt::Outcome::ChangeData:
            if (auto chosen = ui.chooseRootFolder(rootPath))
                rootPath = DataConnector::normalizePath(*chosen);
            break;
        case DataNotFoundPrompt::Outcome::Cancel:
            return nullptr;
        }
    }
}

std::unique_ptr<Connection> PracticeStore::openPractice(const QString& folder, bool create)
{
    const QString dir = DataConnector::practiceFolder(folder);
    // The folder exists on either engine: it holds the practice's files (the shutdown log, the
    // conversion lock) and is where the rights are tested.
    if (create && !QDir().mkpath(dir))
        throw DataError(DataError::EngineError, QStringLiteral("The folder %1 cannot be created.").arg(dir));
    if (m_type == ServerType::Remote)
        return Connection::openPostgres(m_conninfo, schemaFor(dir), create);
    return Connection::openSqlite(QDir(dir).filePath(PracticeDatabaseFile), create);
}

std::unique_ptr<Connection> PracticeStore::openPracticeReadOnly(const QString& folder)
{
    const QString dir = DataConnector::practiceFolder(folder);
    if (m_type == ServerType::Remote)
        return Connection::openPostgres(m_conninfo, schemaFor(dir), false, true);
    return Connection::openSqlite(QDir(dir).filePath(PracticeDatabaseFile), false, true);
}

std::unique_ptr<Connection> PracticeStore::openExisting(const QString& folder)
{
    const QString dir = DataConnector::practiceFolder(folder);
    if (m_type == ServerType::Local && !QFileInfo::exists(QDir(dir).filePath(PracticeDatabaseFile)))
        return nullptr;
    try {
        return openPracticeReadOnly(dir);
    } catch (const DataError& e) {
        // A missing schema is no practice; every other failure is worth telling.
        if (m_type == ServerType::Remote && e.code() == DataError::EngineError
            && e.text().startsWith(QStringLiteral("The practice schema")))
            return nullptr;
        throw;
    }
}

bool PracticeStore::hasTable(const QString& folder, const QString& table)
{
    try {
        auto c = openExisting(folder);
        return c && c->hasTable(table);
    } catch (const DataError&) {
        return false;
    }
}

QString PracticeStore::openProblem(const DataError& e, const QString& where)
{
    switch (e.code()) {
    case DataError::NotADatabase:
        return QStringLiteral("%1 is not a database (%2)").arg(where, e.text());
    case DataError::DamagedDatabase:
        return QStringLiteral("the database %1 is damaged: %2").arg(where, e.text());
    case DataError::NoPermission:
        return QStringLiteral("you have no permission to use %1: %2").arg(where, e.text());
    case DataError::ConnectionLost:
        return QStringLiteral("cannot connect to the database server: %1")
            .arg(e.text().section(QStringLiteral(": "), 1).isEmpty() ? e.text() : e.text().section(QStringLiteral(": "), 1));
    default:
        return QStringLiteral("the database %1 cannot be opened: %2").arg(where, e.text());
    }
}

PracticeStore::Content PracticeStore::content(const QString& folder, QString* problem)
{
    const QString dir = DataConnector::practiceFolder(folder);
    const QString where = m_type == ServerType::Remote ? QStringLiteral("schema %1").arg(schemaFor(dir))
                                                       : QDir(dir).filePath(PracticeDatabaseFile);
    auto invalid = [&](const QString& why) {
        if (problem)
            *problem = why;
        return Content::Invalid;
    };
    try {
        auto c = openExisting(dir);
        if (!c)
            return Content::None;
        const bool options = c->hasTable(QStringLiteral("KVOPT"));
        if (options)
            return c->hasTable(QStringLiteral("KVCAS")) ? Content::Practice
                                                        : invalid(QStringLiteral("%1 holds an incomplete practice").arg(where));
        if (c->hasTable(QStringLiteral("KVPAT")) && c->hasTable(QStringLiteral("DQOPT")))
            return Content::SchedulingOnly;
        if (!c->holdsAnyTable())
            return Content::None;
        return invalid(QStringLiteral("%1 holds a database that is not a practice").arg(where));
    } catch (const DataError& e) {
        return invalid(openProblem(e, where));
    }
}

void PracticeStore::dropPractice(const QString& folder)
{
    const QString dir = DataConnector::practiceFolder(folder);
    if (m_type == ServerType::Remote) {
        auto admin = Connection::openPostgres(m_conninfo, QStringLiteral("public"), true);
        admin->engine().exec(QStringLiteral("DROP SCHEMA IF EXISTS \"%1\" CASCADE").arg(schemaFor(dir)));
        return;
    }
    for (const QString& file : localDatabaseFiles())
        QFile::remove(QDir(dir).filePath(file));
}
