#include "BatchRun.h"
#include "Connection.h"
#include "Formats.h"
#include "PracticeCheck.h"
#include "RowQueries.h"
#include "RowStream.h"
#include "StatementStatus.h"

#include <QHash>

// The statements' invariant in the practice check: a statement is Done exactly when the charges
// bound to it owe nothing (the completion check keeps it so after every posting), and no statement
// is left without a status (a creation run finishes each statement in the unit that made it).
// Statement numbers on transactions that name no statement are the ledger's invariant.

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

const PracticeCheck::Registration registration{200, QStringLiteral("Statement status and balance"), checkStatementStatus};

} // namespace
