/*
 * Backs the Open Practice dialog by keeping a copy of the practice list, reloaded after each
 * delete, tutorial add and new practice. chosenPath() is set when OK accepts a row or a new
 * practice is created. Row arguments index the copied entries, and an out-of-range row gives an
 * empty hint or false.
 */
#include "OpenPractice.h"

#include "PermissionItems.h"
#include "DataError.h"
#include "MessageBoxes.h"
#include "NewPractice.h"
#include "PracticeStore.h"
#include "SecuritySession.h"
#include "ShellSession.h"
#include "TutorialPractice.h"

OpenPractice::OpenPractice(ShellSession& session) : m_session(session) { reload(); }

OpenPractice::~OpenPractice() = default;

void OpenPractice::reload()
{
    try {
        m_entries = m_session.practiceList().entries();
    } catch (const DataError& e) {
        // A list that cannot be read leaves the dialog empty once the error is shown.
        m_entries.clear();
        m_session.boxes().error(e.text());
    }
}

QString OpenPractice::hint(int row) const
{
    if (row < 0 || row >= m_entries.size())
        return {};
    const PracticeEntry& e = m_entries[row];
    return QStringLiteral("The data for \"") + e.name + QStringLiteral("\" is found in directory ") + e.path;
}

bool OpenPractice::ok(int row)
{
    if (row < 0 || row >= m_entries.size())
        return false;
    // Any active override mode is left on OK, even when the check below then refuses the row.
    if (SecuritySession* security = m_session.security(); security && security->overrideMode())
        security->leaveOverride();
    const QString folder = m_entries[row].path;
    // Accounting data, or data of the scheduling program alone (its accounting data is made at open).
    PracticeStore& store = m_session.store();
    // Either options table makes the folder acceptable; hasTable() also gives false when the data
    // cannot be opened at all.
    if (!store.hasTable(folder, QStringLiteral("KVOPT")) && !store.hasTable(folder, QStringLiteral("DQOPT"))) {
        m_session.boxes().error(missingDataMessage());
        return false;
    }
    m_chosen = folder;
    return true;
}

bool OpenPractice::remove(int row)
{
    if (row < 0 || row >= m_entries.size())
        return false;
    if (!m_session.checkPermission(PermissionItems::DeletePractice))
        return false;
    // No is the default button.
    if (m_session.boxes().askYesNo(deleteQuestion(), QString(), MessageBoxes::No) != MessageBoxes::Yes)
        return false;
    try {
        m_session.practiceList().remove(m_entries[row]);
    } catch (const DataError& e) {
        m_session.boxes().error(e.text());
        return false;
    }
    reload();
    return true;
}

bool OpenPractice::addTutorial()
{
    bool listed = false;
    try {
        // A DataError is shown, the list is still reloaded, and false is returned.
        listed = m_session.tutorial()->add();
    } catch (const DataError& e) {
        m_session.boxes().error(e.text());
    }
    reload();
    return listed;
}

std::unique_ptr<NewPractice> OpenPractice::newPractice() { return std::make_unique<NewPractice>(m_session); }

void OpenPractice::newCreated(const QString& folder)
{
    // Normalized as the list stores paths, so it compares equal to the new entry's path.
    m_chosen = PracticeList::normalizedPath(folder);
    reload();
}
