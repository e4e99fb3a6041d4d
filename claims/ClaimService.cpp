/*
 * Keeps KVCLA claim rows in step with their KVTRN transactions and queues notices in KVCLU for the
 * claims-manager service. Amount and First Date of Service are recomputed by the stored procedure
 * SP_SETAMOUNTANDFDOS, either for one claim or for all claims missing them. ClaimChanges gathers
 * claim numbers while a save runs, and apply settles them afterwards in claim-number order.
 * managerUpdate chains sentPositions and tellManager: the sent flags read from KVCLA are cleared,
 * and each cleared position gets one queued row.
 */
#include "ClaimService.h"

#include "ClaimBilling.h"
#include "ClaimStatus.h"
#include "Connection.h"
#include "RowQueries.h"
#include "TcpQuery.h"
#include "TcpTable.h"

#include <algorithm>

namespace Claims {

bool exists(Connection& c, std::int64_t claimNumber)
{
    // Claim number 0 counts as no claim and is answered without a query.
    return claimNumber != 0
           && RowQueries::cachedScalar(c, QStringLiteral("SELECT COUNT(*) FROM KVCLA WHERE [Claim Number] = ?"),
                                              {claimNumber})
                      .toInt()
                  > 0;
}

std::int64_t transactionCount(Connection& c, std::int64_t claimNumber)
{
    // The column name comes from RowQueries::keyColumn instead of the bracketed name used for
    // KVCLA.
    return RowQueries::cachedScalar(c,
                                           QStringLiteral("SELECT COUNT(*) FROM KVTRN WHERE %1 = ?")
                                               .arg(RowQueries::keyColumn(c, QStringLiteral("KVTRN"),
                                                                                 QStringLiteral("Claim Number"))),
                                           {claimNumber})
        .toInt();
}

bool setAmountAndFirstDate(Connection& c, std::int64_t claimNumber)
{
    if (!exists(c, claimNumber))
        return false;
    // As the two calls in this file use it, (n, 0) recomputes claim n and (0, 1) fills the claims
    // missing their values.
    TcpQuery::exec(c, QStringLiteral("EXECUTE PROCEDURE SP_SETAMOUNTANDFDOS(?, 0)"), {claimNumber});
    return true;
}

void fillMissingAmountsAndDates(Connection& c)
{
    TcpQuery::exec(c, QStringLiteral("EXECUTE PROCEDURE SP_SETAMOUNTANDFDOS(0, 1)"));
}

void queueManagerUpdate(Connection& c, std::int64_t claimNumber, const QDate& firstDateOfService, Currency amount,
                        int payerType)
{
    TcpQuery::exec(c,
                   QStringLiteral("INSERT INTO KVCLU ([Claim_Number], [First_Date_of_Service], [Amount], [Payer_Type], "
                                  "[Claim_Status], [Message]) VALUES (?, ?, ?, ?, ?, ?)"),
                   {claimNumber, firstDateOfService, amount, payerType, 9, QString()});
}

QList<int> sentPositions(Connection& c, std::int64_t claimNumber)
{
    QList<int> sent;
    // Without a KVCLU table nothing is read, so a practice without the queue never has its sent
    // flags touched.
    if (claimNumber <= 0 || !c.hasTable(QStringLiteral("KVCLU")))
        return sent;
    const auto row = RowQueries::cachedOne(
        c, QStringLiteral("SELECT [Primary Sent], [Secondary Sent], [Tertiary Sent] FROM KVCLA WHERE [Claim Number] = ?"), {claimNumber});
    // The loop does not run when the claim row is missing, and positions come out in order;
    // primary and tertiary sent gives {1, 3}.
    for (int p = 1; row && p <= 3; ++p)
        if (row->flag(ClaimBillingColumns::sent(p)))
            sent << p;
    return sent;
}

void tellManager(Connection& c, std::int64_t claimNumber, const QList<int>& positions, bool readyAgain)
{
    if (positions.isEmpty())
        return;
    // Amount and first date are read once before the loop, so every queued row for this call
    // carries the same values.
    const auto now = RowQueries::selectOne(
        c, QStringLiteral("SELECT [Amount], [First Date of Service] FROM KVCLA WHERE [Claim Number] = ?"), {claimNumber});
    if (!now)
        return;
    for (const int p : positions) {
        // The leading false clears the sent flag. The status parameter is added only with
        // readyAgain, so the parameters keep the placeholder order: for p = 2 they are {false,
        // "1", stamp, claim}.
        QList<Value> params{false};
        QString status;
        if (readyAgain) {
            status = QStringLiteral(", [%1] = ?").arg(ClaimStatuses::column(p));
            params << ClaimStatuses::code(ClaimStatus::ReadyToSend);
        }
        TcpQuery::exec(c,
                       QStringLiteral("UPDATE KVCLA SET [%1] = ?%2, [Date Modified] = ? WHERE [Claim Number] = ?")
                           .arg(ClaimBillingColumns::sent(p), status),
                       params + QList<Value>{c.stampNow(), claimNumber});
        // One queue row per position, with the position passed as the payer type.
        queueManagerUpdate(c, claimNumber, now->date(QStringLiteral("First Date of Service")), now->money(QStringLiteral("Amount")), p);
    }
}

QList<int> managerUpdate(Connection& c, std::int64_t claimNumber)
{
    const QList<int> sent = sentPositions(c, claimNumber);
    // Called with readyAgain left false, so statuses stay as they are and only the flags are
    // cleared.
    tellManager(c, claimNumber, sent);
    return sent;
}

void ClaimChanges::transactionDeleted(std::int64_t claimNumber)
{
    // Claim 0 (a transaction on no claim) is never recorded.
    if (claimNumber != 0)
        m_deleted.insert(claimNumber);
}

void ClaimChanges::transactionChanged(std::int64_t claimNumber)
{
    if (claimNumber != 0)
        m_changed.insert(claimNumber);
}

RefreshReport ClaimChanges::apply(Connection& c) const
{
    RefreshReport report;
    // Builds the union of both sets: a claim in both is listed once, taken from m_deleted.
    QList<std::int64_t> claims(m_deleted.cbegin(), m_deleted.cend());
    for (std::int64_t n : m_changed)
        if (!m_deleted.contains(n))
            claims << n;
    std::sort(claims.begin(), claims.end());
    for (std::int64_t claim : claims) {
        // A claim that lost a transaction but still has others falls through and is recomputed
        // like a changed one.
        if (m_deleted.contains(claim) && transactionCount(c, claim) == 0) {
            TcpTable cla(c);
            cla.setTableName(QStringLiteral("KVCLA"));
            cla.setIndexName(QStringLiteral("PRIMARY"));
            cla.setExactMatch(true);
            cla.open();
            // A claim no longer on file is neither removed nor reported.
            if (cla.findKey({claim})) {
                cla.remove();
                report.deleted << claim;
            }
            continue;
        }
        // setAmountAndFirstDate answers false for a claim not on file, so it is not reported as
        // updated.
        if (setAmountAndFirstDate(c, claim))
            report.updated << claim;
    }
    return report;
}

} // namespace Claims
