#pragma once

#include "Currency.h"

#include <QString>
#include <cstdint>

class Connection;
class MessageBoxes;
class RowData;

// The deposit rules other modules call when payments drawn from a deposit (KVDEP, found by its
// Entry Number, the Deposit ID of its transactions) change.
namespace Deposits {

enum class PaymentChange {
    Deleted,   // a payment of the deposit was deleted
    Changed,   // the amount of a saved payment of the deposit changed
};

struct UnappliedResult {
    bool found = false;        // the deposit is on file (else nothing was changed)
    Currency unapplied;        // its new Unapplied Amount
    QString message;           // what to tell the user: the adjustment, or that the deposit was not found
};

// The deposit's Unapplied Amount moves by `by` (rounded to cents) after one of its payments changed.
UnappliedResult adjustUnapplied(Connection& c, std::int64_t depositId, Currency by, PaymentChange change);

// Sets the deposit's Unapplied Amount; false when the deposit is not on file or already holds it.
bool setUnapplied(Connection& c, std::int64_t depositId, Currency unapplied);

// A check number changed on a payment of the deposit goes to the deposit and to every other
// transaction of the deposit (rows that hold it already are left alone). `changedEntry` is the
// payment the user changed (written by its caller). A transaction another user (or another window)
// holds is skipped, with LockedTransactionText when `boxes` is given. Answers how many rows were changed.
int copyCheckNumber(Connection& c, std::int64_t depositId, const QString& checkNumber, std::int64_t changedEntry,
                    MessageBoxes* boxes = nullptr);
inline const QString LockedTransactionText = QStringLiteral("Transaction locked.  Check number not updated.");

// The patient's Last Patient Payment Date and Amount after a patient deposit of the chart was
// saved or deleted (they follow the latest patient payment or deposit, see Balances). Written
// past the patient's record lock: the two columns are derived, and whoever holds the lock stores
// the same figures when it saves. A chart without a patient row changes nothing.
void refreshLastPatientPayment(Connection& c, const QString& chart);

// "The deposit (" + date + ") associated with the deleted payment" / ") associated with this payment"
// + "\r" + "for the amount of $" + ... + "The new unapplied amount is: $" + ...
QString adjustedMessage(const RowData& deposit, PaymentChange change, Currency by, Currency unapplied);
// "Any item in the Deposit List associated with this payment\rwill not have its unapplied amount
// adjusted.\r\rTo make this change, go to the Deposit List and update \rthe unapplied amount by $" + by
QString notFoundMessage(Currency by);

} // namespace Deposits
