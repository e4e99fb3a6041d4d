#pragma once

#include "CollectionItemStatus.h"
#include "Currency.h"

#include <QString>
#include <cstdint>

class Connection;
class Session;

// The one routine that puts an account on the collection list when a statement or a claim is
// challenged. Statement management, the statement edit window, the claim list and the claim edit
// window all come through here, so an item made by any of them looks the same and a second
// challenge of the same thing never makes a second open item.
namespace CollectionChallenge {

// What the item is made of.
struct Item {
    ResponsibleType type = ResponsibleType::Patient;
    QString responsibleParty;   // the guarantor's chart, or the carrier for Insurance
    QString guarantor;
    QString patient;
    std::int64_t statement = 0;
    std::int64_t claim = 0;
    QString carrier;
    Currency claimTotal;         // Insurance only
    Currency insuranceEstimate;  // Insurance only: what the carrier still owes on the claim
    Currency balance;            // Patient only: the guarantor's remainder
    QString groupNumber, policyNumber;
    QString assignedUser;
    QString notes;               // Office Notes; empty: "Challenged: " and the date and time
};

// Whether an open item names the same responsible party, guarantor, patient, claim and statement
// (the duplicate rule of the challenge and of the tickler dialog). `exceptItem` leaves out the
// item being edited.
bool openDuplicate(Connection& c, const QString& responsibleParty, const QString& guarantor, const QString& patient,
                   std::int64_t claim, std::int64_t statement, std::int64_t exceptItem = 0);

// Appends the open item unless a duplicate is open; answers the new Item Number, or 0 when a
// duplicate made it unnecessary. Within the caller's transaction.
std::int64_t add(Session& session, const Item& item);

// What a carrier in a claim's payer position (1..3) has still to pay on it: the remainders of the
// claim's charges that carrier is responsible for and has not finished paying.
Currency claimOutstanding(Connection& c, std::int64_t claim, int position);

// A statement set to Challenge: its guarantor goes on the list with the guarantor's remainder
// (computed when the patient row holds none) when that is not zero. Answers the new item, or 0.
std::int64_t challengeStatement(Session& session, std::int64_t statement);

// A claim's payer position set to Challenge: an insurance item for the claim and the position's
// carrier, with the case's group and policy numbers of that position, when the carrier still owes
// something on the claim. Answers the new item, or 0.
std::int64_t challengeClaim(Session& session, std::int64_t claim, int position);

} // namespace CollectionChallenge
