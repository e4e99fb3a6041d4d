#pragma once

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <cstdint>
#include <optional>
#include <stdexcept>

// A backup or restore that cannot go on: text() is the message for the user. Whatever the step
// had begun is undone before it is thrown.
class BackupError : public std::runtime_error
{
public:
    explicit BackupError(const QString& text) : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString& text() const { return m_text; }

private:
    QString m_text;
};

// The small file that describes one backup and makes it one: which practice, which data version,
// when, how many rows each table held, and the size and SHA-256 of the data file beside it. A data
// file without its manifest, or one that no longer matches it, is not restored.
struct BackupManifest {
    static constexpr int FormatVersion = 1;
    // The manifest's file name ends so; the data file is named like it, with ".db" (SQLite) or
    // ".sql" (a PostgreSQL dump) added.
    static QString suffix() { return QStringLiteral(".tmbackup"); }

    QString practiceName;
    QString practiceId;      // "sqlite:<folder>" or "postgresql:<schema>": which practice, for retention
    QString engine;          // "sqlite" or "postgresql"
    QString schema;          // the dumped PostgreSQL schema
    int dataVersion = 0;
    QDateTime created;       // the program's clock, local time
    QString dataFile;        // file name only, in the manifest's folder
    std::int64_t dataSize = 0;
    QString sha256;          // hex
    QList<QPair<QString, std::int64_t>> rowCounts;   // table name (upper case), rows

    QString manifestPath;    // where it was read from or written to (not stored)

    bool isPostgres() const { return engine == u"postgresql"; }
    QString dataPath() const;
    std::int64_t rowCount(const QString& table) const;

    // Reads the manifest at `path`, or the one beside a data file named in `path`. Throws
    // BackupError ("... is not a backup of a practice.") for anything else.
    static BackupManifest read(const QString& path);
    // Written whole or not at all.
    void write(const QString& path) const;

    // The data file matches its size and checksum; throws BackupError naming the damage.
    void verifyData() const;

    static QString sha256Of(const QString& file);
};
