#pragma once

#include "SchemaTable.h"

#include <QString>
#include <QStringList>
#include <optional>

class PracticeStore;
class Settings;

// Makes the database of a new practice in a folder, step by step: the database, its dictionary
// properties, the tables with their indexes and audit triggers, the fixed users and groups, their
// rights, and the stored procedures. A step that fails leaves nothing behind: the database (and
// every file the creation put into the folder, the folder itself when it was made here) goes again.
// All steps are one database transaction, so a creation cut short leaves at most an empty database.
class PracticeCreator
{
public:
    enum class Step { Database, Properties, Tables, Users, Rights, Procedures };
    // The message of a failed step.
    static QString failureMessage(Step step);

    PracticeCreator(PracticeStore& store, Settings& settings) : m_store(store), m_settings(settings) {}

    // Nothing on success; else the step that failed (everything undone). `detail` receives the
    // engine's text of the failure.
    std::optional<Step> create(const QString& folder, const SchemaTables& schema = practiceSchema(),
                               QString* detail = nullptr);

    // A folder with scheduling data only: the accounting tables it lacks are added, in one
    // transaction. Throws DataError.
    void completeSchedulingData(const QString& folder, const SchemaTables& schema = practiceSchema());

private:
    PracticeStore& m_store;
    Settings& m_settings;
};
