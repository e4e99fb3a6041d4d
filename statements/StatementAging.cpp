/*
 * Ages a chart's transactions into current, 30, 60 and 90 day buckets for a statement. age() puts
 * each charge's open amount into a bucket by comparing its aging date with the billing date. Other
 * non-comment transactions are added to a payment total. Outside statement management, payments
 * that the charges' own paid columns do not account for go into the oldest bucket. Credits then
 * move toward newer buckets. All money is whole cents, and Settings picks the mode and whether the
 * call comes from management.
 */
#include "StatementAging.h"

#include "RowData.h"
#include "TransactionTypes.h"

namespace StatementAging {

namespace {

std::int64_t cents(const RowData& row, const char* column)
{
    // The rounded amount's raw() value divided by 100 is taken as cents; integer division drops
    // any remainder toward zero.
    return roundMoney(row.money(QString::fromLatin1(column))).raw() / 100;
}

std::int64_t sum(const RowData& row, std::initializer_list<const char*> columns)
{
    std::int64_t total = 0;
    for (const char* c : columns)
        total += cents(row, c);
    return total;
}

bool flag(const RowData& row, const char* column) { return row.flag(QString::fromLatin1(column)); }

// A plain sum of the charge and its paid and adjustment columns; for example Amount 10000 with
// Insurance 1 Amount Paid -8000 gives 2000.
std::int64_t balanceCents(const RowData& row)
{
    return sum(row, {"Amount", "Insurance 1 Amount Paid", "Insurance 2 Amount Paid", "Insurance 3 Amount Paid",
                     "Guarantor Amount Paid", "Attorney Amount Paid", "Adjustment Amount"});
}

// What is still open on a charge. On the statement list's statements (and every remainder
// statement) it is what the statement total counts: the copayment still owed under Copay_Remainder
// while the carriers have not all paid, else the balance. Elsewhere attorney payments and
// adjustments are left in.
std::int64_t openCents(const RowData& row, const Settings& s)
{
    if (s.mode == Mode::Remainder || s.fromManagement) {
        // The carriers count as done only when all three Paid flags are set, whatever the
        // Responsible flags say.
        const bool carriersDone = flag(row, "Insurance 1 Paid") && flag(row, "Insurance 2 Paid") && flag(row, "Insurance 3 Paid");
        // Example: Copayment_Expected_Amount 2500 and Copayment_Amount_Paid -1000 leave 1500 open.
        if (s.copayRemainder && !carriersDone && flag(row, "Copayment_Required") && !flag(row, "Copayment_Paid"))
            return sum(row, {"Copayment_Expected_Amount", "Copayment_Amount_Paid"});
        return balanceCents(row);
    }
    // The remaining modes leave attorney payments and adjustments out of the open amount.
    return sum(row, {"Amount", "Guarantor Amount Paid", "Insurance 1 Amount Paid", "Insurance 2 Amount Paid",
                     "Insurance 3 Amount Paid"});
}

QDate agingDate(const RowData& row, const Settings& s)
{
    if (s.mode == Mode::Remainder) {
        const QDate first = row.date(QStringLiteral("Date of First Statement"));
        // A remainder charge with no first-statement date ages from the date of s.now.
        return first.isValid() ? first : s.now.date();
    }
    // Other modes age from the service date; a missing one is invalid and lands in Days90.
    return row.date(QStringLiteral("Date From"));
}

bool insurancePending(const RowData& row)
{
    return (flag(row, "Insurance 1 Responsible") && !flag(row, "Insurance 1 Paid"))
           || (flag(row, "Insurance 2 Responsible") && !flag(row, "Insurance 2 Paid"))
           || (flag(row, "Insurance 3 Responsible") && !flag(row, "Insurance 3 Paid"));
}

// A credit in an older bucket pays what the newer ones owe.
void carryCredits(std::array<std::int64_t, 4>& b)
{
    // Runs from the oldest bucket down, so a credit can pass through several buckets. Example
    // {500, 200, -300, -400}: 90 pushes -400 into 60 (-700), 60 pushes into 30 (-500), 30 pushes
    // into Current (0). Current is never cleared, so any credit left over stays there.
    for (int i = Days90; i > Current; --i) {
        if (b[size_t(i)] < 0) {
            b[size_t(i - 1)] += b[size_t(i)];
            b[size_t(i)] = 0;
        }
    }
}

} // namespace

Bucket bucketFor(const QDate& agingDate, const QDate& billingDate)
{
    // A charge without a date has been owed since before anything else.
    if (!agingDate.isValid())
        return Days90;
    // A date exactly 30 days before billing is already Days30, 29 days before is Current, and
    // dates after billing are Current.
    if (agingDate > billingDate.addDays(-30))
        return Current;
    if (agingDate > billingDate.addDays(-60))
        return Days30;
    if (agingDate > billingDate.addDays(-90))
        return Days60;
    return Days90;
}

Box age(const QList<RowData>& rows, const Settings& s)
{
    Box box;
    std::int64_t recordedPaid = 0;   // what the charges say was paid or adjusted
    for (const RowData& row : rows) {
        const QString type = row.text(QStringLiteral("Transaction Type"));
        if (TransactionTypes::isCharge(type)) {
            const std::int64_t open = openCents(row, s);
            const Bucket b = bucketFor(agingDate(row, s), s.billingDate);
            box.cents[b] += open;
            box.totalCents += open;
            // The paid columns are gathered from every charge, in every mode, to compare with the
            // payments seen.
            recordedPaid += sum(row, {"Insurance 1 Amount Paid", "Insurance 2 Amount Paid", "Insurance 3 Amount Paid",
                                      "Guarantor Amount Paid", "Attorney Amount Paid", "Adjustment Amount"});
            // Pending amounts are kept only for remainder statements from management, and they use
            // the full balance rather than the open amount.
            if (s.mode == Mode::Remainder && s.fromManagement && insurancePending(row))
                box.pendingCents[b] += balanceCents(row);
        } else if (!type.isEmpty() && !TransactionTypes::is(TransactionTypes::Class::Comment, type)) {
            // Rows with an empty type and comment rows are skipped; every other non-charge adds
            // its Amount to both the payment total and the statement total.
            const std::int64_t amount = cents(row, "Amount");
            box.paymentCents += amount;
            box.totalCents += amount;
        }
    }
    // Example: payments total -5000 while the charges record -3000 paid, so the -2000 difference
    // goes into Days90 and carryCredits spreads it toward newer buckets.
    if (!s.fromManagement && box.paymentCents != recordedPaid)
        box.cents[Days90] += box.paymentCents - recordedPaid;   // payments not applied to a charge
    carryCredits(box.cents);
    carryCredits(box.pendingCents);
    return box;
}

QString Box::dunningIndicator() const
{
    // Checks from the oldest bucket, where the first non-zero one answers its index plus one. A
    // box with nothing past due answers "1", even when Current is also 0.
    for (int i = Days90; i > Current; --i)
        if (cents[size_t(i)] != 0)
            return QString::number(i + 1);
    return QStringLiteral("1");
}

const QList<QString>& captions()
{
    // Listed in the order current, 30, 60, 90, matching the buckets.
    static const QList<QString> c = {QStringLiteral("Current Due"), QStringLiteral("Past Due 30 Days"),
                                     QStringLiteral("Past Due 60 Days"), QStringLiteral("Past Due 90 Days")};
    return c;
}

const QList<QString>& pendingCaptions()
{
    static const QList<QString> c = {QStringLiteral("Current Ins Pending"), QStringLiteral("Ins Pending Past Due 30 Days"),
                                     QStringLiteral("Ins Pending Past Due 60 Days"),
                                     QStringLiteral("Ins Pending Past Due 90 Days")};
    return c;
}

} // namespace StatementAging
