#pragma once

#include "CollectionItemStatus.h"

#include <QDate>
#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

class Connection;
class Session;

// What the collection list does to items already on it: status and follow-up date changes,
// deletion and purge, reassignment, and the patient flag In Collections that follows them.
namespace WorkListItems {

// "Change Status/Follow Up Dates".
struct StatusChange {
    enum class Scope { All, Selected };
    Scope scope = Scope::Selected;
    std::optional<CollectionItemStatus> from;   // " Status From "
    bool anyFrom = false;                       // "Any status type"
    std::optional<CollectionItemStatus> to;     // " Status To "
    QDate followUp;                             // "New Follow Up Date:"; empty: unchanged

    // The refusal when neither a whole status pair nor a follow-up date is given.
    std::optional<QString> check() const;

    // Checks, asks the ALL question for that scope, and changes `items` (every listed item for
    // All, the selected ones otherwise) in one transaction. Answers how many items changed; nullopt
    // when refused or stopped (the message has been shown, nothing changed).
    std::optional<int> run(Session& session, const QList<std::int64_t>& items) const;
    // The change itself, without questions: for callers that have asked already.
    int apply(Session& session, const QList<std::int64_t>& items) const;
};

inline const QString AllQuestion = QStringLiteral("You have selected ALL Ticklers. Do you want to continue?");
inline const QString PurgeQuestion = QStringLiteral(
    "Deleting a 'Deleted' Collection List item will purge the record from the file.\n\nAre you sure you want to "
    "delete the item(s)?");
inline const QString DeleteQuestion = QStringLiteral(
    "Deleting a Collection List item will only change the undeleted item(s) to Deleted.\nThis will remove the "
    "item(s) from the active list.\n\nAre you sure you want to delete the item(s)?");

// Delete: with one Deleted item selected, or several while the list shows deleted items only, the
// Deleted ones among them leave the file (purge); otherwise they become Deleted. Asks first;
// answers how many items were purged or marked, nullopt when not allowed or answered No.
std::optional<int> deleteItems(Session& session, const QList<std::int64_t>& items, bool listShowsDeletedOnly);

// Reassign: the items go to another user, checked as checkedAssignee does. Answers how many;
// nullopt when refused or not allowed.
std::optional<int> reassign(Session& session, const QList<std::int64_t>& items, const QString& user);

// What the refusal of an unknown user says was not done, by the command that was refused.
inline const QString NotReassigned = QStringLiteral("The items were not reassigned.");
inline const QString NotAdded = QStringLiteral("The items were not added.");
inline const QString NotSaved = QStringLiteral("The tickler item was not saved.");
QString unknownUserMessage(const QString& user, const QString& notDone = NotReassigned);

// The one check of an "Assign To:" code, made before anything is written: a code that names no
// user of the practice is refused (an item assigned to nobody who can log in would never be
// worked), as is an empty one where the practice requires an assignee. Answers the code as stored
// (empty for nobody); nullopt when refused, with the message shown.
std::optional<QString> checkedAssignee(Session& session, const QString& user, const QString& notDone);

// The practice's user whose code is `code` in any letter case: the code as stored; nullopt when none.
std::optional<QString> userCode(Connection& c, const QString& code);

// Whether a person is in collections: a tracer of the person (as responsible party or as patient)
// refers to an open item of a guarantor.
bool inCollections(Connection& c, const QString& chart);
// Stores that answer in the patient row when it differs. Within the caller's transaction.
void updateInCollections(Connection& c, const QString& chart);

} // namespace WorkListItems
