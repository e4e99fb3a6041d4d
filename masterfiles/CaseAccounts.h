#pragma once

#include "Currency.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <cstdint>

class Connection;

// What the case window asks of a case's transactions and statements.
namespace CaseAccounts {

// The open balance of a case as the closing question sees it: over the case's charges ("A" to "H"),
// Amount + Adjustment Amount + the amounts paid by the guarantor, the three carriers and the attorney.
Currency closingBalance(Connection& c, const QString& chart, std::int64_t caseNumber);

// Statements of `guarantor` not finished (status other than "4") that hold at least one transaction
// of the case.
int openStatementsOfCase(Connection& c, const QString& chart, std::int64_t caseNumber, const QString& guarantor);

struct Release {
    std::int64_t transactions = 0;      // rows that lost their statement number
    QList<std::int64_t> deletedStatements;
};
// A change of guarantor: every transaction of the case gets Statement Number 0, and each statement
// those transactions were on that no transaction refers to any more is deleted. A statement that
// still holds transactions of another case stays. Part of the caller's transaction.
Release releaseStatements(Connection& c, const QString& chart, std::int64_t caseNumber, const QDateTime& modified);

bool hasTransactions(Connection& c, const QString& chart, std::int64_t caseNumber);

} // namespace CaseAccounts
