#pragma once

#include <QString>

// The claims' invariants in the practice check (registered by ClaimInvariants.cpp), by the kind
// their breaches carry (that every claim number on a transaction names a claim is the ledger's):
//
//  - every claim has at least one transaction;
//  - only charges of a type below "H" are on claims;
//  - a claim's Amount equals the sum of its transactions' amounts rounded to cents;
//  - each payer position's status is a claim status code.
namespace ClaimInvariants {

inline const QString EmptyClaim = QStringLiteral("empty claim");
inline const QString NotAChargeOnClaim = QStringLiteral("claim transaction type");
inline const QString ClaimAmount = QStringLiteral("claim amount");
inline const QString ClaimStatusCode = QStringLiteral("claim status");

} // namespace ClaimInvariants
