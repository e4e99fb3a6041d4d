/*
 * Makes a backup of one practice and prunes the older ones. run() checks the target folder and the
 * practice, picks a unique dated name, then copies the data. SQLite goes through an online copy
 * whose rows and digest are taken from the copy itself; PostgreSQL goes through pg_dump, whose
 * rows are counted from the dump's COPY blocks. Size and digest are recorded and the manifest is
 * written only after the data file is complete. keepNewest() then reads the folder's manifests for
 * the same practice, removes the oldest beyond the limit and lists them in m_removed.
 */
#include "PracticeBackup.h"

#include "FileDigest.h"

#include "Clock.h"
#include "Connection.h"
#include "DataConnector.h"
#include "DataError.h"
#include "DatabaseCopy.h"
#include "PgTools.h"
#include "PracticeDatabase.h"
#include "PracticeStore.h"
#include "TcpQuery.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <future>

namespace {

QString native(const QString& path) { return QDir::toNativeSeparators(path); }

// A name safe in any file system: letters, digits, '-' and '_'.
QString fileNamePart(const QString& name)
{
    QString out;
    // Example: "Dr. Müller & Sons" becomes "Dr_M_ller_Sons", because each run of other characters,
    // non-ASCII letters included, collapses to one '_'.
    for (const QChar c : name.trimmed()) {
        if (c.isLetterOrNumber() && c.unicode() < 128)
            out += c;
        else if (!out.endsWith(u'_'))
            out += u'_';
    }
    while (out.endsWith(u'_'))
        out.chop(1);
    while (out.startsWith(u'_'))
        out.remove(0, 1);
    // A name with nothing usable falls back to "Practice"; any other name is cut to 40 characters.
    return out.isEmpty() ? QStringLiteral("Practice") : out.left(40);
}

void removeQuietly(const QString& path)
{
    if (!path.isEmpty())
        QFile::remove(path);
}

} // namespace

PracticeBackup::PracticeBackup(PracticeStore& store, const Clock& clock)
    : m_store(store), m_clock(clock)
{
}

QList<QPair<QString, std::int64_t>> PracticeBackup::rowCounts(Connection& c)
{
    QList<QPair<QString, std::int64_t>> counts;
    for (const QString& table : c.tableNames())
        counts << qMakePair(table, std::int64_t(TcpQuery::scalar(c, QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt()));
    return counts;
}

QString PracticeBackup::recordedName(Connection& c)
{
    // A DataError, or a database without KVPRA, gives an empty name, and the callers then fall
    // back to the folder's name.
    try {
        if (c.hasTable(QStringLiteral("KVPRA")))
            return TcpQuery::scalar(c, QStringLiteral("SELECT [Practice Name] FROM KVPRA")).toString().trimmed();
    } catch (const DataError&) {
    }
    return {};
}

BackupManifest PracticeBackup::run(const QString& practiceFolder, const QString& targetFolder, int keep,
                                   const QString& practiceName)
{
    // m_removed describes only the latest run.
    m_removed.clear();
    const QFileInfo target(targetFolder);
    if (targetFolder.trimmed().isEmpty() || !target.isDir())
        throw BackupError(QStringLiteral("The backup folder %1 does not exist.").arg(native(targetFolder)));
    if (!DataConnector::checkRights(targetFolder))
        throw BackupError(QStringLiteral("The backup folder %1 cannot be written to.").arg(native(targetFolder)));
    const QString folder = DataConnector::practiceFolder(practiceFolder);
    if (m_store.content(folder) != PracticeStore::Content::Practice)
        throw BackupError(QStringLiteral("There is no practice in %1.").arg(native(folder)));

    BackupManifest m;
    m.created = m_clock.now();
    m.practiceName = practiceName.trimmed();
    // A remote server means PostgreSQL; the schema then identifies the practice for retention, and
    // otherwise the cleaned folder path does.
    const bool pg = m_store.serverType() == ServerType::Remote;
    m.engine = pg ? QStringLiteral("postgresql") : QStringLiteral("sqlite");
    m.schema = pg ? m_store.schemaFor(folder) : QString();
    m.practiceId = pg ? QStringLiteral("postgresql:") + m.schema : QStringLiteral("sqlite:") + QDir::cleanPath(folder);

    // Dated, and never over another backup.
    const QDir dir(target.absoluteFilePath());
    const QString base = QStringLiteral("%1-%2").arg(fileNamePart(m.practiceName.isEmpty() ? QFileInfo(folder).fileName() : m.practiceName),
                                                     m.created.toString(QStringLiteral("yyyyMMdd-HHmmss")));
    QString name = base + BackupManifest::suffix();
    // Example: if "base.tmbackup" or its .db or .sql file exists, "base-2.tmbackup" is tried, then
    // "base-3.tmbackup" and so on, so two backups made in the same second never collide.
    for (int n = 2; QFileInfo::exists(dir.filePath(name)) || QFileInfo::exists(dir.filePath(name + QStringLiteral(".db")))
                    || QFileInfo::exists(dir.filePath(name + QStringLiteral(".sql")));
         ++n)
        name = QStringLiteral("%1-%2%3").arg(base).arg(n).arg(BackupManifest::suffix());
    m.manifestPath = dir.filePath(name);
    m.dataFile = name + (pg ? QStringLiteral(".sql") : QStringLiteral(".db"));
    const QString dataPath = dir.filePath(m.dataFile);

    // A failure removes the partial data file. The manifest is written last, so none is left
    // beside data that failed.
    try {
        if (pg)
            backUpPostgres(folder, m, dataPath);
        else
            backUpSqlite(folder, m, dataPath);
        // Patients' data: readable by the one who made the backup only.
        QFile::setPermissions(dataPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        m.dataSize = QFileInfo(dataPath).size();
        // The SQLite path has already set the digest; a PostgreSQL dump is hashed here.
        if (m.sha256.isEmpty())
            m.sha256 = BackupManifest::sha256Of(dataPath);
        m.write(m.manifestPath);
        QFile::setPermissions(m.manifestPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    } catch (const DataError& e) {
        removeQuietly(dataPath);
        throw BackupError(QStringLiteral("The backup could not be made: %1").arg(e.text()));
    } catch (...) {
        removeQuietly(dataPath);
        throw;
    }
    // Retention runs only after a successful backup, so a failed backup never deletes older ones.
    keepNewest(dir.absolutePath(), m, keep);
    return m;
}

void PracticeBackup::backUpSqlite(const QString& folder, BackupManifest& m, const QString& dataPath)
{
    // The checksum is taken from the blocks as they are copied when the file is copied whole.
    Sha256Digest digest;
    // The callback receives the copied bytes, and `method` tells afterwards whether those bytes
    // made up the whole file.
    const DatabaseCopy::CopyMethod method = DatabaseCopy::sqliteOnlineBackup(
        QDir(folder).filePath(PracticeDatabaseFile), dataPath, false,
        [&digest](const char* data, std::size_t size) { digest.add(data, size); });
    // The copy's sync to the disk runs beside the row counts and the checksum. The counts come
    // first: the connection that reads them may touch the file until it is closed.
    auto synced = std::async(std::launch::async, [dataPath] { DatabaseCopy::syncFile(dataPath); });
    try {
        {
            // Counted in the copy: the figures of the moment the copy was taken.
            auto copy = Connection::openSqlite(dataPath, false);
            m.dataVersion = PracticeDatabase(*copy).dataVersion().value_or(0);
            m.rowCounts = rowCounts(*copy);
            if (m.practiceName.isEmpty())
                m.practiceName = recordedName(*copy);
        }
        // The streamed digest is used only for a whole-file copy; otherwise the finished file is
        // read again once its connection is closed.
        m.sha256 = method == DatabaseCopy::CopyMethod::WholeFile ? digest.hex() : BackupManifest::sha256Of(dataPath);
    } catch (...) {
        // The sync may not outlive the file: it ends before the caller removes the copy.
        synced.wait();
        throw;
    }
    // get() rethrows any failure of the sync, so a copy that did not reach the disk fails the
    // backup.
    synced.get();
    if (m.practiceName.isEmpty())
        m.practiceName = QFileInfo(folder).fileName();
}

void PracticeBackup::backUpPostgres(const QString& folder, BackupManifest& m, const QString& dataPath)
{
    QStringList tables;
    {
        // The live connection is scoped so that it is closed before pg_dump runs.
        auto live = m_store.openPractice(folder, false);
        m.dataVersion = PracticeDatabase(*live).dataVersion().value_or(0);
        if (m.practiceName.isEmpty())
            m.practiceName = recordedName(*live);
        // Table names from the live database drive the counts below, so a table with no COPY block
        // in the dump is recorded with 0 rows.
        tables = live->tableNames();
    }
    if (m.practiceName.isEmpty())
        m.practiceName = QFileInfo(folder).fileName();
    PgTools(m_store.conninfo()).dumpSchema(m.schema, dataPath);

    // The dump is one snapshot: its rows are counted from its own COPY blocks.
    QFile f(dataPath);
    if (!f.open(QIODevice::ReadOnly))
        throw BackupError(QStringLiteral("The dump %1 cannot be read: %2").arg(native(dataPath), f.errorString()));
    // Captures the table name from a line such as COPY "schema"."table" (...) FROM stdin; and
    // depends on the quoted identifiers that dumpSchema asks for.
    static const QRegularExpression copyLine(QStringLiteral(R"re(^COPY "[^"]+"\."([^"]+)" .* FROM stdin;$)re"));
    QHash<QString, std::int64_t> counts;
    QString current;
    std::int64_t rows = 0;
    while (!f.atEnd()) {
        const QByteArray line = f.readLine();
        if (current.isEmpty()) {
            if (line.startsWith("COPY ")) {
                const auto match = copyLine.match(QString::fromUtf8(line).trimmed());
                if (match.hasMatch()) {
                    // Upper-cased to match the table names the manifest records.
                    current = match.captured(1).toUpper();
                    rows = 0;
                }
            }
        } else if (line == "\\.\n" || line == "\\.") {
            counts.insert(current, rows);
            current.clear();
        } else {
            // In the COPY text format each row is one line, so lines are counted until the
            // terminating \. line.
            ++rows;
        }
    }
    for (const QString& table : tables)
        m.rowCounts << qMakePair(table, counts.value(table, 0));
}

QList<BackupManifest> PracticeBackup::backupsIn(const QString& folder, const QString& practiceId)
{
    QList<BackupManifest> list;
    const QDir dir(folder);
    // Any file that read() rejects is skipped silently.
    for (const QString& name : dir.entryList({QStringLiteral("*") + BackupManifest::suffix()}, QDir::Files)) {
        try {
            BackupManifest m = BackupManifest::read(dir.filePath(name));
            if (practiceId.isEmpty() || m.practiceId == practiceId)
                list << m;
        } catch (const BackupError&) {
        }
    }
    // Newest first; equal times are ordered by path, so the order is the same on every call.
    std::sort(list.begin(), list.end(), [](const BackupManifest& a, const BackupManifest& b) {
        if (a.created != b.created)
            return a.created > b.created;
        return a.manifestPath > b.manifestPath;
    });
    return list;
}

void PracticeBackup::keepNewest(const QString& folder, const BackupManifest& made, int keep)
{
    // A keep of zero or less keeps every backup.
    if (keep <= 0)
        return;
    const QList<BackupManifest> all = backupsIn(folder, made.practiceId);
    // Example: with keep 3, the backup just made plus the two newest others stay; the new one is
    // not counted in `kept`.
    int kept = 0;
    for (const BackupManifest& m : all) {
        // The one just made always stays, whatever the clocks of older ones say.
        if (m.manifestPath == QFileInfo(made.manifestPath).absoluteFilePath() || kept < keep - 1) {
            if (m.manifestPath != QFileInfo(made.manifestPath).absoluteFilePath())
                ++kept;
            continue;
        }
        // Removes the data file, then the manifest, and records the manifest path for the caller.
        QFile::remove(m.dataPath());
        QFile::remove(m.manifestPath);
        m_removed << m.manifestPath;
    }
}
