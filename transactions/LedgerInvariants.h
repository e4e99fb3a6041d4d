#pragma once

#include <QString>

// The ledger's invariants in the practice check (registered by LedgerInvariants.cpp), by the kind
// their breaches carry:
//
//  - each charge's Insurance 1/2/3, Guarantor and Attorney Amount Paid and Adjustment Amount equal
//    the sums of its KVPAX rows by payer (a deductible's applications pay nothing and do not count);
//  - each payment's Unapplied Amount equals its Amount minus its applications (a deductible's is 0);
//  - every KVPAX row refers to existing payment and charge transactions;
//  - every non-zero Claim Number and Statement Number of a transaction refers to an existing row;
//  - each patient's stored balance fields equal what the posting rules compute for the chart.
namespace LedgerInvariants {

inline const QString PaidAmounts = QStringLiteral("amounts paid");
inline const QString Unapplied = QStringLiteral("unapplied amount");
inline const QString OrphanApplication = QStringLiteral("application");
inline const QString MissingClaim = QStringLiteral("claim number");
inline const QString MissingStatement = QStringLiteral("statement number");
inline const QString PatientBalance = QStringLiteral("patient balance");

} // namespace LedgerInvariants
