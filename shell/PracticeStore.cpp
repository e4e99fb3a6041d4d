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

std::unique_ptr<Connection> PracticeStore::openExisting(const QString& folder)
{
    const QString dir = DataConnector::practiceFolder(folder);
    if (m_type == ServerType::Local && !QFileInfo::exists(QDir(dir).filePath(PracticeDatabaseFile)))
        return nullptr;
    try {
        return openPractice(dir, false);
    } catch (const DataError&) {
        return nullptr;
    }
}

bool PracticeStore::hasTable(const QString& folder, const QString& table)
{
    auto c = openExisting(folder);
    try {
        return c && c->hasTable(table);
    } catch (const DataError&) {
        return false;
    }
}

PracticeStore::Content PracticeStore::content(const QString& folder)
{
    const QString dir = DataConnector::practiceFolder(folder);
    if (m_type == ServerType::Local && !QFileInfo::exists(QDir(dir).filePath(PracticeDatabaseFile)))
        return Content::None;
    auto c = openExisting(dir);
    if (!c)
        return m_type == ServerType::Local ? Content::Invalid : Content::None;
    try {
        const bool options = c->hasTable(QStringLiteral("KVOPT"));
        if (options)
            return c->hasTable(QStringLiteral("KVCAS")) ? Content::Practice : Content::Invalid;
        if (c->hasTable(QStringLiteral("KVPAT")) && c->hasTable(QStringLiteral("DQOPT")))
            return Content::SchedulingOnly;
        return c->tableNames().isEmpty() ? Content::None : Content::Invalid;
    } catch (const DataError&) {
        return Content::Invalid;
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
