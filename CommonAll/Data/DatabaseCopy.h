#pragma once

#include <QString>
#include <cstddef>
#include <functional>

// What the backup of a practice needs from the engines, kept here because only this folder talks
// to the engines' own interfaces.
namespace DatabaseCopy {

// Copies the SQLite database `sourceFile` into the new file `targetFile` as one moment of it, so
// the copy is consistent while other connections keep writing: the file in large blocks under a
// read transaction that keeps it unchanged (after a checkpoint that empties the WAL), or, when
// that moment cannot be had, the engine's online backup page by page. The source's data is only
// read. Throws DataError with the engine's text; a failed copy leaves no target file behind.
// With `syncToDisk` false the caller syncs the copy (syncFile) before it reports the copy as made,
// so that it can do other work meanwhile. A whole-file copy hands every block, in order, to `seen`
// (on another thread, beside the writing): a checksum of the copy without reading it again.
// Answers which way the copy was made (`seen` saw the whole file only for WholeFile).
enum class CopyMethod { WholeFile, PageByPage };
using BlockSink = std::function<void(const char* data, std::size_t size)>;
CopyMethod sqliteOnlineBackup(const QString& sourceFile, const QString& targetFile, bool syncToDisk = true,
                              const BlockSink& seen = {});

// Forces a file's data to the disk. Throws DataError when the system refuses.
void syncFile(const QString& file);

// A PostgreSQL connection string split for a program started by us: the string without its
// password (it may be shown on a command line) and the password (handed over in the environment).
// Throws DataError when the text is not a connection string.
struct ConninfoParts {
    QString withoutPassword;
    QString password;
};
ConninfoParts splitConninfo(const QString& conninfo);

} // namespace DatabaseCopy
