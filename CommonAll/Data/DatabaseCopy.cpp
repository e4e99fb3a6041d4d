#include "DatabaseCopy.h"

#include "DataError.h"

#include <QFile>
#include <QStringList>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

namespace DatabaseCopy {

namespace {

QString sqliteText(sqlite3* db, int rc)
{
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
}

// Closes both handles and removes a half-written target when the copy did not finish.
struct BackupHandles {
    sqlite3* source = nullptr;
    sqlite3* target = nullptr;
    QString targetFile;
    bool done = false;
    ~BackupHandles()
    {
        sqlite3_close_v2(source);
        sqlite3_close_v2(target);
        if (!done)
            for (const char* suffix : {"", "-journal", "-wal", "-shm"})
                QFile::remove(targetFile + QLatin1String(suffix));
    }
};

} // namespace

void syncFile(const QString& file)
{
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY);
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    if (!synced)
        throw DataError(DataError::EngineError, QStringLiteral("The backup %1 could not be written to the disk.").arg(file));
}

void sqliteOnlineBackup(const QString& sourceFile, const QString& targetFile, bool syncToDisk)
{
    if (QFile::exists(targetFile))
        throw DataError(DataError::EngineError, QStringLiteral("The file %1 exists already.").arg(targetFile));
    BackupHandles h;
    h.targetFile = targetFile;
    int rc = sqlite3_open_v2(sourceFile.toUtf8().constData(), &h.source, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK)
        throw DataError(DataError::EngineError, QStringLiteral("Cannot open %1: %2").arg(sourceFile, sqliteText(h.source, rc)));
    sqlite3_busy_timeout(h.source, 15000);
    // Source pages read through a mapping rather than one read call each.
    sqlite3_exec(h.source, "PRAGMA mmap_size=1073741824;", nullptr, nullptr, nullptr);
    rc = sqlite3_open_v2(targetFile.toUtf8().constData(), &h.target,
                         SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK)
        throw DataError(DataError::EngineError, QStringLiteral("Cannot create %1: %2").arg(targetFile, sqliteText(h.target, rc)));
    // The target is a new file nobody else sees until it is finished: no journal is needed, and
    // one sync at the end is enough.
    sqlite3_exec(h.target, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;", nullptr, nullptr, nullptr);

    sqlite3_backup* backup = sqlite3_backup_init(h.target, "main", h.source, "main");
    if (!backup)
        throw DataError(DataError::EngineError, QStringLiteral("The backup of %1 cannot start: %2")
                                                    .arg(sourceFile, sqliteText(h.target, SQLITE_ERROR)));
    // All pages in one step: the source keeps one read snapshot throughout. Copying in slices
    // would start over each time another connection writes.
    do {
        rc = sqlite3_backup_step(backup, -1);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
            sqlite3_sleep(50);
    } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
    const int finish = sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE || finish != SQLITE_OK)
        throw DataError(DataError::EngineError, QStringLiteral("The backup of %1 into %2 failed: %3")
                                                    .arg(sourceFile, targetFile, sqliteText(h.target, rc)));
    // The copy keeps the source's WAL mode in its header; it opens like the practice did.
    rc = sqlite3_close(h.target);
    h.target = nullptr;
    if (rc != SQLITE_OK)
        throw DataError(DataError::EngineError, QStringLiteral("The backup %1 could not be closed.").arg(targetFile));
    // Written without syncs on the way: one sync now, so a finished backup is on the disk.
    if (syncToDisk)
        syncFile(targetFile);
    h.done = true;
}

ConninfoParts splitConninfo(const QString& conninfo)
{
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(conninfo.toUtf8().constData(), &error);
    if (!options) {
        const QString text = error ? QString::fromUtf8(error).trimmed() : QStringLiteral("out of memory");
        PQfreemem(error);
        throw DataError(DataError::EngineError, QStringLiteral("The connection string is not valid: %1").arg(text));
    }
    ConninfoParts parts;
    QStringList pairs;
    for (PQconninfoOption* o = options; o->keyword; ++o) {
        if (!o->val)
            continue;
        const QString key = QString::fromUtf8(o->keyword);
        QString value = QString::fromUtf8(o->val);
        if (key == u"password") {
            parts.password = value;
            continue;
        }
        value.replace(u'\\', QLatin1String("\\\\")).replace(u'\'', QLatin1String("\\'"));
        pairs << QStringLiteral("%1='%2'").arg(key, value);
    }
    PQconninfoFree(options);
    parts.withoutPassword = pairs.join(u' ');
    return parts;
}

} // namespace DatabaseCopy
