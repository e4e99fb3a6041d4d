#pragma once

#include "SchemaTable.h"

#include <QString>
#include <functional>

class ShellSession;

// The New Practice dialog's logic ("Create a new set of data"): the name and folder of a new
// practice, and its creation with every message. A failure leaves neither files nor a list entry.
class NewPractice
{
public:
    // `presetPath`: the folder of scheduling data that needs its accounting data (start of the
    // dialog on that path).
    explicit NewPractice(ShellSession& session, QString presetPath = {});

    static QString caption() { return QStringLiteral("Create a new set of data"); }
    static QString nameLabel() { return QStringLiteral("Enter the practice or doctor's name to identify this set of data:"); }
    static QString pathLabel() { return QStringLiteral("Enter the data path:"); }
    static QString browseCaption() { return QStringLiteral("Which Data Directory?"); }
    static QString noNameMessage() { return QStringLiteral("A practice name must be entered before creating new data"); }
    static QString noPathMessage() { return QStringLiteral("A data path must be entered before creating new data"); }
    static QString invalidDataMessage() { return QStringLiteral("There is existing data that is invalid.  Unable to continue."); }
    static QString existsQuestion(const QString& path);
    static QString updatingStatus() { return QStringLiteral("Updating Data\rPlease Wait..."); }
    static QString creatingStatus() { return QStringLiteral("Creating Data\rPlease Wait..."); }

    // Shown before the path field: a relative path lies under it.
    QString rootPath() const;
    const QString& presetPath() const { return m_preset; }
    // The folder a typed path means.
    QString resolve(const QString& path) const;

    // Create. True: the dialog closes and folder() is the practice to open (new, or existing data
    // the user chose to open).
    bool create(const QString& name, const QString& path);
    const QString& folder() const { return m_folder; }

    // The tables a new practice gets (tests give a broken set to see a failure undone).
    void setSchema(const SchemaTables& schema) { m_schema = schema; }
    // The wait text while data is made ("Creating Data\rPlease Wait..."); empty when done.
    void setStatus(std::function<void(const QString&)> status) { m_status = std::move(status); }

private:
    ShellSession& m_session;
    QString m_preset;
    QString m_folder;
    SchemaTables m_schema;
    std::function<void(const QString&)> m_status;
};
