/*
 * check refuses a change that lacks a 'from' or a 'to' choice. apply picks KVCLA or KVCLAE by mode
 * and builds the claim list: either the selected claims, or every claim with a concerned position
 * in the batch. Each claim is then one BatchRun unit on a TcpTable opened on the primary index.
 * Within a unit, each position's billing method and status are overwritten when they match the
 * 'from' choice. The record is put in edit mode on the first change only and posted once. A
 * DataError cancels the edit and is rethrown, so the run notes the failure and goes on to the next
 * claim.
 */
#include "ClaimStatusChange.h"

#include "CollectionChallenge.h"
#include "Connection.h"
#include "DataError.h"
#include "RowQueries.h"
#include "Session.h"
#include "TcpTable.h"

#include <QSet>
#include <algorithm>

namespace {

// Indexed by position - 1.
const char* const MethodColumns[] = {"Primary Billing Method", "Secondary Billing Method", "Tertiary Billing Method"};

} // namespace

std::optional<QString> ClaimStatusChange::check() const
{
    // "Any status type" counts as a 'from' choice, so it alone passes this test.
    if (!fromStatus && !anyFromStatus && !fromMethod)
        return QStringLiteral("The 'from' status/billing method was not selected.  No changes were made");
    if (!toStatus && !toMethod)
        return QStringLiteral("The 'to' status/billing method was not selected.  No changes were made");
    return std::nullopt;
}

ClaimStatusChange::Result ClaimStatusChange::apply(Session& session, ClaimCreation::Mode mode, BatchProgress& progress) const
{
    Connection& c = session.connection();
    const QString table = mode == ClaimCreation::Mode::Estimates ? QStringLiteral("KVCLAE") : QStringLiteral("KVCLA");
    QList<int> positions;
    // Position 0 (All) yields 1, 2 and 3; otherwise only the chosen position.
    for (int p = 1; p <= 3; ++p)
        if (position == 0 || position == p)
            positions << p;

    QList<std::int64_t> claims = selected;
    if (scope == Scope::Batch) {
        // A set, because a claim whose several positions are in the batch would otherwise be
        // listed once per position.
        QSet<std::int64_t> seen;
        for (int p : positions) {
            const QString batchKey = RowQueries::keyColumn(c, table, QStringLiteral("Batch Number %1").arg(p));
            for (const RowData& r : RowQueries::selectRows(
                     c, QStringLiteral("SELECT [Claim Number] FROM %1 WHERE %2 = ?").arg(table, batchKey), {batch}))
                seen.insert(r.integer(QStringLiteral("Claim Number")));
        }
        claims = QList<std::int64_t>(seen.cbegin(), seen.cend());
        std::sort(claims.begin(), claims.end());
    }

    Result result;
    BatchRun run(c, progress, BatchRun::OnFailure::NextUnit);
    run.start(QStringLiteral("Changing Claim Status"), claims.size());
    TcpTable t(c);
    t.setTableName(table);
    t.setIndexName(QStringLiteral("PRIMARY"));
    t.setExactMatch(true);
    t.open();
    for (const std::int64_t claim : claims) {
        bool changed = false, challenged = false;
        // The done count before the unit; a rise after it shows this unit completed.
        const std::int64_t doneBefore = run.outcome().done;
        const bool goOn = run.unit(QStringLiteral("Claim %1").arg(claim), [&] {
            changed = challenged = false;
            QList<int> challengedPositions;
            // A claim not found ends the unit with nothing changed.
            if (!t.findKey({claim}))
                return;
            bool editing = false;
            // Edit is entered only on the first value that changes, so a claim with no matching
            // position is never locked or posted.
            auto set = [&](const QString& column, const QString& value) {
                if (!editing) {
                    t.edit();   // throws with the engine's lock message when another workstation holds it
                    editing = true;
                }
                t.setValue(column, value);
            };
            try {
            for (int p : positions) {
                // Only positions of the batch when a batch is the scope.
                if (scope == Scope::Batch && t.value(QStringLiteral("Batch Number %1").arg(p)).toInt() != batch)
                    continue;
                const QString method = QString::fromLatin1(MethodColumns[p - 1]);
                // The method moves only when both 'from' and 'to' methods were chosen and the
                // trimmed stored code equals the 'from' code.
                if (fromMethod && toMethod && t.value(method).toString().trimmed() == *fromMethod)
                    set(method, *toMethod);
                const QString status = ClaimStatuses::column(p);
                // With From Hold and To Sent, a stored "0" becomes "2"; with "Any status type",
                // every concerned position takes the new code.
                if (toStatus && (anyFromStatus || (fromStatus && t.value(status).toString().trimmed() == ClaimStatuses::code(*fromStatus)))) {
                    set(status, ClaimStatuses::code(*toStatus));
                    if (*toStatus == ClaimStatus::Challenge) {
                        challenged = true;
                        challengedPositions << p;
                    }
                }
            }
            // One post per claim carries every position changed.
            if (editing) {
                t.post();
                changed = true;
            }
            // A challenged position puts the claim on the collection list, in the same unit as the
            // status; estimates are never collected.
            if (mode == ClaimCreation::Mode::Claims)
                for (int p : challengedPositions)
                    CollectionChallenge::challengeClaim(session, claim, p);
            } catch (const DataError&) {
                // Cancel only when edit was entered; otherwise there is no pending change to drop.
                if (editing)
                    t.cancel();
                // Rethrown so BatchRun records this claim's failure.
                throw;
            }
        });
        // A claim is counted only when its unit completed and a post actually happened.
        if (run.outcome().done > doneBefore && changed) {
            result.changed << claim;
            if (challenged)
                result.challenged << claim;
        }
        if (!goOn)
            break;
    }
    result.outcome = run.outcome();
    return result;
}
