#pragma once

#include <QString>

// What the practice check says of deposits (the kinds of their breaches).
//
// The unapplied amount of a deposit, precisely: for every deposit whose payor is not a capitation
// payer, Unapplied Amount = Payment Amount + the sum of Amount over the transactions whose Deposit
// ID is the deposit and whose type is a payment ("I" to "R") or a take-back ("V"). Payments are
// negative, so each payment drawn from the deposit lowers it; a take-back (also stored negative)
// lowers it as the application window's remaining amount does. Adjustments, withholds and
// deductibles (whose own Amount is 0) draw no money. Transaction entry keeps it when a payment of
// the deposit is changed or deleted; a capitation deposit is never applied and is left out.
namespace DepositInvariants {
inline const QString MissingDeposit = QStringLiteral("deposit id");
inline const QString DepositUnapplied = QStringLiteral("deposit unapplied amount");
inline const QString CrossPatient = QStringLiteral("deposit application");
} // namespace DepositInvariants
