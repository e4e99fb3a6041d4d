/*
 * Decides a statement's status from the balances of the KVTRN rows bound to it, and keeps its
 * stored Remainder Balance current. check finds the KVSTA row by exact primary key, reads the
 * bound rows and builds two rounded sums: one of Posting::remainder, which decides Done, and one
 * of statementAmount under the copay option, which is what gets stored. It then reopens a Done
 * statement whose balance came back, marks a paid-off one Done, or only refreshes a stale balance,
 * writing everything in one post and commit. afterChargeChanged is check with its message shown.
 */
#include "StatementCompletion.h"

#include "Connection.h"
#include "Dates.h"
#include "MessageBoxes.h"
#include "PostingRules.h"
#include "RowQueries.h"
#include "PracticeOptions.h"
#include "StatementCreation.h"
#include "StatementStatus.h"
#include "TcpTable.h"

namespace StatementCompletion {

QString doneMessage(std::int64_t n, const QDate& today)
{
    return QStringLiteral("Statement number:  ") + QString::number(n) + QStringLiteral(" has been marked \"done\" on ")
           + formatMdy(today) + QStringLiteral(".");
}

QString reopenedMessage(std::int64_t n, bool billed)
{
    return QStringLiteral("Statement Number ") + QString::number(n) + QStringLiteral(" Done status has been changed to ")
           + (billed ? QStringLiteral("Sent") : QStringLiteral("Ready to Send")) + QStringLiteral(".");
}

Result check(Connection& c, std::int64_t statementNumber, bool showMessage, MessageBoxes& boxes, const QDate& today,
             std::optional<bool> copayRemainder)
{
    Result r;
    // Statement number 0 means the charge is on no statement; the Result comes back empty, with
    // changed false and no message.
    if (statementNumber == 0)
        return r;

    Transaction tx(c);
    TcpTable sta(c);
    sta.setTableName(QStringLiteral("KVSTA"));
    sta.setIndexName(QStringLiteral("PRIMARY"));
    sta.setExactMatch(true);
    sta.open();
    if (!sta.findKey({statementNumber}))
        return r;

    const QList<RowData> bound = RowQueries::selectRows(
        c,
        QStringLiteral("SELECT [Amount], [Insurance 1 Amount Paid], [Insurance 2 Amount Paid], "
                       "[Insurance 3 Amount Paid], [Guarantor Amount Paid], [Attorney Amount Paid], "
                       "[Adjustment Amount], [Insurance 1 Paid], [Insurance 2 Paid], [Insurance 3 Paid], "
                       "[Copayment_Required], [Copayment_Paid], [Copayment_Expected_Amount], [Copayment_Amount_Paid] "
                       "FROM KVTRN WHERE %1 = ?")
            .arg(RowQueries::keyColumn(c, QStringLiteral("KVTRN"), QStringLiteral("Statement Number"))),
        {statementNumber});
    // An explicit copayRemainder wins, so a caller that already holds the option spares a read of
    // the practice options.
    const bool copay = copayRemainder ? *copayRemainder : PracticeOptions::read(c).flag(QStringLiteral("Copay_Remainder"));
    Currency sum, remainder;
    for (const RowData& t : bound) {
        // Both sums are rounded after each addition. Sum decides the status; remainder is what
        // Remainder Balance stores. They differ only when the copay option replaces a charge's
        // remainder with its copayment amounts.
        sum = roundMoney(sum + Posting::remainder(t));
        remainder = roundMoney(remainder + StatementCreation::statementAmount(t, copay));
    }

    r.oldStatus = sta.field(QStringLiteral("Status")).asString().trimmed();
    const bool done = StatementStatuses::fromCode(r.oldStatus) == StatementStatus::Done;
    // The stored remainder follows every posting, as Refresh would compute it, for the statements
    // Refresh keeps (those not Done).
    const bool doneAfter = sum.isZero();
    const Value storedRemainder = sta.field(QStringLiteral("Remainder Balance")).value();
    // A statement that is about to be Done never gets its balance rewritten. A null stored balance
    // always counts as stale.
    const bool remainderStale = !doneAfter && (storedRemainder.isNull() || storedRemainder.toCurrency() != remainder);
    // Example: a sum of 12.50 on a Done statement reopens it; a sum of 0 on a Sent one marks it
    // Done; a nonzero sum on a non-Done statement changes only a stale balance, and with nothing
    // stale the function returns here without writing.
    if (!sum.isZero() && done) {
        const bool billed = !sta.field(QStringLiteral("Last Billing Date")).isNull();
        r.newStatus = StatementStatuses::code(billed ? StatementStatus::Sent : StatementStatus::ReadyToSend);
        r.message = reopenedMessage(statementNumber, billed);
    } else if (sum.isZero() && !done) {
        r.newStatus = StatementStatuses::code(StatementStatus::Done);
        r.message = doneMessage(statementNumber, today);
    } else if (!remainderStale) {
        return r;
    }
    // Status and balance go into a single edit and post, inside the transaction opened above.
    sta.edit();
    if (!r.newStatus.isEmpty())
        sta.setValue(QStringLiteral("Status"), r.newStatus);
    if (remainderStale)
        sta.setValue(QStringLiteral("Remainder Balance"), remainder);
    sta.post();
    tx.commit();
    // A balance-only refresh is committed, yet it reports changed false and shows no message.
    if (r.newStatus.isEmpty())
        return r;
    r.changed = true;
    if (showMessage)
        boxes.inform(r.message);
    return r;
}

Result afterChargeChanged(Connection& c, std::int64_t statementNumber, MessageBoxes& boxes, const QDate& today)
{
    return check(c, statementNumber, true, boxes, today);
}

} // namespace StatementCompletion
