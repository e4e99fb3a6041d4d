/*
 * Answers the case window's questions about one case's ledger rows in KVTRN and its statements in
 * KVSTA. Every query narrows KVTRN through caseCondition, whose two placeholders always take the
 * trimmed chart and then the case number. closingBalance, openStatementsOfCase and hasTransactions
 * only read. releaseStatements first records which statements the case's transactions sit on, then
 * detaches those transactions, then deletes each recorded statement that no transaction refers to
 * any more.
 */
#include "CaseAccounts.h"

#include "Connection.h"
#include "PostingRules.h"
#include "RowQueries.h"
#include "TcpQuery.h"
#include "TransactionTypes.h"

namespace CaseAccounts {

namespace {

using RowQueries::keyColumn;

const QString Trn = QStringLiteral("KVTRN");
const QString Sta = QStringLiteral("KVSTA");

// "chart = ? AND case = ?" over KVTRN, answered by its chart-and-case indexes on either engine.
QString caseCondition(Connection& c)
{
    return QStringLiteral("%1 = ? AND %2 = ?")
        .arg(keyColumn(c, Trn, QStringLiteral("Chart Number")), keyColumn(c, Trn, QStringLiteral("Case Number")));
}

// Trimmed but not uppercased, unlike the guarantor key used for KVSTA.
QString chartKey(const QString& chart) { return chart.trimmed(); }

} // namespace

// Only rows that TransactionTypes::isCharge accepts add their Posting::remainder. A case with no
// charges returns a default-constructed Currency.
Currency closingBalance(Connection& c, const QString& chart, std::int64_t caseNumber)
{
    const QList<RowData> rows = RowQueries::selectRows(
        c,
        QStringLiteral("SELECT [Transaction Type], [Amount], [Adjustment Amount], [Guarantor Amount Paid], "
                       "[Insurance 1 Amount Paid], [Insurance 2 Amount Paid], [Insurance 3 Amount Paid], "
                       "[Attorney Amount Paid] FROM KVTRN WHERE %1")
            .arg(caseCondition(c)),
        {chartKey(chart), caseNumber});
    Currency sum;
    for (const RowData& row : rows)
        if (TransactionTypes::isCharge(row.text(QStringLiteral("Transaction Type"))))
            sum += Posting::remainder(row);
    return sum;
}

int openStatementsOfCase(Connection& c, const QString& chart, std::int64_t caseNumber, const QString& guarantor)
{
    // Parameters follow the placeholders: guarantor, the finished status "4", chart, case.
    // COALESCE makes a statement with a NULL status count as not finished.
    const Value n = TcpQuery::scalar(
        c,
        QStringLiteral("SELECT COUNT(*) FROM KVSTA WHERE %1 = ? AND COALESCE([Status], '') <> ? AND [Statement Number] IN "
                       "(SELECT [Statement Number] FROM KVTRN WHERE %2)")
            .arg(keyColumn(c, Sta, QStringLiteral("Chart Number"), true), caseCondition(c)),
        {guarantor.trimmed().toUpper(), QStringLiteral("4"), chartKey(chart), caseNumber});
    return int(n.toInt());
}

Release releaseStatements(Connection& c, const QString& chart, std::int64_t caseNumber, const QDateTime& modified)
{
    Release r;
    // Read before the UPDATE, because afterwards every row holds 0 and the statements could no
    // longer be found. DISTINCT lists each statement once, and 0, meaning none, is excluded.
    const QList<RowData> held = RowQueries::selectRows(
        c,
        QStringLiteral("SELECT DISTINCT [Statement Number] FROM KVTRN WHERE %1 AND [Statement Number] <> ?").arg(caseCondition(c)),
        {chartKey(chart), caseNumber, 0});
    // Rows already at 0 are neither written nor counted. The IS NULL test is needed because a NULL
    // statement number never satisfies the inequality on its own.
    r.transactions = TcpQuery::exec(
        c,
        QStringLiteral("UPDATE KVTRN SET [Statement Number] = ?, [Date Modified] = ? WHERE %1 AND "
                       "([Statement Number] IS NULL OR [Statement Number] <> ?)")
            .arg(caseCondition(c)),
        {0, Value(modified), chartKey(chart), caseNumber, 0});
    // The same statement number binds to both placeholders. A statement that still holds
    // transactions of another case, or another chart, has a match in the subquery and survives.
    const QString orphan = QStringLiteral("DELETE FROM KVSTA WHERE %1 = ? AND NOT EXISTS (SELECT 1 FROM KVTRN WHERE %2 = ?)")
                               .arg(keyColumn(c, Sta, QStringLiteral("Statement Number")),
                                    keyColumn(c, Trn, QStringLiteral("Statement Number")));
    for (const RowData& row : held) {
        const std::int64_t statement = row.integer(QStringLiteral("Statement Number"));
        // A positive affected-row count means the statement was empty and is now gone.
        if (TcpQuery::exec(c, orphan, {statement, statement}) > 0)
            r.deletedStatements << statement;
    }
    return r;
}

bool hasTransactions(Connection& c, const QString& chart, std::int64_t caseNumber)
{
    // The query stops at the first matching row, and scalar yields an empty Value when there is
    // none.
    return !TcpQuery::scalar(c, QStringLiteral("SELECT 1 FROM KVTRN WHERE %1 LIMIT 1").arg(caseCondition(c)),
                             {chartKey(chart), caseNumber})
                .isEmpty();
}

} // namespace CaseAccounts
