#include "BatchRun.h"
#include "Connection.h"
#include "Formats.h"
#include "PracticeCheck.h"
#include "PracticeOptions.h"
#include "RowQueries.h"
#include "RowStream.h"
#include "StatementCreation.h"
#include "StatementStatus.h"

#include <QHash>

// The statements' invariant in the practice check: a statement is Done exactly when the charges
// bound to it owe nothing (the completion check keeps it so after every posting), and no statement
// is left without a status (a creation run finishes each statement in the unit that made it).
// Statement numbers on transactions that name no statement are the ledger's invariant.
//
// The stored remainder: a statement that is not Done holds in Remainder Balance what its charges
// add up to by the creation run's rule. Creation stores it, the completion check after every
// posting and the statement edit keep it, and Refresh recomputes it; a difference means one of
// those was bypassed.

namespace {

const QString StatementStatusKind = QStringLiteral("statement status");
const QString Number = QStringLiteral("Statement Number");

QString money(Currency amount) { return formatNumber(u"0.00##", amount); }

void checkStatementStatus(Connection& c, BatchRun& run, const BreachReporter& report)
{
    // The balances of a page of statements in one grouped query over the page's number range.
    const QString sums =
        QStringLiteral("SELECT [Statement Number], SUM(COALESCE([Amount], 0) + COALESCE([Insurance 1 Amount Paid], 0) "
                       "+ COALESCE([Insurance 2 Amount Paid], 0) + COALESCE([Insurance 3 Amount Paid], 0) "
                       "+ COALESCE([Guarantor Amount Paid], 0) + COALESCE([Attorney Amount Paid], 0) "
                       "+ COALESCE([Adjustment Amount], 0)) FROM KVTRN WHERE %1 >= ? AND %1 <= ? GROUP BY [Statement Number]")
            .arg(RowQueries::keyColumn(c, QStringLiteral("KVTRN"), Number));
    RowStream statements(c, QStringLiteral("KVSTA"), QStringLiteral("[Statement Number], [Status]"), Number);
    while (statements.nextPage()) {
        const QList<RowData>& page = statements.page();
        QHash<std::int64_t, Currency> balance;
        Statement& st = c.cached(sums);
        st.reset();
        st.bind(0, page.front().integer(Number));
        st.bind(1, page.back().integer(Number));
        while (st.next())
            balance.insert(st.value(0, FieldType::Integer).toInt(),
                           roundMoney(st.value(1, FieldType::Double).toCurrency()));
        st.reset();
        for (const RowData& row : page) {
            const std::int64_t n = row.integer(Number);
            const QString status = row.text(QStringLiteral("Status")).trimmed();
            const Currency owed = balance.value(n);
            const bool done = StatementStatuses::fromCode(status) == StatementStatus::Done;
            const QString key = QStringLiteral("Statement Number %1").arg(n);
            if (status.isEmpty())
                report({StatementStatusKind, QStringLiteral("KVSTA"), key,
                        QStringLiteral("has no status (balance %1)").arg(money(owed))});
            else if (done && !owed.isZero())
                report({StatementStatusKind, QStringLiteral("KVSTA"), key,
                        QStringLiteral("is Done but its charges owe %1").arg(money(owed))});
            else if (!done && owed.isZero())
                report({StatementStatusKind, QStringLiteral("KVSTA"), key,
                        QStringLiteral("owes nothing but its status is \"%1\", not Done").arg(status)});
        }
        if (!run.advance(page.size()))
            return;
    }
}

const QString StatementRemainderKind = QStringLiteral("statement remainder");

void checkStoredRemainder(Connection& c, BatchRun& run, const BreachReporter& report)
{
    const bool copayRemainder = PracticeOptions::read(c).flag(QStringLiteral("Copay_Remainder"));
    const QString bound =
        QStringLiteral("SELECT [Statement Number], [Amount], [Insurance 1 Amount Paid], [Insurance 2 Amount Paid], "
                       "[Insurance 3 Amount Paid], [Guarantor Amount Paid], [Attorney Amount Paid], [Adjustment Amount], "
                       "[Insurance 1 Paid], [Insurance 2 Paid], [Insurance 3 Paid], [Copayment_Required], [Copayment_Paid], "
                       "[Copayment_Expected_Amount], [Copayment_Amount_Paid] FROM KVTRN WHERE %1 >= ? AND %1 <= ? "
                       "ORDER BY [Statement Number], [Entry Number]")
            .arg(RowQueries::keyColumn(c, QStringLiteral("KVTRN"), Number));
    RowStream statements(c, QStringLiteral("KVSTA"), QStringLiteral("[Statement Number], [Status], [Remainder Balance]"), Number,
                         QStringLiteral("[Status] <> ?"), {QStringLiteral("4")});
    while (statements.nextPage()) {
        const QList<RowData>& page = statements.page();
        QHash<std::int64_t, Currency> owed;
        for (const RowData& t : RowQueries::selectRows(c, bound, {page.front().integer(Number), page.back().integer(Number)})) {
            Currency& sum = owed[t.integer(Number)];
            sum = roundMoney(sum + StatementCreation::statementAmount(t, copayRemainder));
        }
        for (const RowData& row : page) {
            if (row.text(QStringLiteral("Status")).trimmed().isEmpty())
                continue;   // the status invariant reports it
            const std::int64_t n = row.integer(Number);
            const Value stored = row.value(QStringLiteral("Remainder Balance"));
            const Currency now = owed.value(n);
            if (stored.isNull() || row.money(QStringLiteral("Remainder Balance")) != now)
                report({StatementRemainderKind, QStringLiteral("KVSTA"), QStringLiteral("Statement Number %1").arg(n),
                        QStringLiteral("stores a remainder of %1 but its charges owe %2")
                            .arg(stored.isNull() ? QStringLiteral("(none)") : money(row.money(QStringLiteral("Remainder Balance"))),
                                 money(now))});
        }
        if (!run.advance(page.size()))
            return;
    }
}

const PracticeCheck::Registration registration{200, QStringLiteral("Statement status and balance"), checkStatementStatus};
const PracticeCheck::Registration remainders{201, QStringLiteral("Statement remainder balances"), checkStoredRemainder};

} // namespace
