/*
 * Deletes the given claims of either mode, each as one batch unit. The claim row is read and its
 * transactions get claim number 0 and a fresh Date Modified. A claims-manager update is queued for
 * each payer position flagged sent, then the row goes to the event rules as deleted and is
 * removed. Only claims whose unit completed are reported, together with the transactions they
 * released.
 */
#include "ClaimDeletion.h"

#include "ClaimBilling.h"
#include "ClaimService.h"
#include "Connection.h"
#include "EventRules.h"
#include "PracticeOptions.h"
#include "RowQueries.h"
#include "Session.h"
#include "TcpQuery.h"

namespace ClaimDeletion {

QString confirmText(qsizetype count)
{
    // Two or more claims get the plural wording; one, and also zero, get the singular.
    if (count > 1)
        return QStringLiteral("Deleting these claims will release the transactions\nthat are bound to them. They can then be placed\n"
                              "on another claim.\n\nAre you sure you want to delete these claims?");
    return QStringLiteral("Deleting this claim will release the transactions\nthat are bound to it. They can then be placed\n"
                          "on another claim.\n\nAre you sure you want to delete this claim?");
}

Result remove(Session& session, ClaimCreation::Mode mode, const QList<std::int64_t>& claims, BatchProgress& progress)
{
    Connection& c = session.connection();
    const bool estimate = mode == ClaimCreation::Mode::Estimates;
    const QString trn = estimate ? QStringLiteral("KVTRNE") : QStringLiteral("KVTRN");
    const QString cla = estimate ? QStringLiteral("KVCLAE") : QStringLiteral("KVCLA");
    const QString claimKey = RowQueries::keyColumn(c, cla, QStringLiteral("Claim Number"));
    const QString trnClaimKey = RowQueries::keyColumn(c, trn, QStringLiteral("Claim Number"));
    const bool editTask = session.options().flag(QStringLiteral("Edit_Task"));
    // The claims-manager queue belongs to the practice's claims; estimates are never sent.
    const bool queue = !estimate && c.hasTable(QStringLiteral("KVCLU"));

    Result result;
    BatchRun run(c, progress);
    run.start(QStringLiteral("Deleting Claims"), claims.size());
    for (const std::int64_t claim : claims) {
        std::int64_t released = 0;
        bool deleted = false;
        // A claim counts only if its body reached the delete and the run's done count rose past
        // this value, so a unit rolled back after its body ran is not reported.
        const std::int64_t doneBefore = run.outcome().done;
        const bool goOn = run.unit(QStringLiteral("Claim %1").arg(claim), [&] {
            released = 0;
            deleted = false;
            const auto record = RowQueries::selectOne(c, QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(cla, claimKey), {claim});
            // A claim no longer on file ends its unit without writing and is not added to the
            // result.
            if (!record)
                return;
            // The value exec returns is taken as the number of transactions released.
            released = TcpQuery::exec(c, QStringLiteral("UPDATE %1 SET [Claim Number] = 0, [Date Modified] = ? WHERE %2 = ?").arg(trn, trnClaimKey),
                                      {c.stampNow(), claim});
            // Runs only when the queue table exists. Each position 1 to 3 is checked against its
            // sent flag, and the update carries the first date of service and the amount read
            // before the delete.
            for (int position = 1; queue && position <= 3; ++position) {
                if (!record->flag(ClaimBillingColumns::sent(position)))
                    continue;
                Claims::queueManagerUpdate(c, claim, record->date(QStringLiteral("First Date of Service")),
                                           record->money(QStringLiteral("Amount")), position);
            }
            // The event rules get the record as it was read, before the row is deleted.
            EventRules::handOver(c, QStringLiteral("Claim:"), *record, EventRules::Event::Deleted, editTask);
            TcpQuery::exec(c, QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(cla, claimKey), {claim});
            deleted = true;
        });
        if (deleted && run.outcome().done > doneBefore) {
            result.deleted << claim;
            result.released += released;
        }
        // A false return from the unit (abort or failure) leaves the remaining claims untouched;
        // the run's outcome says why.
        if (!goOn)
            break;
    }
    result.outcome = run.outcome();
    return result;
}

} // namespace ClaimDeletion
