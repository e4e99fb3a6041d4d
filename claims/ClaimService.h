#pragma once

#include "Currency.h"

#include <QDate>
#include <QList>
#include <QSet>
#include <cstdint>

class Connection;

// The claim rules other modules call when transactions of a claim change: a claim's Amount (the
// sum of its transactions' amounts, rounded to cents) and First Date of Service (their earliest
// Date From), and what becomes of a claim after its transactions were deleted or moved.
namespace Claims {

// Whether KVCLA holds the claim.
bool exists(Connection& c, std::int64_t claimNumber);
// How many KVTRN rows carry the claim number.
std::int64_t transactionCount(Connection& c, std::int64_t claimNumber);

// Amount and First Date of Service of one claim recomputed from its transactions
// ("EXECUTE PROCEDURE SP_SETAMOUNTANDFDOS(n, 0)"). False, and nothing run, when the claim is not on
// file.
bool setAmountAndFirstDate(Connection& c, std::int64_t claimNumber);
// Every claim whose Amount or First Date of Service is empty gets it (after a creation run).
void fillMissingAmountsAndDates(Connection& c);

// Queues a row for the claims-manager service (KVCLU) about one sent payer position (1..3) of a
// claim: status 9 tells it the claim changed or is gone and must be sent again or withdrawn.
void queueManagerUpdate(Connection& c, std::int64_t claimNumber, const QDate& firstDateOfService, Currency amount,
                        int payerType);

// The payer positions (1..3) of a claim sent through the claims-manager service, as on file now;
// none for a claim not on file or a practice without the service's queue.
QList<int> sentPositions(Connection& c, std::int64_t claimNumber);

// Tells the claims-manager service that a claim it was sent has changed, within the caller's
// database transaction: each of `positions` has its sent flag cleared (and its status set back to
// Ready To Send with `readyAgain`) and gets one queued row with the claim's amount and first date
// of service as stored now. Cleared flags make a later call for the same claim a no-op until the
// claim is sent again, so one change is reported once.
void tellManager(Connection& c, std::int64_t claimNumber, const QList<int>& positions, bool readyAgain = false);

// The update other modules call when they change what a claim stands for (payments and
// adjustments applied to its charges): every sent position is told, as above. Answers them.
QList<int> managerUpdate(Connection& c, std::int64_t claimNumber);

// What a save that changed claims' transactions did to the claims.
struct RefreshReport {
    QList<std::int64_t> updated;   // claims whose amount and first date were brought up to date
    QList<std::int64_t> deleted;   // claims left without transactions by a deletion, and deleted
};

// Collects the claims a save touches and settles them once its rows are written, in claim-number
// order. A claim that lost a transaction by deletion is deleted when none is left; every other
// claim touched that is still on file is recomputed. A claim a transaction merely left (changed
// diagnosis, moved to another claim) stays on file even when empty, for the user to rebill or
// delete.
class ClaimChanges
{
public:
    // A transaction of the claim was deleted.
    void transactionDeleted(std::int64_t claimNumber);
    // A transaction of the claim was changed (claim number, code, amount or date), or joined it.
    void transactionChanged(std::int64_t claimNumber);
    bool isEmpty() const { return m_deleted.isEmpty() && m_changed.isEmpty(); }

    // Within the caller's database transaction.
    RefreshReport apply(Connection& c) const;

private:
    QSet<std::int64_t> m_deleted, m_changed;
};

} // namespace Claims
