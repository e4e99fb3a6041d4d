#pragma once

#include <QString>

// The claims' invariants in the practice check (registered by ClaimInvariants.cpp), by the kind
// their breaches carry (that every claim number on a transaction names a claim is the ledger's):
//
//  - every claim carries at least one charge of a type below "H";
//  - no billing charge ("H") is on a claim (payments and adjustments applied to a charge carry its
//    claim number, so they may);
//  - a claim that carries only charges has an Amount equal to their sum rounded to cents (once
//    payments are on it, the claim's amount depends on when it was last recomputed);
//  - each payer position's status is a claim status code;
//  - a position billed in a batch (Batch Number above 0) has its billing date, at least one
//    submission, and an initial billing date (when kept) no later than the billing date.
namespace ClaimInvariants {

inline const QString EmptyClaim = QStringLiteral("empty claim");
inline const QString BillingChargeOnClaim = QStringLiteral("billing charge on claim");
inline const QString ClaimAmount = QStringLiteral("claim amount");
inline const QString ClaimStatusCode = QStringLiteral("claim status");
inline const QString BilledClaim = QStringLiteral("billed claim");

} // namespace ClaimInvariants
