/*
 * Turns the New Practice dialog's name and path into a listed practice folder. create() checks
 * both fields, resolves the typed path against the session root, makes the folder and tests
 * rights, then branches on what PracticeStore::content() finds there. Existing practice data is
 * opened after a yes, scheduling-only data gets its missing tables, and an empty folder gets a
 * full creation through PracticeCreator. The optional status callback shows the wait text and is
 * cleared with an empty string; folder() is set only when create() returns true.
 */
#include "NewPractice.h"

#include "DataConnector.h"
#include "DataError.h"
#include "MessageBoxes.h"
#include "PracticeCreator.h"
#include "PracticeList.h"
#include "PracticeStore.h"
#include "ShellSession.h"

#include <QDir>
#include <QFileInfo>

NewPractice::NewPractice(ShellSession& session, QString presetPath)
    : m_session(session), m_preset(std::move(presetPath)), m_schema(practiceSchema())
{
}

QString NewPractice::existsQuestion(const QString& path)
{
    return QStringLiteral("Data already exists in directory: \"") + path + QStringLiteral("\".\n")
           + QStringLiteral("If you continue, that data will be opened.\n\n") + QStringLiteral("Do you want to continue?");
}

QString NewPractice::rootPath() const { return m_session.rootPath(); }

QString NewPractice::resolve(const QString& path) const
{
    // An empty result ends here; a relative path is joined to rootPath(), so "Smith" under root R
    // means R/Smith, and either kind is cleaned and normalized the way PracticeList stores paths.
    const QString p = DataConnector::normalizePath(path);
    if (p.isEmpty())
        return {};
    if (QDir::isAbsolutePath(p))
        return PracticeList::normalizedPath(QDir::cleanPath(p));
    return PracticeList::normalizedPath(QDir::cleanPath(QDir(rootPath()).filePath(p)));
}

bool NewPractice::create(const QString& name, const QString& path)
{
    MessageBoxes& boxes = m_session.boxes();
    const QString title = name.trimmed();
    if (title.isEmpty()) {
        boxes.error(noNameMessage());
        return false;
    }
    if (path.trimmed().isEmpty()) {
        boxes.error(noPathMessage());
        return false;
    }
    // Clears any earlier wait text before the work starts.
    if (m_status)
        m_status(QString());
    const QString folder = resolve(path);
    // Recorded before mkpath so that a failure removes only a folder made by this call;
    // QDir::rmdir removes only an empty directory.
    const bool folderExisted = QFileInfo(folder).isDir();
    if (!QDir().mkpath(folder) || !DataConnector::checkRights(folder)) {
        if (!folderExisted)
            QDir().rmdir(folder);
        boxes.error(QStringLiteral("You do not have rights to this data path."));
        return false;
    }

    PracticeStore& store = m_session.store();
    PracticeList& list = m_session.practiceList();
    bool listed = false;   // the entry made here, to be taken back on failure
    try {
        switch (store.content(folder)) {
        case PracticeStore::Content::Practice:
            if (boxes.askYesNo(existsQuestion(folder)) != MessageBoxes::Yes)
                return false;
            if (m_status)
                m_status(updatingStatus());
            // A folder that is already listed is not added a second time; add() refusing the name
            // ends with false.
            if (!list.findByPath(folder) && !list.add(title, folder, boxes))
                return false;
            m_folder = folder;
            return true;
        case PracticeStore::Content::Invalid:
            boxes.error(invalidDataMessage());
            return false;
        case PracticeStore::Content::SchedulingOnly:
            if (m_status)
                m_status(creatingStatus());
            // Throws DataError on failure, which the handler below turns into a message.
            PracticeCreator(store, m_session.settings()).completeSchedulingData(folder, m_schema);
            if (!list.findByPath(folder) && !list.add(title, folder, boxes))
                return false;
            m_folder = folder;
            return true;
        case PracticeStore::Content::None:
            break;
        }

        // The row is added before any database is made, so a refused name stops early; `listed`
        // marks the row for removal if a DataError follows.
        if (!list.add(title, folder, boxes))
            return false;
        listed = true;
        if (m_status)
            m_status(creatingStatus());
        // A failed step has already been undone by the creator; here the list row and a folder
        // made by this call go too.
        if (const auto failed = PracticeCreator(store, m_session.settings()).create(folder, m_schema)) {
            list.removePath(folder);
            if (!folderExisted)
                QDir().rmdir(folder);
            if (m_status)
                m_status(QString());
            boxes.error(PracticeCreator::failureMessage(*failed));
            return false;
        }
    } catch (const DataError& e) {
        // A failure while removing the row is swallowed, so the user sees the original error text.
        try {
            if (listed)
                list.removePath(folder);
        } catch (const DataError&) {
        }
        if (m_status)
            m_status(QString());
        boxes.error(e.text());
        return false;
    }
    if (m_status)
        m_status(QString());
    m_folder = folder;
    return true;
}
