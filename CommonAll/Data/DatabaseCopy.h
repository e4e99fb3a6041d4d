#pragma once

#include <QString>

// What the backup of a practice needs from the engines, kept here because only this folder talks
// to the engines' own interfaces.
namespace DatabaseCopy {

// Copies the SQLite database `sourceFile` into the new file `targetFile` through the engine's
// online backup: one read snapshot of the source, so the copy is consistent while other
// connections keep writing. The source is only read. Throws DataError with the engine's text;
// a failed copy leaves no target file behind. With `syncToDisk` false the caller syncs the copy
// (syncFile) before it reports the copy as made, so that it can do other work meanwhile.
void sqliteOnlineBackup(const QString& sourceFile, const QString& targetFile, bool syncToDisk = true);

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
