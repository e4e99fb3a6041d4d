/*
 * Checks the claim invariants for the practice check in two passes, each registered with a number
 * and caption. The first pages through KVCLA, fetches transaction counts, charge counts and amount
 * sums for the page's claim-number range in one grouped KVTRN query, and then tests each claim's
 * amount, payer statuses and batch billing fields. The second streams only the KVTRN rows the SQL
 * already singles out, so each row it returns is a breach. Both passes tell the batch run how far
 * they got, and they stop as soon as it answers false.
 */
#include "ClaimInvariants.h"

#include "BatchRun.h"
#include "ClaimStatus.h"
#include "Connection.h"
#include "Formats.h"
#include "PracticeCheck.h"
#include "RowQueries.h"
#include "RowStream.h"

#include <QHash>

// Claims are read a page at a time, with their transactions' counts and sums for the page's
// claim-number range in one grouped query, so memory stays at a page whatever the practice's size.

namespace {

using namespace ClaimInvariants;

// The column name used as the stream's key, as the bound range and for each row lookup, so all
// three agree.
const QString ClaimNumber = QStringLiteral("Claim Number");

// Breach messages show amounts with two decimals, so a sum and a differing Amount read alike.
QString money(Currency amount) { return formatNumber(u"0.00", amount); }

// The record key each claim breach carries, e.g. "Claim Number 12".
QString claimKey(std::int64_t claim) { return QStringLiteral("Claim Number %1").arg(claim); }

void checkClaims(Connection& c, BatchRun& run, const BreachReporter& report)
{
    // Types below "H" are the charges a claim is made of.
    const QString sums = QStringLiteral("SELECT [Claim Number], COUNT(*), SUM(CASE WHEN [Transaction Type] < 'H' THEN 1 ELSE 0 END), "
                                        "SUM(%1) FROM KVTRN WHERE %2 >= ? AND %2 <= ? GROUP BY [Claim Number]")
                             .arg(moneyTicksSql(c.kind(), QStringLiteral("[Amount]")),
                                  RowQueries::keyColumn(c, QStringLiteral("KVTRN"), ClaimNumber));
    // The grouped query binds the first and last rows' numbers as its lower and upper bound, so
    // this relies on each page arriving in ascending claim-number order.
    RowStream claims(c, QStringLiteral("KVCLA"),
                     QStringLiteral("[Claim Number], [Amount], [Claim Status 1], [Claim Status 2], [Claim Status 3], "
                                    "[Insurance Carrier 1], [Insurance Carrier 2], [Insurance Carrier 3], "
                                    "[Batch Number 1], [Batch Number 2], [Batch Number 3], "
                                    "[Primary Billing Date], [Secondary Billing Date], [Tertiary Billing Date], "
                                    "[Initial Billing Date 1], [Initial Billing Date 2], [Initial Billing Date 3], "
                                    "[Primary Submission Count], [Secondary Submission Cnt], [Tertiary Submission Count]"),
                     ClaimNumber);
    while (claims.nextPage()) {
        const QList<RowData>& page = claims.page();
        struct Sum {
            std::int64_t count = 0, charges = 0;
            Currency amount;
        };
        // A claim with no KVTRN rows is missing here, and value() then yields a default Sum with
        // zero charges, which reports it as empty.
        QHash<std::int64_t, Sum> sumOf;
        Statement& st = c.cached(sums);
        // The statement is cached and reused for every page, so it is reset before binding the new
        // range and again after reading.
        st.reset();
        st.bind(0, page.front().integer(ClaimNumber));
        st.bind(1, page.back().integer(ClaimNumber));
        // Column 3 holds the amount in raw ticks; it is rounded to cents so it compares with the
        // claim's stored Amount.
        while (st.next())
            sumOf.insert(st.value(0, FieldType::Integer).toInt(),
                         Sum{st.value(1, FieldType::Integer).toInt(), st.value(2, FieldType::Integer).toInt(),
                             roundMoney(Currency::fromRaw(st.value(3, FieldType::Integer).toInt()))});
        st.reset();
        for (const RowData& row : page) {
            const std::int64_t claim = row.integer(ClaimNumber);
            const Sum sum = sumOf.value(claim);
            // Only the first matching case is reported. Zero charges means an empty claim. Fewer
            // charges than rows means other transaction types are present, so the amount is
            // skipped: count 4 with 3 charges skips, while count 3 with 3 charges compares the
            // Amount.
            if (sum.charges == 0)
                report({EmptyClaim, QStringLiteral("KVCLA"), claimKey(claim), QStringLiteral("no charge carries it")});
            else if (sum.charges < sum.count)
                ;   // payments or adjustments on it: no fixed amount to compare
            else if (row.value(QStringLiteral("Amount")).isNull())
                report({ClaimAmount, QStringLiteral("KVCLA"), claimKey(claim),
                        QStringLiteral("Amount is empty, not %1").arg(money(sum.amount))});
            else if (row.money(QStringLiteral("Amount")) != sum.amount)
                report({ClaimAmount, QStringLiteral("KVCLA"), claimKey(claim),
                        QStringLiteral("Amount is %1, not %2").arg(money(row.money(QStringLiteral("Amount"))), money(sum.amount))});
            for (int position = 1; position <= 3; ++position) {
                const QString column = ClaimStatuses::column(position);
                const QString code = row.text(column);
                // A position without a carrier may carry no status at all.
                const bool unused = code.trimmed().isEmpty()
                                    && row.text(QStringLiteral("Insurance Carrier %1").arg(position)).trimmed().isEmpty();
                // fromCode answers nothing for an unknown code, so a blank status on a position
                // that has a carrier is reported too.
                if (!unused && !ClaimStatuses::fromCode(code))
                    report({ClaimStatusCode, QStringLiteral("KVCLA"), claimKey(claim),
                            QStringLiteral("%1 is \"%2\", not a claim status").arg(column, code)});
                // A position billed in a batch was billed on a day, at least once.
                static const char* const billingDates[] = {"Primary Billing Date", "Secondary Billing Date", "Tertiary Billing Date"};
                static const char* const counts[] = {"Primary Submission Count", "Secondary Submission Cnt", "Tertiary Submission Count"};
                // Only a position with a batch above 0 is tested, and only its first failing rule
                // is reported: a missing billing date, then a count below 1, then an initial date
                // after the billing date. A null initial date skips that last test.
                if (row.integer(QStringLiteral("Batch Number %1").arg(position)) > 0) {
                    const QDate billed = row.date(QString::fromLatin1(billingDates[position - 1]));
                    const QDate first = row.date(QStringLiteral("Initial Billing Date %1").arg(position));
                    if (billed.isNull())
                        report({BilledClaim, QStringLiteral("KVCLA"), claimKey(claim),
                                QStringLiteral("position %1 is in batch %2 without a billing date")
                                    .arg(position)
                                    .arg(row.integer(QStringLiteral("Batch Number %1").arg(position)))});
                    else if (row.integer(QString::fromLatin1(counts[position - 1])) < 1)
                        report({BilledClaim, QStringLiteral("KVCLA"), claimKey(claim),
                                QStringLiteral("position %1 is in a batch with no submission counted").arg(position)});
                    else if (!first.isNull() && first > billed)
                        report({BilledClaim, QStringLiteral("KVCLA"), claimKey(claim),
                                QStringLiteral("position %1 was first billed after it was last billed").arg(position)});
                }
            }
        }
        // The whole page counts toward progress at once; a false answer ends the check with later
        // pages unread.
        if (!run.advance(page.size()))
            return;
    }
}

// The filter, claim number not 0 and type "H", does the whole check, so every row streamed is a
// breach.
void checkBillingChargesOnClaims(Connection& c, BatchRun& run, const BreachReporter& report)
{
    RowStream rows(c, QStringLiteral("KVTRN"), QStringLiteral("[Entry Number], [Claim Number]"), QStringLiteral("Entry Number"),
                   QStringLiteral("[Claim Number] <> 0 AND [Transaction Type] = ?"), {QStringLiteral("H")});
    while (rows.next()) {
        const RowData& row = rows.row();
        report({BillingChargeOnClaim, QStringLiteral("KVTRN"),
                QStringLiteral("Entry Number %1").arg(row.integer(QStringLiteral("Entry Number"))),
                QStringLiteral("billing charge on claim %1").arg(row.integer(ClaimNumber))});
        // Progress moves by one per breach row; a false answer stops the stream.
        if (!run.advance())
            return;
    }
}

// The numbers and captions under which the practice check lists these two checks.
const PracticeCheck::Registration registrations[] = {
    {300, QStringLiteral("Claims: charges, amounts and statuses"), checkClaims},
    {310, QStringLiteral("Billing charges on claims"), checkBillingChargesOnClaims},
};

} // namespace
