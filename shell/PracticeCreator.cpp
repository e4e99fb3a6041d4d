/*
 * Builds a practice database in stages and, when any stage fails, removes what the attempt
 * created. create() advances a Step marker before each stage so the caught DataError maps to the
 * stage that failed, and failureMessage() turns that Step into the user's text.
 * completeSchedulingData() only adds schema tables the scheduling database lacks.
 */
#include "PracticeCreator.h"

#include "DataConnector.h"
#include "DataError.h"
#include "DictionarySetup.h"
#include "PracticeDatabase.h"
#include "PracticeStore.h"
#include "ProcedureRegistry.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QSet>

QString PracticeCreator::failureMessage(Step step)
{
    switch (step) {
    case Step::Database:
        return QStringLiteral("Could not create the Database Dictionary. Please check your settings and try again.");
    case Step::Properties:
        return QStringLiteral("Could not update the Database Dictionary Settings. Please check your settings and try again.");
    case Step::Tables:
        return QStringLiteral("Could not create the tables. Please check your settings and try again.");
    case Step::Users:
        return QStringLiteral("Could not setup users in the database. Please check your settings and try again.");
    case Step::Rights:
        return QStringLiteral("Could not setup users rights in the database. Please check your settings and try again.");
    case Step::Procedures:
        return QStringLiteral("Could not setup stored procedures in the database. Please check your settings and try again.");
    }
    // Reached only for a value outside the enumeration.
    return {};
}

std::optional<PracticeCreator::Step> PracticeCreator::create(const QString& folderPath, const SchemaTables& schema,
                                                             QString* detail)
{
    const QString folder = DataConnector::practiceFolder(folderPath);
    // The folder's existence and file names are captured before anything is opened, so the undo
    // deletes only files that appeared during this call, and the folder only when it was made
    // here.
    const bool folderExisted = QDir(folder).exists();
    const QSet<QString> before = [&] {
        const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
        return QSet<QString>(names.begin(), names.end());
    }();

    // Set before each stage, so after an exception it names the stage that threw; a failure while
    // opening the connection stays Database.
    Step step = Step::Database;
    try {
        std::unique_ptr<Connection> c = m_store.openPractice(folder, true);
        // Every step in one transaction: a creation cut short (the program killed, the power gone)
        // leaves an empty database, which is no practice and is simply made again.
        Transaction tx(*c);
        step = Step::Properties;
        DictionarySetup dictionary(*c);
        dictionary.setProperties(folder);
        step = Step::Tables;
        PracticeDatabase(*c).create(schema);
        step = Step::Users;
        dictionary.createUsers(m_settings);
        step = Step::Rights;
        dictionary.grantRights(schema);
        step = Step::Procedures;
        // A missing procedure throws, so the transaction is never committed and the undo below
        // runs.
        if (!c->procedures().contains(QStringLiteral("SP_SETAMOUNTANDFDOS")))
            throw DataError(DataError::UnknownProcedure, QStringLiteral("The practice procedures are not registered."));
        tx.commit();
        return std::nullopt;
    } catch (const DataError& e) {
        // `detail` is optional; with nullptr only the warning log gets the engine's text.
        if (detail)
            *detail = e.text();
        qWarning().noquote() << "Creating the practice in" << folder << "failed:" << e.text();
    }

    // Undo: the database first (its connection is closed by now), then what appeared in the folder.
    try {
        // A failed drop is only logged; the file clean-up and the returned Step still follow.
        m_store.dropPractice(folder);
    } catch (const DataError& e) {
        qWarning().noquote() << "Removing the half-created practice failed:" << e.text();
    }
    // Only names absent from the earlier listing are deleted, so files that were in the folder
    // before stay.
    const QStringList after = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : after)
        if (!before.contains(name))
            QFile::remove(QDir(folder).filePath(name));
    if (!folderExisted)
        QDir().rmdir(folder);
    return step;
}

void PracticeCreator::completeSchedulingData(const QString& folder, const SchemaTables& schema)
{
    std::unique_ptr<Connection> c = m_store.openPractice(folder, false);
    SchemaTables missing;
    for (const SchemaTable& t : schema)
        if (!c->hasTable(t.def.name))
            missing << t;
    PracticeDatabase(*c).create(missing);
}
