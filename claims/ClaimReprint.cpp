/*
 * Puts paper claims for one payer position back to Ready To Send, in the estimate-claim table or
 * the claim table. Every claim's billing method is checked before anything changes. The statuses
 * are then set in one transaction that is committed only after every post succeeds.
 */
#include "ClaimReprint.h"

#include "ClaimBilling.h"
#include "ClaimStatus.h"
#include "Connection.h"
#include "DataError.h"
#include "TcpTable.h"

#include "Session.h"

std::optional<QString> ClaimReprint::putBack(Session& session, const QList<std::int64_t>& claims, int position, bool estimates)
{
    Connection& c = session.connection();
    const QString method = ClaimBillingColumns::method(position);
    const QString status = ClaimStatuses::column(position);
    TcpTable t(c);
    t.setTableName(estimates ? QStringLiteral("KVCLAE") : QStringLiteral("KVCLA"));
    t.setIndexName(QStringLiteral("PRIMARY"));
    t.setExactMatch(true);
    t.open();
    // A claim deleted meanwhile has nothing to reprint; it does not stop the others.
    for (const std::int64_t claim : claims)
        if (t.findKey({claim}) && t.value(method).toString().trimmed().toUpper() != QStringLiteral("P"))
            return EdiSelected;
    // Each edit and post in the loop below runs inside this one transaction, and it is committed
    // only after the last claim.
    Transaction tx(c);
    for (const std::int64_t claim : claims) {
        if (!t.findKey({claim}))
            continue;
        t.edit();   // the engine's lock message when another workstation holds the claim
        try {
            t.setValue(status, ClaimStatuses::code(ClaimStatus::ReadyToSend));
            t.post();
        } catch (const DataError&) {
            t.cancel();
            throw;
        }
    }
    tx.commit();
    return std::nullopt;
}
