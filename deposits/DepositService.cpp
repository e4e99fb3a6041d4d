/*
 * Updates deposits when their transactions change, and builds the messages that tell the user of
 * those updates. adjustUnapplied moves a deposit's unapplied amount by a difference, and
 * setUnapplied writes an amount outright. copyCheckNumber spreads a deposit's check number to the
 * deposit and to its transactions. refreshLastPatientPayment recomputes a patient's last-payment
 * fields. KVDEP is always opened by entry number with exact matching, and each change is an edit,
 * set and post on the row found.
 */
#include "DepositService.h"

#include "Balances.h"
#include "Connection.h"
#include "Dates.h"
#include "Formats.h"
#include "MessageBoxes.h"
#include "TcpQuery.h"
#include "RowData.h"
#include "RowQueries.h"
#include "TcpTable.h"

namespace Deposits {

namespace {

QString amountText(Currency amount) { return formatNumber(u"#,###,##0.00", amount); }

void openTable(TcpTable& t, const QString& table, const QString& index)
{
    t.setTableName(table);
    t.setIndexName(index);
    t.setExactMatch(true);
    t.open();
}

} // namespace

// Parts are separated by "\r". The deposit row is the one read before the change, so its payment
// is shown with the new unapplied amount passed in.
QString adjustedMessage(const RowData& deposit, PaymentChange change, Currency by, Currency unapplied)
{
    return QStringLiteral("The deposit (") + formatMmDdYyyy(deposit.date(QStringLiteral("Deposit Date")))
           + (change == PaymentChange::Deleted ? QStringLiteral(") associated with the deleted payment")
                                               : QStringLiteral(") associated with this payment"))
           + QStringLiteral("\r") + QStringLiteral("for the amount of $")
           + amountText(deposit.money(QStringLiteral("Payment Amount"))) + QStringLiteral("\r")
           + QStringLiteral("has had its unapplied amount adjusted by $") + amountText(by) + QStringLiteral(".")
           + QStringLiteral("\r") + QStringLiteral("The new unapplied amount is: $") + amountText(unapplied);
}

QString notFoundMessage(Currency by)
{
    return QStringLiteral("Any item in the Deposit List associated with this payment\rwill not have its unapplied amount "
                          "adjusted.\r\rTo make this change, go to the Deposit List and update \rthe unapplied amount by $")
           + amountText(by);
}

// Example: a stored 50.00 adjusted by -20.00 writes and reports 30.00. A Deposit ID of 0 or less
// skips the lookup. Like an ID that is not found, it returns found false and a message asking the
// user to adjust the amount by hand.
UnappliedResult adjustUnapplied(Connection& c, std::int64_t depositId, Currency by, PaymentChange change)
{
    UnappliedResult r;
    TcpTable dep(c);
    openTable(dep, QStringLiteral("KVDEP"), QStringLiteral("IDXENTRYNUMBER"));
    if (depositId <= 0 || !dep.findKey({depositId})) {
        r.message = notFoundMessage(by);
        return r;
    }
    const RowData deposit = RowData::fromTable(dep);
    r.found = true;
    r.unapplied = roundMoney(deposit.money(QStringLiteral("Unapplied Amount")) + by);
    dep.edit();
    dep.setValue(QStringLiteral("Unapplied Amount"), r.unapplied);
    dep.post();
    r.message = adjustedMessage(deposit, change, by, r.unapplied);
    return r;
}

// Returns true only when it writes. An empty stored value is always written, even when the new
// amount is zero.
bool setUnapplied(Connection& c, std::int64_t depositId, Currency unapplied)
{
    TcpTable dep(c);
    openTable(dep, QStringLiteral("KVDEP"), QStringLiteral("IDXENTRYNUMBER"));
    if (depositId <= 0 || !dep.findKey({depositId}))
        return false;
    const Value stored = dep.field(QStringLiteral("Unapplied Amount")).value();
    if (!stored.isEmpty() && stored.toCurrency() == unapplied)
        return false;
    dep.edit();
    dep.setValue(QStringLiteral("Unapplied Amount"), unapplied);
    dep.post();
    return true;
}

// The trimmed check number is written. The deposit and each transaction already holding that
// number are skipped, as is `changedEntry`. The return value counts the rows written.
int copyCheckNumber(Connection& c, std::int64_t depositId, const QString& checkNumber, std::int64_t changedEntry,
                    MessageBoxes* boxes)
{
    int changed = 0;
    const QString check = checkNumber.trimmed();
    TcpTable dep(c);
    openTable(dep, QStringLiteral("KVDEP"), QStringLiteral("IDXENTRYNUMBER"));
    if (dep.findKey({depositId}) && dep.field(QStringLiteral("Check Number")).asString().trimmed() != check) {
        dep.edit();
        dep.setValue(QStringLiteral("Check Number"), check);
        dep.post();
        ++changed;
    }
    const QList<RowData> others = RowQueries::selectRows(
        c, QStringLiteral("SELECT [Entry Number], [Check Number] FROM KVTRN WHERE %1 = ?")
               .arg(RowQueries::keyColumn(c, QStringLiteral("KVTRN"), QStringLiteral("Deposit ID"))),
        {depositId});
    TcpTable trn(c);
    openTable(trn, QStringLiteral("KVTRN"), QStringLiteral("IDXENTRYNUMBER"));
    for (const RowData& o : others) {
        const std::int64_t entry = o.integer(QStringLiteral("Entry Number"));
        if (entry == changedEntry || o.text(QStringLiteral("Check Number")).trimmed() == check)
            continue;
        if (!trn.findKey({entry}))
            continue;
        // A transaction locked elsewhere is skipped with a warning, or silently when `boxes` is
        // null, and the loop goes on.
        if (trn.lockRecord() != LockResult::Acquired) {
            if (boxes)
                boxes->warning(LockedTransactionText);
            continue;
        }
        trn.edit();
        trn.setValue(QStringLiteral("Check Number"), check);
        trn.post();
        trn.unlockRecord();
        ++changed;
    }
    return changed;
}

void refreshLastPatientPayment(Connection& c, const QString& chart)
{
    // Charts are keyed upper-case and trimmed. A blank chart updates nothing.
    const QString key = chart.trimmed().toUpper();
    if (key.isEmpty())
        return;
    const Balances::PatientBalances b = Balances::patientBalances(c, key, false);
    TcpQuery::exec(c,
                   QStringLiteral("UPDATE KVPAT SET [Last Patient Payment Date] = ?, [Last Patient Payment Amount] = ?, "
                                  "[Date Modified] = ? WHERE %1 = ?")
                       .arg(RowQueries::keyColumn(c, QStringLiteral("KVPAT"), QStringLiteral("Chart Number"), true)),
                   {b.lastPatientPaymentDate, b.lastPatientPaymentAmount, c.stampNow(), key});
}

} // namespace Deposits
