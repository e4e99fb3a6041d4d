#include "StatementCompletion.h"

#include "Connection.h"
#include "Dates.h"
#include "MessageBoxes.h"
#include "PostingRules.h"
#include "RowQueries.h"
#include "StatementStatus.h"
#include "TcpTable.h"

namespace StatementCompletion {

QString doneMessage(std::int64_t n, const QDate& today)
{
    return QStringLiteral("Statement number:  ") + QString::number(n) + QStringLiteral(" has been marked \"done\" on ")
           + formatMdy(today) + QStringLiteral(".");
}

QString reopenedMessage(std::int64_t n, bool billed)
{
    return QStringLiteral("Statement Number ") + QString::number(n) + QStringLiteral(" Done status has been changed to ")
           + (billed ? QStringLiteral("Sent") : QStringLiteral("Ready to Send")) + QStringLiteral(".");
}

Result check(Connection& c, std::int64_t statementNumber, bool showMessage, MessageBoxes& boxes, const QDate& today)
{
    Result r;
    if (statementNumber == 0)
        return r;

    Transaction tx(c);
    TcpTable sta(c);
    sta.setTableName(QStringLiteral("KVSTA"));
    sta.setIndexName(QStringLiteral("PRIMARY"));
    sta.setExactMatch(true);
    sta.open();
    if (!sta.findKey({statementNumber}))
        return r;

    const QList<RowData> bound = RowQueries::selectRows(
        c,
        QStringLiteral("SELECT [Amount], [Insurance 1 Amount Paid], [Insurance 2 Amount Paid], "
                       "[Insurance 3 Amount Paid], [Guarantor Amount Paid], [Attorney Amount Paid], "
                       "[Adjustment Amount] FROM KVTRN WHERE %1 = ?")
            .arg(RowQueries::keyColumn(c, QStringLiteral("KVTRN"), QStringLiteral("Statement Number"))),
        {statementNumber});
    Currency sum;
    for (const RowData& t : bound)
        sum = roundMoney(sum + Posting::remainder(t));

    r.oldStatus = sta.field(QStringLiteral("Status")).asString().trimmed();
    const bool done = StatementStatuses::fromCode(r.oldStatus) == StatementStatus::Done;
    if (!sum.isZero() && done) {
        const bool billed = !sta.field(QStringLiteral("Last Billing Date")).isNull();
        r.newStatus = StatementStatuses::code(billed ? StatementStatus::Sent : StatementStatus::ReadyToSend);
        r.message = reopenedMessage(statementNumber, billed);
    } else if (sum.isZero() && !done) {
        r.newStatus = StatementStatuses::code(StatementStatus::Done);
        r.message = doneMessage(statementNumber, today);
    } else {
        return r;
    }
    sta.edit();
    sta.setValue(QStringLiteral("Status"), r.newStatus);
    sta.post();
    tx.commit();
    r.changed = true;
    if (showMessage)
        boxes.inform(r.message);
    return r;
}

Result afterChargeChanged(Connection& c, std::int64_t statementNumber, MessageBoxes& boxes, const QDate& today)
{
    return check(c, statementNumber, true, boxes, today);
}

} // namespace StatementCompletion
