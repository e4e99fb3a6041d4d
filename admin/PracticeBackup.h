#pragma once

#include "BackupManifest.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <cstdint>

class Clock;
class Connection;
class PracticeStore;

// Backing up one practice into a folder: on SQLite a copy of the database through the engine's
// online backup (the practice stays open; other workstations keep working), on PostgreSQL a dump
// of the practice's schema. Each backup is a dated data file with its manifest; afterwards only the
// newest `keep` backups of the same practice stay in that folder.
class PracticeBackup
{
public:
    PracticeBackup(PracticeStore& store, const Clock& clock);

    // Throws BackupError with the message for the user; a failed backup leaves nothing behind and
    // removes no older backup. `practiceName`: the name the practice list shows (else the
    // practice's own record, else the folder's name). `keep` <= 0 keeps every backup.
    BackupManifest run(const QString& practiceFolder, const QString& targetFolder, int keep,
                       const QString& practiceName = {});

    // What the last run removed for the retention (manifest paths).
    const QStringList& removed() const { return m_removed; }

    // The backups in `folder`, newest first; with `practiceId` only that practice's. Files that do
    // not read as manifests are left out.
    static QList<BackupManifest> backupsIn(const QString& folder, const QString& practiceId = {});

    // Rows of every table of the practice, by upper-case table name.
    static QList<QPair<QString, std::int64_t>> rowCounts(Connection& c);
    // The practice's name from its own record, for a backup that is given none.
    static QString recordedName(Connection& c);

    // The option that says how many backups are kept.
    static QString keepOption() { return QStringLiteral("Backup_Count"); }

private:
    void backUpSqlite(const QString& practiceFolder, BackupManifest& m, const QString& dataPath);
    void backUpPostgres(const QString& practiceFolder, BackupManifest& m, const QString& dataPath);
    void keepNewest(const QString& folder, const BackupManifest& made, int keep);

    PracticeStore& m_store;
    const Clock& m_clock;
    QStringList m_removed;
};
