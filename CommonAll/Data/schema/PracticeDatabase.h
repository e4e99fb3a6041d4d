#pragma once

#include "Connection.h"
#include "DataError.h"
#include "SchemaTable.h"
#include "Value.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

// The practice data as a whole: creating a new practice from the schema, telling which data
// version a practice is at, and bringing an older one up to date.
class PracticeDatabase
{
public:
    // The data version this program reads and writes.
    static constexpr int CurrentDataVersion = 26;

    static QString incompatibleDataMessage() { return QStringLiteral("This data is not compatible with this program."); }
    static QString upgradeFailedMessage() { return QStringLiteral("The conversion process did not complete successfully."); }

    // Every connection opened afterwards carries the practice's stored procedures. Call once at
    // start, before the first practice is opened.
    static void registerProcedures();

    explicit PracticeDatabase(Connection& c) : m_c(c) {}

    // Whether the database holds a practice: its options and case tables.
    bool exists();

    // Creates the practice in an empty database, in one transaction: every table of the schema that
    // belongs in a practice with its indexes, the audit triggers, the options row of a new practice
    // and the default practice settings; installs the stored procedures on this connection. On any
    // failure nothing is left behind and the engine's error is thrown.
    void create(const SchemaTables& schema = practiceSchema());

    // "Data Version Number" of the options row; nullopt when the practice has no options row.
    // Throws DataError(UnknownTable) when there is no options table.
    std::optional<int> dataVersion();

    enum class VersionState {
        Current,        // opens as it is
        Upgradable,     // 2 to 25: upgrade() first
        Incompatible,   // 1, no version, or newer than this program: refused with incompatibleDataMessage()
    };
    static VersionState versionState(std::optional<int> version);

    // What an upgrade did, for the log.
    struct UpgradeReport {
        int fromVersion = 0;
        QStringList createdTables;
        QStringList addedColumns;    // "KVOPT.Copay_Remainder"
        QStringList createdIndexes;  // "KVPAT.IDXFLAG"
        QStringList triggers;        // created or replaced
        QStringList settingsAdded;   // "38" ...
    };
    // Brings an upgradable practice to the current version in one transaction: creates missing
    // tables, adds missing columns at the end of their tables (columns the schema does not know are
    // kept), creates missing and rebuilds changed indexes, puts the audit triggers in place, adds the
    // missing default settings and stamps the current version. Throws UpgradeError when the version
    // is not upgradable or a step fails; then nothing has changed.
    UpgradeReport upgrade();

    // The options row of a new practice: each option with the value it starts with. Options not
    // listed take their column's default, and otherwise start empty.
    static const QList<std::pair<QString, Value>>& newOptionValues();

    // Practice settings written with a new practice (Setting ID, Value): the claim transmission and
    // claim change clean-ups, on, after 60 and 90 days.
    static const QList<std::pair<int, QString>>& defaultSettings();

    // The file name given to the backup utility option of a new practice.
    static QString defaultBackupProgram() { return QStringLiteral("TollmarkBackup"); }

private:
    void createTables(const SchemaTables& schema);
    void insertOptionsRow();
    QStringList insertMissingSettings();
    void installProcedures();

    Connection& m_c;
};

// A refused or failed upgrade: text() is the message for the user, detail() what went wrong.
class UpgradeError : public DataError
{
public:
    UpgradeError(const QString& message, QString detail)
        : DataError(DataError::BadState, message), m_detail(std::move(detail)) {}
    const QString& detail() const { return m_detail; }

private:
    QString m_detail;
};
