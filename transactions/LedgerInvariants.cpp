/*
 * Checks five ledger invariants as passes of the practice check, and each pass reports every
 * breach to the BreachReporter as a kind, a table, a row key and a message. The charge and payment
 * passes stream KVTRN a page at a time. For each page they fetch the grouped KVPAX sums for that
 * page's entry range only, then compare row by row. The orphan and reference passes each run one
 * outer-join statement, and the patient pass streams KVPAT and recomputes each chart through
 * Balances. Paged and per-row passes stop as soon as BatchRun::advance returns false.
 */
#include "LedgerInvariants.h"

#include "Balances.h"
#include "BatchRun.h"
#include "Connection.h"
#include "Formats.h"
#include "PostingOptions.h"
#include "PracticeCheck.h"
#include "RowQueries.h"
#include "RowStream.h"
#include "TransactionTypes.h"

#include <QHash>
#include <array>

// Each pass reads a page of rows and what belongs to that page in one grouped query over the
// page's key range, so memory stays at a page on either engine whatever the practice's size.

namespace {

using namespace LedgerInvariants;

QString money(Currency amount) { return formatNumber(u"0.00##", amount); }

// An invalid date prints as "(none)" rather than as empty text, so a message shows which side
// lacks a date.
QString dateText(const QDate& d) { return d.isValid() ? d.toString(Qt::ISODate) : QStringLiteral("(none)"); }

// Row key of a KVTRN breach: entry 42 gives "Entry Number 42".
QString entryKey(std::int64_t entry) { return QStringLiteral("Entry Number %1").arg(entry); }

const QString EntryNumber = QStringLiteral("Entry Number");

// Sums of KVPAX by the reference column, for the references from..to, with `sums` as the select list.
template <typename F>
void eachSum(Connection& c, const QString& sql, std::int64_t from, std::int64_t to, F row)
{
    // The statement comes from the connection's cache, so every page of a pass reuses one prepared
    // query. It is reset before binding the page's low and high reference, and reset again after
    // the loop so that it holds no open result between pages.
    Statement& st = c.cached(sql);
    st.reset();
    st.bind(0, from);
    st.bind(1, to);
    while (st.next())
        row(st);
    st.reset();
}

// Sums are read as doubles and converted to Currency, so the check against the stored columns is
// Currency equality.
Currency moneyAt(Statement& st, int column) { return st.value(column, FieldType::Double).toCurrency(); }

void checkPaidAmounts(Connection& c, BatchRun& run, const BreachReporter& report)
{
    // The sums by payer as the recomputation after a save makes them: "1", "2", "3", "G", "A", and
    // blank for adjustments; other letters count nowhere. A deductible records what the carrier
    // left to the patient and pays nothing, so its applications stay out.
    static const char* const payers[] = {"1", "2", "3", "G", "A"};
    // The six sums become select columns 1 to 6 in the same order as the columns array below, so
    // sum i pairs with columns[i]; column 0 is the charge reference.
    QStringList sums;
    for (const char* p : payers)
        sums << QStringLiteral("SUM(CASE WHEN KVPAX.[Who Paid] = '%1' THEN KVPAX.[Payment Amount] ELSE 0 END)").arg(QLatin1String(p));
    sums << QStringLiteral("SUM(CASE WHEN KVPAX.[Who Paid] IS NULL OR KVPAX.[Who Paid] = '' THEN KVPAX.[Payment Amount] ELSE 0 END)");
    // The range goes through the index expression of Charge Reference (a column KVTRN lacks, so
    // the expression needs no table name).
    const QString applied =
        QStringLiteral("SELECT KVPAX.[Charge Reference], %1 FROM KVPAX LEFT JOIN KVTRN p ON p.[Entry Number] = KVPAX.[Payment Reference] "
                       "WHERE %2 >= ? AND %2 <= ? AND (p.[Transaction Type] IS NULL OR p.[Transaction Type] <> 'P') "
                       "GROUP BY KVPAX.[Charge Reference]")
            .arg(sums.join(QStringLiteral(", ")),
                 RowQueries::keyColumn(c, QStringLiteral("KVPAX"), QStringLiteral("Charge Reference")));
    // The stored columns in payer order, with Adjustment Amount last to pair with the blank-payer
    // sum.
    static const char* const columns[] = {"Insurance 1 Amount Paid", "Insurance 2 Amount Paid", "Insurance 3 Amount Paid",
                                          "Guarantor Amount Paid",   "Attorney Amount Paid",    "Adjustment Amount"};
    QStringList select{QStringLiteral("[Entry Number]")};
    for (const char* column : columns)
        select << QStringLiteral("[%1]").arg(QLatin1String(column));
    // Only charge rows are streamed, keyed by Entry Number. The range query below takes each
    // page's first and last entry as its bounds, so pages are expected in Entry Number order.
    RowStream charges(c, QStringLiteral("KVTRN"), select.join(QStringLiteral(", ")), EntryNumber,
                      TransactionTypes::sqlCharge());
    while (charges.nextPage()) {
        const QList<RowData>& page = charges.page();
        // Built fresh for each page; a charge missing from it had no counted applications.
        QHash<std::int64_t, std::array<Currency, 6>> sumsOf;
        // Example: a page holding charges 500 to 749 asks for KVPAX rows with Charge Reference
        // 500..749. Sums for references in that range that are not charges on the page are never
        // looked up.
        eachSum(c, applied, page.front().integer(EntryNumber), page.back().integer(EntryNumber), [&](Statement& st) {
            auto& s = sumsOf[st.value(0, FieldType::Integer).toInt()];
            for (int i = 0; i < 6; ++i)
                s[i] = moneyAt(st, 1 + i);
        });
        for (const RowData& row : page) {
            const std::int64_t entry = row.integer(EntryNumber);
            const std::array<Currency, 6> none{};
            const auto it = sumsOf.constFind(entry);
            // A charge with no applications is compared against all-zero sums, so any non-zero
            // stored paid amount or adjustment is a breach.
            const std::array<Currency, 6>& s = it == sumsOf.constEnd() ? none : *it;
            for (int i = 0; i < 6; ++i) {
                const Currency stored = row.money(QLatin1String(columns[i]));
                // Each mismatched column is its own breach, so one charge can report up to six.
                if (stored != s[i])
                    report({PaidAmounts, QStringLiteral("KVTRN"), entryKey(entry),
                            QStringLiteral("%1 is %2; its applications sum to %3")
                                .arg(QLatin1String(columns[i]), money(stored), money(s[i]))});
            }
        }
        // Progress counts the page's rows; false ends the pass, leaving the pages already read
        // checked.
        if (!run.advance(page.size()))
            return;
    }
}

void checkUnappliedAmounts(Connection& c, BatchRun& run, const BreachReporter& report)
{
    // Applications are summed by payment for the page's range, through the index expression of
    // Payment Reference. There is no type filter here, so every application of a payment counts.
    const QString applied =
        QStringLiteral("SELECT [Payment Reference], SUM([Payment Amount]) FROM KVPAX WHERE %1 >= ? AND %1 <= ? "
                       "GROUP BY [Payment Reference]")
            .arg(RowQueries::keyColumn(c, QStringLiteral("KVPAX"), QStringLiteral("Payment Reference")));
    // Only payment rows are streamed, with Transaction Type read so deductibles ('P') can be told
    // apart.
    RowStream payments(c, QStringLiteral("KVTRN"), QStringLiteral("[Entry Number], [Transaction Type], [Amount], [Unapplied Amount]"),
                       EntryNumber, TransactionTypes::sqlPayment());
    while (payments.nextPage()) {
        const QList<RowData>& page = payments.page();
        QHash<std::int64_t, Currency> appliedTo;
        eachSum(c, applied, page.front().integer(EntryNumber), page.back().integer(EntryNumber),
                [&](Statement& st) { appliedTo.insert(st.value(0, FieldType::Integer).toInt(), moneyAt(st, 1)); });
        for (const RowData& row : page) {
            const std::int64_t entry = row.integer(EntryNumber);
            const bool deductible = row.text(QStringLiteral("Transaction Type")) == u"P";
            const Currency amount = row.money(QStringLiteral("Amount"));
            const Currency stored = row.money(QStringLiteral("Unapplied Amount"));
            // Example: an Amount of -100.00 with applications summing to -60.00 expects -40.00. A
            // payment with no applications expects its whole Amount, because a missing key yields
            // a zero sum.
            const Currency expected = deductible ? Currency() : amount - appliedTo.value(entry);
            if (stored != expected)
                report({Unapplied, QStringLiteral("KVTRN"), entryKey(entry),
                        deductible ? QStringLiteral("Unapplied Amount of a deductible is %1; it must be 0").arg(money(stored))
                                   : QStringLiteral("Unapplied Amount is %1; Amount %2 less applications %3 leaves %4")
                                         .arg(money(stored), money(amount), money(appliedTo.value(entry)), money(expected))});
        }
        if (!run.advance(page.size()))
            return;
    }
}

// The rows of these two passes are the breaches themselves: few, so one statement each.
template <typename F>
void eachRow(Connection& c, const QString& sql, F row)
{
    // Prepares a fresh statement per call, unlike the cached one of the paged passes, since each
    // of these queries runs once per check.
    std::unique_ptr<Statement> st = c.prepare(sql);
    while (st->next())
        row(*st);
}

void checkOrphanApplications(Connection& c, BatchRun&, const BreachReporter& report)
{
    // A KVPAX row breaches when either LEFT JOIN finds no KVTRN row. The ORDER BY keeps the report
    // in payment, then charge order.
    const QString sql = QStringLiteral(
        "SELECT x.[Payment Reference], x.[Charge Reference], p.[Entry Number], k.[Entry Number] FROM KVPAX x "
        "LEFT JOIN KVTRN p ON p.[Entry Number] = x.[Payment Reference] "
        "LEFT JOIN KVTRN k ON k.[Entry Number] = x.[Charge Reference] "
        "WHERE p.[Entry Number] IS NULL OR k.[Entry Number] IS NULL "
        "ORDER BY x.[Payment Reference], x.[Charge Reference]");
    eachRow(c, sql, [&](Statement& st) {
        const std::int64_t payment = st.value(0, FieldType::Integer).toInt();
        const std::int64_t charge = st.value(1, FieldType::Integer).toInt();
        // Names whichever sides are missing; both give "no transaction for the payment 12 and the
        // charge 40".
        QStringList missing;
        if (st.isNull(2))
            missing << QStringLiteral("payment %1").arg(payment);
        if (st.isNull(3))
            missing << QStringLiteral("charge %1").arg(charge);
        report({OrphanApplication, QStringLiteral("KVPAX"), QStringLiteral("Payment Reference %1, Charge Reference %2").arg(payment).arg(charge),
                QStringLiteral("no transaction for the %1").arg(missing.join(QStringLiteral(" and the ")))});
    });
}

void checkClaimAndStatementNumbers(Connection& c, BatchRun&, const BreachReporter& report)
{
    // Pairs each reference column with the table that holds that number and with its breach kind.
    // The kind refers to the namespace constants, which outlive the array.
    const struct {
        const char* column;
        const char* table;
        const QString& kind;
    } refs[] = {
        {"Claim Number", "KVCLA", MissingClaim},
        {"Statement Number", "KVSTA", MissingStatement},
    };
    for (const auto& r : refs) {
        const QString column = QString::fromLatin1(r.column);
        const QString table = QString::fromLatin1(r.table);
        // Zero means no claim or statement, and a NULL column is skipped as well, since NULL <> 0
        // is not true in SQL. A breach is a non-zero number with no row of that number in the
        // other table.
        const QString sql = QStringLiteral("SELECT t.[Entry Number], t.[%1] FROM KVTRN t LEFT JOIN %2 k ON k.[%1] = t.[%1] "
                                           "WHERE t.[%1] <> 0 AND k.[%1] IS NULL ORDER BY t.[Entry Number]")
                                .arg(column, table);
        eachRow(c, sql, [&](Statement& st) {
            report({r.kind, QStringLiteral("KVTRN"), entryKey(st.value(0, FieldType::Integer).toInt()),
                    QStringLiteral("%1 %2 is not in %3").arg(column).arg(st.value(1, FieldType::Integer).toInt()).arg(table)});
        });
    }
}

void checkPatientBalances(Connection& c, BatchRun& run, const BreachReporter& report)
{
    // Read once for the pass; the same flag drives every chart's recomputation.
    const bool enforce = PostingOptions::read(c).enforceAcceptAssignment;
    RowStream patients(c, QStringLiteral("KVPAT"),
                       QStringLiteral("[Chart Number], [Patient Reference Balance], [Patient_Remainder_Balance], "
                                      "[Date of Last Payment], [Last Payment Amount], [Last Patient Payment Date], "
                                      "[Last Patient Payment Amount]"),
                       QStringLiteral("Chart Number"));
    while (patients.next()) {
        const RowData& row = patients.row();
        // The chart is trimmed before it keys the recomputation and the report.
        const QString chart = row.text(QStringLiteral("Chart Number")).trimmed();
        Balances::PatientBalances have;
        have.accountTotal = row.money(QStringLiteral("Patient Reference Balance"));
        have.patientRemainder = row.money(QStringLiteral("Patient_Remainder_Balance"));
        have.lastPaymentDate = row.date(QStringLiteral("Date of Last Payment"));
        have.lastPaymentAmount = row.money(QStringLiteral("Last Payment Amount"));
        have.lastPatientPaymentDate = row.date(QStringLiteral("Last Patient Payment Date"));
        have.lastPatientPaymentAmount = row.money(QStringLiteral("Last Patient Payment Amount"));
        // Recomputes once per patient and compares the whole set first; the lambdas below then
        // name only the fields that differ.
        const Balances::PatientBalances want = Balances::patientBalances(c, chart, enforce);
        if (want != have) {
            QStringList diffs;
            auto moneyDiff = [&](const char* column, Currency stored, Currency expected) {
                if (stored != expected)
                    diffs << QStringLiteral("%1 is %2, not %3").arg(QLatin1String(column), money(stored), money(expected));
            };
            auto dateDiff = [&](const char* column, const QDate& stored, const QDate& expected) {
                if (stored != expected)
                    diffs << QStringLiteral("%1 is %2, not %3").arg(QLatin1String(column), dateText(stored), dateText(expected));
            };
            moneyDiff("Patient Reference Balance", have.accountTotal, want.accountTotal);
            moneyDiff("Patient_Remainder_Balance", have.patientRemainder, want.patientRemainder);
            dateDiff("Date of Last Payment", have.lastPaymentDate, want.lastPaymentDate);
            moneyDiff("Last Payment Amount", have.lastPaymentAmount, want.lastPaymentAmount);
            dateDiff("Last Patient Payment Date", have.lastPatientPaymentDate, want.lastPatientPaymentDate);
            moneyDiff("Last Patient Payment Amount", have.lastPatientPaymentAmount, want.lastPatientPaymentAmount);
            // One breach per patient lists every differing field, such as "Patient Reference
            // Balance is 10.00, not 0.00".
            report({PatientBalance, QStringLiteral("KVPAT"), QStringLiteral("Chart ") + chart, diffs.join(QStringLiteral("; "))});
        }
        // Progress counts one per patient; false ends the pass.
        if (!run.advance())
            return;
    }
}

// Each registration gives the check a number, a title and its pass; every pass receives the
// connection, the batch run and the reporter.
const PracticeCheck::Registration registrations[] = {
    {100, QStringLiteral("Amounts paid of the charges"), checkPaidAmounts},
    {110, QStringLiteral("Unapplied amounts of the payments"), checkUnappliedAmounts},
    {120, QStringLiteral("Payment applications"), checkOrphanApplications},
    {130, QStringLiteral("Claim and statement numbers"), checkClaimAndStatementNumbers},
    {140, QStringLiteral("Patient balances"), checkPatientBalances},
};

} // namespace
