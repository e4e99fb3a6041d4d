/*
 * Maps practice folders onto storage for two engines. On the local engine each practice is a
 * database file inside its folder and the root holds a shared file; on the remote engine each
 * practice is a PostgreSQL schema named from the prefix and the folder, and the root schema is the
 * prefix plus "shared". Opening, classifying content, dropping, and the restore swap in
 * replaceWith() with its set-aside copies all branch on the server type. Failures are thrown as
 * DataError, except that content() and hasTable() turn them into results.
 */
#include "PracticeStore.h"

#include "DataError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "TcpQuery.h"

// The prefix is lower-cased, so every schema name built on it starts in lower case; the Internet
// type is refused here, so the other methods never meet it.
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
    // The database file and the side files the engine may leave beside it; dropPractice() deletes
    // every one, while replaceWith() moves all but the two lock names.
    const QString db = PracticeDatabaseFile;
    return {db, db + QStringLiteral("-wal"), db + QStringLiteral("-shm"), db + QStringLiteral("-journal"),
            db + QStringLiteral(".lock"), db + QStringLiteral(".locks")};
}

std::unique_ptr<Connection> PracticeStore::openRoot(const QString& rootPath)
{
    // The error text tells a folder that exists but fails the rights test apart from one that is
    // missing or is not a folder.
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
        // True only when a non-empty path names a directory, that is, when the rights test was
        // what failed.
        missingRights = !rootPath.isEmpty() && info.isDir();
        return nullptr;
    }
    // The folder test applies to both engines; only then does the remote engine open the root
    // schema and the local one the shared file inside the folder, both passing true where
    // openPractice() passes its create flag.
    if (m_type == ServerType::Remote)
        return Connection::openPostgres(m_conninfo, rootSchema(), true);
    return Connection::openSqlite(QDir(rootPath).filePath(SharedDatabaseFile), true);
}

std::unique_ptr<Connection> PracticeStore::connectRoot(QString& rootPath, ConnectorUi& ui)
{
    rootPath = DataConnector::normalizePath(rootPath);
    // Repeats until a connection succeeds or the user cancels; a DataError from the attempt counts
    // the same as data not found.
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
            // A dismissed folder choice keeps the same path, so the next pass retries it; rootPath
            // is updated in place, so the caller ends with the folder that connected.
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
    // The folder is made only when creating, and before connecting, on either engine.
    const QString dir = DataConnector::practiceFolder(folder);
    // The folder exists on either engine: it holds the practice's files (the shutdown log, the
    // conversion lock) and is where the rights are tested.
    if (create && !QDir().mkpath(dir))
        throw DataError(DataError::EngineError, QStringLiteral("The folder %1 cannot be created.").arg(dir));
    if (m_type == ServerType::Remote)
        return Connection::openPostgres(m_conninfo, schemaFor(dir), create);
    return Connection::openSqlite(QDir(dir).filePath(PracticeDatabaseFile), create);
}

// The same targets as openPractice(), but the folder is never made.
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
    // On the local engine a missing database file means no practice, reported before any open is
    // tried.
    if (m_type == ServerType::Local && !QFileInfo::exists(QDir(dir).filePath(PracticeDatabaseFile)))
        return nullptr;
    // A missing remote schema is told apart from other failures only by the start of the error
    // text.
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
        // Both a missing practice and any DataError count as no table.
        return c && c->hasTable(table);
    } catch (const DataError&) {
        return false;
    }
}

// ConnectionLost keeps only the text after the first ": " (the whole text when nothing follows),
// so "open: server down" becomes "server down"; other codes name `where`.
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

// Classifies in order: no database gives None; KVOPT with KVCAS gives Practice, KVOPT without
// KVCAS gives Invalid; KVPAT and DQOPT without KVOPT give SchedulingOnly; a database holding no
// table gives None; anything else gives Invalid. Any DataError becomes Invalid with its readable
// reason in `problem`.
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
        // An empty database counts as no data, so a creation cut short inside its transaction can
        // simply be made again.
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
    // The remote engine drops the whole schema through an admin connection on public; the folder
    // and its other files stay on either engine.
    if (m_type == ServerType::Remote) {
        auto admin = Connection::openPostgres(m_conninfo, QStringLiteral("public"), true);
        admin->engine().exec(QStringLiteral("DROP SCHEMA IF EXISTS \"%1\" CASCADE").arg(schemaFor(dir)));
        return;
    }
    // Each name is removed on its own and failures are not checked, so absent side files do not
    // matter.
    for (const QString& file : localDatabaseFiles())
        QFile::remove(QDir(dir).filePath(file));
}

namespace {

const QString SetAsidePrefix = QStringLiteral("Set aside ");
// With the 40-character cut in asidePrefix(), a set-aside schema name is at most 40 + 7 + 14 = 61
// characters.
const QString SchemaAsideInfix = QStringLiteral("_aside_");
// Fourteen digits, the form setAside() looks for after the prefix.
const QString StampFormat = QStringLiteral("yyyyMMddHHmmss");

// Schema names stay within PostgreSQL's 63 characters.
QString asidePrefix(const QString& schema) { return schema.left(40) + SchemaAsideInfix; }

std::unique_ptr<Connection> adminConnection(const QString& conninfo)
{
    return Connection::openPostgres(conninfo, QStringLiteral("public"), true);
}

} // namespace

// True only when the folder is missing or an empty directory, with hidden and system entries
// counted, and on the remote engine also only when the practice's schema holds no table.
bool PracticeStore::emptyTarget(const QString& folder)
{
    const QString dir = DataConnector::practiceFolder(folder);
    const QFileInfo info(dir);
    // A plain file at the path, or any entry inside the folder, makes it unusable as a target.
    if (info.exists() && (!info.isDir() || !QDir(dir).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)))
        return false;
    if (m_type != ServerType::Remote)
        return true;
    auto admin = adminConnection(m_conninfo);
    return TcpQuery::scalar(*admin, QStringLiteral("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = ?"),
                            {schemaFor(dir)})
               .toInt()
        == 0;
}

void PracticeStore::replaceWith(const QString& restoredFolder, const QString& folder, const QDateTime& when)
{
    const QString from = DataConnector::practiceFolder(restoredFolder);
    const QString dir = DataConnector::practiceFolder(folder);
    const QString stamp = when.toString(StampFormat);
    // Both renames run in one transaction, so the current schema moves aside under the stamp and
    // the restored schema takes its name together, or neither happens.
    if (m_type == ServerType::Remote) {
        auto admin = adminConnection(m_conninfo);
        Transaction tx(*admin);
        admin->execDirect(QStringLiteral("ALTER SCHEMA %1 RENAME TO %2").arg(quoteIdent(schemaFor(dir)), quoteIdent(asidePrefix(schemaFor(dir)) + stamp)));
        admin->execDirect(QStringLiteral("ALTER SCHEMA %1 RENAME TO %2").arg(quoteIdent(schemaFor(from)), quoteIdent(schemaFor(dir))));
        tx.commit();
        // The restored folder goes only after the commit.
        QDir(from).removeRecursively();
        return;
    }
    // The current data moves into a stamped "Set aside" subfolder of the practice folder.
    const QString aside = QDir(dir).filePath(SetAsidePrefix + stamp);
    if (!QDir().mkpath(aside))
        throw DataError(DataError::EngineError, QStringLiteral("The folder %1 cannot be created.").arg(aside));
    QStringList moved;
    // Moves back every file already moved and deletes the subfolder, run before each throw so the
    // practice folder is left as it was.
    const auto undo = [&] {
        for (const QString& file : moved)
            QFile::rename(QDir(aside).filePath(file), QDir(dir).filePath(file));
        QDir(aside).removeRecursively();
    };
    for (const QString& file : localDatabaseFiles()) {
        // Absent files and the two lock names stay where they are.
        if (!QFileInfo::exists(QDir(dir).filePath(file)) || file.endsWith(QLatin1String(".lock")) || file.endsWith(QLatin1String(".locks")))
            continue;
        if (!QFile::rename(QDir(dir).filePath(file), QDir(aside).filePath(file))) {
            undo();
            throw DataError(DataError::EngineError, QStringLiteral("The practice data in %1 cannot be moved aside.").arg(dir));
        }
        moved << file;
    }
    // Only the main database file of the restored folder is moved in; the folder itself is removed
    // afterwards.
    if (!QFile::rename(QDir(from).filePath(PracticeDatabaseFile), QDir(dir).filePath(PracticeDatabaseFile))) {
        undo();
        throw DataError(DataError::EngineError, QStringLiteral("The restored data cannot be moved into %1.").arg(dir));
    }
    QDir(from).removeRecursively();
}

QStringList PracticeStore::setAside(const QString& folder)
{
    const QString dir = DataConnector::practiceFolder(folder);
    QStringList found;
    // Remote copies are schema names, local ones are full paths of the stamped subfolders.
    if (m_type == ServerType::Remote) {
        const QString prefix = asidePrefix(schemaFor(dir));
        auto admin = adminConnection(m_conninfo);
        TcpQuery q(*admin);
        q.setSql(QStringLiteral("SELECT nspname FROM pg_namespace ORDER BY nspname"));
        q.open();
        // The text after the prefix must be exactly fourteen digits, so other schemas that share
        // the prefix are not picked up.
        static const QRegularExpression stamp(QStringLiteral("^[0-9]{14}$"));
        for (; !q.eof(); q.next()) {
            const QString name = q.value(0).toString();
            if (name.startsWith(prefix) && stamp.match(name.mid(prefix.size())).hasMatch())
                found << name;
        }
        return found;
    }
    // Directories named "Set aside " followed by anything, sorted by name.
    for (const QString& name : QDir(dir).entryList({SetAsidePrefix + QStringLiteral("*")}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        found << QDir(dir).filePath(name);
    return found;
}

void PracticeStore::discardSetAside(const QString& folder)
{
    const QStringList aside = setAside(folder);
    // With no copies found, nothing is done and no admin connection is opened.
    if (aside.isEmpty())
        return;
    if (m_type == ServerType::Remote) {
        auto admin = adminConnection(m_conninfo);
        for (const QString& schema : aside)
            admin->execDirect(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(quoteIdent(schema)));
        return;
    }
    for (const QString& path : aside)
        QDir(path).removeRecursively();
}
