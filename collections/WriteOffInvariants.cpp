#include "BatchRun.h"
#include "Connection.h"
#include "PracticeCheck.h"
#include "RowStream.h"
#include "SmallBalanceWriteOff.h"

// The write-off's invariant in the practice check: every small-balance write-off adjustment is
// applied to the charge it was made for (the write-off posts both in one unit). Its amount agreeing
// with the charge's Adjustment Amount is the ledger's invariant of amounts paid.

namespace {

const QString Kind = QStringLiteral("write-off application");

void checkWriteOffApplications(Connection& c, BatchRun& run, const BreachReporter& report)
{
    RowStream adjustments(c, QStringLiteral("KVTRN"), QStringLiteral("[Entry Number], [Chart Number], [Amount]"),
                          QStringLiteral("Entry Number"),
                          QStringLiteral("[Description] = ? AND NOT EXISTS (SELECT 1 FROM KVPAX WHERE KVPAX.[Payment Reference] = "
                                         "KVTRN.[Entry Number])"),
                          {SmallBalanceWriteOff::Description.trimmed()});
    while (adjustments.nextPage()) {
        for (const RowData& row : adjustments.page())
            report({Kind, QStringLiteral("KVTRN"), QStringLiteral("Entry Number %1").arg(row.integer(QStringLiteral("Entry Number"))),
                    QStringLiteral("the small-balance write-off of chart %1 has no application to a charge")
                        .arg(row.text(QStringLiteral("Chart Number")))});
        if (!run.advance(adjustments.page().size()))
            return;
    }
}

const PracticeCheck::Registration registration{400, QStringLiteral("Small-balance write-offs applied"), checkWriteOffApplications};

} // namespace
