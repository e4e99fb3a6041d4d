/*
 * Restores a backup into a practice of its own and keeps it only if it passes verification.
 * inspect reads a manifest and refuses a backup of the other engine, of a version this program
 * cannot read, or whose data file fails verifyData. restoreInto creates the folder, loads the data
 * (a file copy on SQLite, a rewritten schema dump on PostgreSQL), opens it and runs verify,
 * removing what it created on any failure. replace, or restoreBeside followed by putInPlace or
 * discard, first restores into a timestamped sibling folder, which the store then puts in the
 * practice's place.
 */
#include "PracticeRestore.h"

#include "Connection.h"
#include "DataConnector.h"
#include "DataError.h"
#include "PgTools.h"
#include "PracticeDatabase.h"
#include "PracticeStore.h"
#include "PracticeVerification.h"
#include "TcpQuery.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString native(const QString& path) { return QDir::toNativeSeparators(path); }

QString engineName(bool postgres) { return postgres ? QStringLiteral("PostgreSQL") : QStringLiteral("SQLite"); }

} // namespace

PracticeRestore::PracticeRestore(PracticeStore& store)
    : m_store(store)
{
}

BackupManifest PracticeRestore::inspect(const QString& path)
{
    BackupManifest m = BackupManifest::read(path);
    // A Remote store keeps its practices in PostgreSQL, so `here` is true exactly when the backup
    // must be a PostgreSQL one too.
    const bool here = m_store.serverType() == ServerType::Remote;
    if (m.isPostgres() != here)
        throw BackupError(QStringLiteral("This is a backup of a practice kept in %1; the practices here are kept in %2.")
                              .arg(engineName(m.isPostgres()), engineName(here)));
    // The newer-version test runs before versionState, so a backup from a later program gets the
    // message naming both versions rather than the general incompatibility message.
    if (m.dataVersion > PracticeDatabase::CurrentDataVersion)
        throw BackupError(QStringLiteral("This backup holds data of version %1, newer than this program reads (version %2).  "
                                         "Restore it with a newer version of the program.")
                              .arg(m.dataVersion)
                              .arg(PracticeDatabase::CurrentDataVersion));
    if (PracticeDatabase::versionState(m.dataVersion) == PracticeDatabase::VersionState::Incompatible)
        throw BackupError(PracticeDatabase::incompatibleDataMessage());
    m.verifyData();
    return m;
}

QString PracticeRestore::refusedMessage(const QStringList& problems)
{
    // At most five problems are listed; with eight, the first five are shown followed by "... and
    // 3 more."
    QStringList shown = problems.mid(0, 5);
    if (problems.size() > shown.size())
        shown << QStringLiteral("... and %1 more.").arg(problems.size() - shown.size());
    return QStringLiteral("The restored data did not pass its check, so it was not kept and nothing was changed:\n")
        + shown.join(u'\n');
}

QStringList PracticeRestore::verify(Connection& c, const BackupManifest& backup)
{
    QStringList problems;
    if (c.kind() == EngineKind::Sqlite) {
        auto st = c.prepare(QStringLiteral("PRAGMA integrity_check"));
        QStringList lines;
        while (st->next())
            lines << st->value(0, FieldType::Memo).toString();
        if (lines != QStringList{QStringLiteral("ok")})
            problems << QStringLiteral("The database failed its integrity check: ") + lines.mid(0, 3).join(QStringLiteral("; "));
    }
    std::optional<int> version;
    // A DataError while reading the version leaves `version` empty; an empty optional never equals
    // the manifest's version, so it is reported as "missing".
    try {
        version = PracticeDatabase(c).dataVersion();
    } catch (const DataError&) {
    }
    if (version != backup.dataVersion)
        problems << QStringLiteral("The data version is %1; the backup was made at version %2.")
                        .arg(version ? QString::number(*version) : QStringLiteral("missing"))
                        .arg(backup.dataVersion);
    const QStringList tables = c.tableNames();
    for (const auto& [table, rows] : backup.rowCounts) {
        // Names come from the file: only tables the practice has are counted.
        if (!tables.contains(table)) {
            problems << QStringLiteral("The table %1 is missing.").arg(table);
            continue;
        }
        const std::int64_t n = TcpQuery::scalar(c, QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt();
        if (n != rows)
            problems << QStringLiteral("The table %1 holds %2 rows; the backup had %3.").arg(table).arg(n).arg(rows);
    }
    // The accounting is checked on data of this program's version; older data is brought up to
    // date when it is opened, and checked from then on.
    if (problems.isEmpty() && version == PracticeDatabase::CurrentDataVersion)
        problems << practiceCheckProblems(c);
    return problems;
}

void PracticeRestore::restoreInto(const BackupManifest& backup, const QString& given)
{
    // A relative `given` is resolved against the current directory and cleaned before
    // practiceFolder maps it, so the emptiness check, the creation and the cleanup all use the
    // same path.
    const QString folder = DataConnector::practiceFolder(QDir::cleanPath(QDir::current().absoluteFilePath(given)));
    if (!m_store.emptyTarget(folder))
        throw BackupError(QStringLiteral("The folder %1 is not empty.  A backup is restored only into a new or empty folder.")
                              .arg(native(folder)));
    // Recorded before mkpath: only a folder this call created is deleted on failure, while a given
    // empty folder stays and only the practice in it is dropped.
    const bool made = !QFileInfo::exists(folder);
    if (!QDir().mkpath(folder))
        throw BackupError(QStringLiteral("The folder %1 cannot be created.").arg(native(folder)));
    try {
        if (m_store.serverType() == ServerType::Remote)
            loadPostgres(backup, folder);
        else
            loadSqlite(backup, folder);
    } catch (const DataError& e) {
        // A DataError from loading becomes a BackupError naming the folder; any other exception,
        // including a BackupError from the loaders, passes on unchanged after the same cleanup.
        removeRestored(folder, made);
        throw BackupError(QStringLiteral("The backup could not be restored into %1: %2").arg(native(folder), e.text()));
    } catch (...) {
        removeRestored(folder, made);
        throw;
    }
    QStringList problems;
    try {
        // The connection lives only inside this try block, so it is gone before removeRestored
        // runs; a failure to open counts as one more problem.
        auto c = m_store.openPractice(folder, false);
        problems = verify(*c, backup);
    } catch (const DataError& e) {
        problems << e.text();
    }
    // Any problem, from opening or from verify, removes the restored practice before the refusal
    // listing the problems is thrown.
    if (!problems.isEmpty()) {
        removeRestored(folder, made);
        throw BackupError(refusedMessage(problems));
    }
}

void PracticeRestore::removeRestored(const QString& folder, bool folderMade)
{
    // A DataError from dropPractice is swallowed so that the folder is still removed and the error
    // that caused the cleanup is the one that propagates.
    try {
        m_store.dropPractice(folder);
    } catch (const DataError&) {
    }
    if (folderMade)
        QDir(folder).removeRecursively();
}

void PracticeRestore::loadSqlite(const BackupManifest& backup, const QString& folder)
{
    // QFile::copy does not overwrite an existing file, so a database file already in the target
    // makes the copy fail instead of being replaced.
    const QString target = QDir(folder).filePath(PracticeDatabaseFile);
    QFile source(backup.dataPath());
    if (!source.copy(target))
        throw BackupError(QStringLiteral("The backup could not be copied into %1: %2").arg(native(folder), source.errorString()));
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::WriteGroup);
    // The copy is checked against the manifest again: the disk may have failed on the way.
    if (QFileInfo(target).size() != backup.dataSize || BackupManifest::sha256Of(target) != backup.sha256)
        throw BackupError(QStringLiteral("The copy in %1 differs from the backup.").arg(native(folder)));
}

void PracticeRestore::loadPostgres(const BackupManifest& backup, const QString& folder)
{
    // The schema name is wrapped in double quotes below to match the dump's quoted identifiers, so
    // a manifest whose schema is empty or contains a quote is refused.
    if (backup.schema.isEmpty() || backup.schema.contains(u'"'))
        throw BackupError(QStringLiteral("%1 is not a backup of a practice.").arg(native(backup.manifestPath)));
    const QByteArray from = '"' + backup.schema.toUtf8() + '"';
    const QByteArray to = '"' + m_store.schemaFor(folder).toUtf8() + '"';
    QFile dump(backup.dataPath());
    if (!dump.open(QIODevice::ReadOnly))
        throw BackupError(QStringLiteral("%1 cannot be read: %2").arg(native(backup.dataPath()), dump.errorString()));
    // An empty schema of that name (left by an earlier attempt) makes way; the dump creates it.
    m_store.dropPractice(folder);
    // The dump names its schema with every object; the restore gives them the folder's schema.
    // Rows (between COPY and "\.") are passed on untouched.
    bool inRows = false;
    // The lambda keeps `dump` and `inRows` by reference, so the COPY state survives between calls
    // and each call continues where the last one stopped.
    PgTools(m_store.conninfo()).runScript([&]() -> QByteArray {
        QByteArray out;
        // Each call collects whole lines until it holds at least 1 MiB (1 << 20 = 1048576 bytes)
        // or the dump ends; once the dump is exhausted it returns an empty array.
        while (out.size() < (1 << 20) && !dump.atEnd()) {
            QByteArray line = dump.readLine();
            if (inRows) {
                if (line == "\\.\n" || line == "\\.")
                    inRows = false;
            } else {
                // With schemas a and b, `"a".kvpat` becomes `"b".kvpat`; a bare `"a"` is rewritten
                // only in the schema statements below.
                line.replace(from + '.', to + '.');
                if (line.startsWith("CREATE SCHEMA ") || line.startsWith("ALTER SCHEMA ") || line.startsWith("COMMENT ON SCHEMA "))
                    line.replace(from, to);
                if (line.startsWith("COPY ") && line.trimmed().endsWith("FROM stdin;"))
                    inRows = true;
            }
            out += line;
        }
        return out;
    });
}

QString PracticeRestore::restoreFolderFor(const QString& folder, const QDateTime& when)
{
    // For a practice folder Clinic this gives the sibling Clinic_restore_ followed by the time as
    // 14 digits (yyyyMMddHHmmss), so restores made in different seconds get different folders.
    const QFileInfo info(DataConnector::practiceFolder(folder));
    return info.dir().filePath(QStringLiteral("%1_restore_%2").arg(info.fileName(), when.toString(QStringLiteral("yyyyMMddHHmmss"))));
}

QString PracticeRestore::restoreBeside(const BackupManifest& backup, const QString& folder, const QDateTime& when)
{
    const QString restored = restoreFolderFor(DataConnector::practiceFolder(folder), when);
    restoreInto(backup, restored);
    return restored;
}

void PracticeRestore::putInPlace(const QString& restoredFolder, const QString& folder, const QDateTime& when)
{
    try {
        m_store.replaceWith(restoredFolder, DataConnector::practiceFolder(folder), when);
    } catch (const DataError& e) {
        discard(restoredFolder);
        throw BackupError(QStringLiteral("The restored data could not take the place of the practice: %1").arg(e.text()));
    }
}

void PracticeRestore::discard(const QString& restoredFolder)
{
    // The restored folder is treated as created by the restore, so it is removed with its contents
    // after its practice is dropped.
    removeRestored(restoredFolder, true);
}

void PracticeRestore::replace(const BackupManifest& backup, const QString& folder, const QDateTime& when)
{
    putInPlace(restoreBeside(backup, folder, when), folder, when);
}
