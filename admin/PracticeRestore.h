#pragma once

#include "BackupManifest.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

class Connection;
class PracticeStore;

// Restoring a backup: always first into a practice of its own, which is verified (the engine's
// integrity check, the data version, the row counts of the manifest and the practice check); only
// a restore that passes stays, or takes the place of the current practice. Whatever fails leaves
// every existing practice as it was.
class PracticeRestore
{
public:
    explicit PracticeRestore(PracticeStore& store);

    // The backup at `path` (its manifest or its data file), checked: a backup of a practice, on this
    // engine, whole (size and checksum), and of a data version this program reads. Throws
    // BackupError with the message for the user.
    BackupManifest inspect(const QString& path);

    // Restores into a folder that does not exist or is empty (on PostgreSQL: a schema that does
    // not exist or is empty). Throws BackupError; the folder then holds nothing new.
    void restoreInto(const BackupManifest& backup, const QString& folder);

    // Restores beside the practice in `folder`, verifies, then puts it in place of that practice,
    // whose data is set aside until the practice next starts. No one may have the practice open.
    void replace(const BackupManifest& backup, const QString& folder, const QDateTime& when);
    // The two steps of replace(), for a window that asks in between: the verified restore beside
    // the practice (its folder is returned), then putting it in place or dropping it.
    QString restoreBeside(const BackupManifest& backup, const QString& folder, const QDateTime& when);
    void putInPlace(const QString& restoredFolder, const QString& folder, const QDateTime& when);
    void discard(const QString& restoredFolder);
    // The folder the restore of replace() is made in first.
    static QString restoreFolderFor(const QString& folder, const QDateTime& when);

    // What is wrong with a restored practice; empty when it passes.
    QStringList verify(Connection& c, const BackupManifest& backup);

    static QString refusedMessage(const QStringList& problems);

private:
    // Put the backup's data into the new practice of `folder`; throw on failure.
    void loadSqlite(const BackupManifest& backup, const QString& folder);
    void loadPostgres(const BackupManifest& backup, const QString& folder);
    void removeRestored(const QString& folder, bool folderMade);

    PracticeStore& m_store;
};
