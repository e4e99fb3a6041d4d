#include "DatabaseCopy.h"

#include "DataError.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <unistd.h>
#include <vector>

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
    int targetFd = -1;
    bool done = false;
    ~BackupHandles()
    {
        if (targetFd >= 0)
            ::close(targetFd);
        sqlite3_close_v2(source);
        sqlite3_close_v2(target);
        if (!done)
            for (const char* suffix : {"", "-journal", "-wal", "-shm"})
                QFile::remove(targetFile + QLatin1String(suffix));
    }
};

// The practice file copied in large blocks while a read transaction pins it, instead of page by
// page through the engine's backup (tens of thousands of small writes). The file itself is one
// consistent moment only when nothing can change it during the copy:
//  - in WAL mode, the reader must read the database file alone: the WAL is checkpointed and
//    emptied first, and the copy goes ahead only if it is still empty once the read transaction
//    holds. A reader that started on an empty WAL keeps every checkpoint out of the file until it
//    ends; writers meanwhile only append to the WAL, which the copy does not need.
//  - in the other journal modes the reader's shared lock keeps writers out of the file.
// The file is read through the engine's own handle: a descriptor of ours on the same file,
// closed while the engine holds its locks, would drop those locks (POSIX record locks).
// Answers false, having written nothing, when the moment cannot be pinned that way (another
// workstation busy at the checkpoint, or a write between it and the read transaction).
bool copyPinnedFile(sqlite3* source, const QString& targetFile, int& targetFd, const BlockSink& seen)
{
    auto text = [&](const char* sql) -> QByteArray {
        sqlite3_stmt* st = nullptr;
        QByteArray value;
        if (sqlite3_prepare_v2(source, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            value = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        return value.toLower();
    };
    const bool wal = text("PRAGMA journal_mode") == "wal";
    if (wal) {
        // Short: under another workstation's steady writing the page copy is the better way anyway.
        sqlite3_busy_timeout(source, 250);
        const int rc = sqlite3_wal_checkpoint_v2(source, "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
        sqlite3_busy_timeout(source, 15000);
        if (rc != SQLITE_OK)
            return false;
    }
    if (sqlite3_exec(source, "BEGIN; SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_exec(source, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    struct EndRead {
        sqlite3* db;
        ~EndRead() { sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr); }
    } endRead{source};
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(source, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file || !file->pMethods)
        return false;
    if (wal) {
        const char* name = sqlite3_db_filename(source, "main");
        const QFileInfo walFile(QString::fromUtf8(name) + QStringLiteral("-wal"));
        if (walFile.exists() && walFile.size() != 0)
            return false;
    }
    sqlite3_int64 size = 0;
    if (file->pMethods->xFileSize(file, &size) != SQLITE_OK)
        return false;

    targetFd = ::open(QFile::encodeName(targetFile).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (targetFd < 0)
        throw DataError(DataError::EngineError, QStringLiteral("Cannot create %1: %2").arg(targetFile, QString::fromLocal8Bit(std::strerror(errno))));
    // Two buffers: `seen` takes in one block on another thread while the next is read and written.
    constexpr sqlite3_int64 Block = 8 << 20;
    std::vector<char> buffers[2];
    for (auto& b : buffers)
        b.resize(std::size_t(std::min(Block, std::max<sqlite3_int64>(size, 1))));
    std::future<void> taking;
    struct Wait {
        std::future<void>& f;
        ~Wait()
        {
            if (f.valid())
                f.wait();
        }
    } wait{taking};
    int k = 0;
    for (sqlite3_int64 at = 0; at < size; k ^= 1) {
        std::vector<char>& buffer = buffers[k];
        const int n = int(std::min<sqlite3_int64>(sqlite3_int64(buffer.size()), size - at));
        if (file->pMethods->xRead(file, buffer.data(), n, at) != SQLITE_OK)
            throw DataError(DataError::EngineError, QStringLiteral("The practice file could not be read for the backup."));
        if (seen) {
            if (taking.valid())
                taking.get();
            taking = std::async(std::launch::async, [&seen, &buffer, n] { seen(buffer.data(), std::size_t(n)); });
        }
        for (int done = 0; done < n;) {
            const ssize_t w = ::write(targetFd, buffer.data() + done, std::size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                throw DataError(DataError::EngineError, QStringLiteral("The backup %1 could not be written: %2")
                                                            .arg(targetFile, QString::fromLocal8Bit(std::strerror(w < 0 ? errno : ENOSPC))));
            done += int(w);
        }
        at += n;
    }
    if (taking.valid())
        taking.get();
    return true;
}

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

CopyMethod sqliteOnlineBackup(const QString& sourceFile, const QString& targetFile, bool syncToDisk, const BlockSink& seen)
{
    if (QFile::exists(targetFile))
        throw DataError(DataError::EngineError, QStringLiteral("The file %1 exists already.").arg(targetFile));
    BackupHandles h;
    h.targetFile = targetFile;
    // Read-write for the checkpoint of the pinned copy; read-only (page copy only) when refused.
    int rc = sqlite3_open_v2(sourceFile.toUtf8().constData(), &h.source, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    const bool writable = rc == SQLITE_OK;
    if (!writable) {
        sqlite3_close_v2(h.source);
        h.source = nullptr;
        rc = sqlite3_open_v2(sourceFile.toUtf8().constData(), &h.source, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    }
    if (rc != SQLITE_OK)
        throw DataError(DataError::EngineError, QStringLiteral("Cannot open %1: %2").arg(sourceFile, sqliteText(h.source, rc)));
    sqlite3_busy_timeout(h.source, 15000);
    // Source pages read through a mapping rather than one read call each.
    sqlite3_exec(h.source, "PRAGMA mmap_size=1073741824;", nullptr, nullptr, nullptr);

    if (writable && copyPinnedFile(h.source, targetFile, h.targetFd, seen)) {
        rc = ::close(h.targetFd);
        h.targetFd = -1;
        if (rc != 0)
            throw DataError(DataError::EngineError, QStringLiteral("The backup %1 could not be closed.").arg(targetFile));
        if (syncToDisk)
            syncFile(targetFile);
        h.done = true;
        return CopyMethod::WholeFile;
    }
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
    return CopyMethod::PageByPage;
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
