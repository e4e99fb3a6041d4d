/*
 * Computes account balances from KVTRN rows, either as SQL sums over cached statements or by
 * scanning the table, and writes a patient's summary figures back to KVPAT. Chart and guarantor
 * values are right-trimmed before they are bound, and every chart or case filter goes through the
 * key column that RowQueries::keyColumn renders for the connection. patientBalances combines
 * accountTotal, patientRemainder and a scan for the latest payments, and updatePatientBalances
 * stores that result inside one transaction. caseEstimate spreads a case's charges over its three
 * policies and the guarantor, and can count a window's unsaved rows in place of stored ones.
 * guarantorQuickBalance adds up the due remainders of a guarantor's cases, one line per chart.
 */
#include "Balances.h"

#include "Applications.h"
#include "Connection.h"
#include "Formats.h"
#include "PatientDue.h"
#include "PostingRules.h"
#include "RecordLock.h"
#include "RowQueries.h"
#include "TcpTable.h"
#include "TransactionLookup.h"
#include "TransactionTypes.h"

#include <QHash>

using RowQueries::keyColumn;

namespace Balances {

namespace {

const QString Trn = QStringLiteral("KVTRN");

// A charge's remainder in SQL. A null amount counts as 0, as it does in memory, so one null column
// cannot drop a charge from a sum.
const QString RemainderSql = QStringLiteral(
    "COALESCE([Amount], 0) + COALESCE([Insurance 1 Amount Paid], 0) + COALESCE([Insurance 2 Amount Paid], 0) "
    "+ COALESCE([Insurance 3 Amount Paid], 0) + COALESCE([Guarantor Amount Paid], 0) "
    "+ COALESCE([Attorney Amount Paid], 0) + COALESCE([Adjustment Amount], 0)");

// Every chart filter in this file binds its right-trimmed chart against this rendered column.
QString chartKey(Connection& c) { return keyColumn(c, Trn, QStringLiteral("Chart Number")); }

// The patient-remainder statement for an engine and flag; the condition's SQL is rendered once.
const FilterExpression::Sql& remainderSql(Connection& c, bool enforce)
{
    // One cache per thread, keyed by engine kind, enforce flag and rendered chart column, so each
    // combination's condition is rendered only once per thread.
    thread_local QHash<QString, FilterExpression::Sql> cache;
    const QString chart = chartKey(c);
    const QString key = QStringLiteral("%1|%2|%3").arg(int(c.kind())).arg(enforce).arg(chart);
    auto it = cache.find(key);
    if (it == cache.end()) {
        const FilterExpression::Sql due = PatientDue::sql(c.kind(), enforce);
        FilterExpression::Sql s;
        // The chart placeholder comes before the due condition's own placeholders, which is why
        // patientRemainder binds the chart first and then appends due.params.
        s.text = QStringLiteral("SELECT SUM(%1) AS [Remainder] FROM KVTRN WHERE %2 = ? "
                                "AND %3 AND (%4)")
                     .arg(RemainderSql, chart, TransactionTypes::sqlCharge(), due.text);
        s.params = due.params;
        it = cache.insert(key, s);
    }
    return *it;
}

// Only trailing whitespace goes, leading spaces are kept: " 123  " becomes " 123".
QString rightTrimmed(QString s)
{
    while (!s.isEmpty() && s.back().isSpace())
        s.chop(1);
    return s;
}

} // namespace

Currency patientRemainder(Connection& c, const QString& chart, bool enforce)
{
    // Kept from the days the chart number was pasted into the query text.
    if (chart.contains(u'\''))
        return {};
    const FilterExpression::Sql& sql = remainderSql(c, enforce);
    // The parameter order must match the text built in remainderSql: the chart first, then the due
    // condition's parameters.
    QList<Value> params{rightTrimmed(chart)};
    params += sql.params;
    return RowQueries::cachedScalar(c, sql.text, params).toCurrency();
}

Currency accountTotal(Connection& c, const QString& chart, AccountRows rows)
{
    // Sums Amount only, not the paid columns; Typed leaves out rows whose Transaction Type is
    // null.
    QString sql = QStringLiteral("SELECT SUM([Amount]) FROM KVTRN WHERE %1 = ?").arg(chartKey(c));
    if (rows == AccountRows::Typed)
        sql += QStringLiteral(" AND [Transaction Type] IS NOT NULL");
    return RowQueries::cachedScalar(c, sql, {rightTrimmed(chart)}).toCurrency();
}

QString accountTotalText(Currency total) { return formatNumber(u"##,##0.00", total); }

Currency familyTotal(Connection& c, const QString& guarantor)
{
    // Sums Amount over every KVTRN row whose case has this guarantor, across all charts; the
    // guarantor is right-trimmed and upper-cased before binding.
    const QString sql =
        QStringLiteral("SELECT SUM([Amount]) AS [Family Balance] FROM KVTRN WHERE %1 IN "
                       "(SELECT [Case Number] FROM KVCAS WHERE %2 = ?)")
            .arg(keyColumn(c, Trn, QStringLiteral("Case Number")),
                 keyColumn(c, QStringLiteral("KVCAS"), QStringLiteral("Guarantor"), true));
    return RowQueries::cachedScalar(c, sql, {rightTrimmed(guarantor).toUpper()}).toCurrency();
}

QString familyTotalText(Currency total) { return QStringLiteral("Family Total: ") + formatNumber(u"##,##0.00", total); }

Currency ytdDeductible(Connection& c, const QString& chart, std::int64_t caseNumber, int year, const QDate& today)
{
    // A case marked Deductible Met answers its Annual Deductible at once, whatever year is asked.
    const auto cas = TransactionLookup::findCase(c, caseNumber);
    if (cas && cas->flag(QStringLiteral("Deductible Met")))
        return cas->money(QStringLiteral("Annual Deductible"));
    if (year == 0)
        year = today.year();
    const QDate first(year, 1, 1), last(year, 12, 31);

    // Only the case's 'P' rows are read here; their amounts are taken from their KVPAX
    // applications below.
    const QList<RowData> deductibles = RowQueries::selectRows(
        c,
        QStringLiteral("SELECT [Entry Number] FROM KVTRN WHERE %1 = ? AND %2 = ? AND [Transaction Type] = 'P'")
            .arg(chartKey(c), keyColumn(c, Trn, QStringLiteral("Case Number"))),
        {rightTrimmed(chart), caseNumber});
    const QString chargeDate = QStringLiteral("SELECT [Date From] FROM KVTRN WHERE %1 = ?")
                                   .arg(keyColumn(c, Trn, QStringLiteral("Entry Number")));
    Currency sum;
    for (const RowData& d : deductibles) {
        for (const ApplicationRow& a : Applications::ofPayment(c, d.integer(QStringLiteral("Entry Number")))) {
            // The year test uses the charge's Date From, not the deductible row's date. A charge
            // that cannot be found gives an invalid date, so its application is not counted.
            const QDate from = RowQueries::cachedScalar(c, chargeDate, {a.chargeReference}).toDate();
            if (from.isValid() && from >= first && from <= last)
                sum += a.paymentAmount;
        }
    }
    // Application amounts carry the posting sign, so applications of -40 and -60 sum to -100 and
    // are answered as 100.
    return sum < Currency() ? -sum : sum;
}

QString CaseEstimate::format(Currency amount) { return formatNumber(u"$0.00", amount); }

// The pairs are in display order; Subtotal and Balance come from subtotal() and balance(), not
// from stored fields.
QList<QPair<QString, QString>> CaseEstimate::lines() const
{
    return {
        {QStringLiteral("Charges:"), format(charges)},
        {QStringLiteral("Adjustments:"), format(adjustments)},
        {QStringLiteral("Subtotal:"), format(subtotal())},
        {QStringLiteral("Payment:"), format(payments)},
        {QStringLiteral("Balance:"), format(balance())},
        {QStringLiteral("Policy 1:"), format(policy1)},
        {QStringLiteral("Policy 2:"), format(policy2)},
        {QStringLiteral("Policy 3:"), format(policy3)},
        {QStringLiteral("Guarantor:"), format(guarantor)},
        {QStringLiteral("Adjustment:"), format(estimatedAdjustment)},
        {QStringLiteral("YTD:"), format(ytdDeductible)},
        {QStringLiteral("Account Total"), format(accountTotal)},
    };
}

CaseEstimate caseEstimate(Connection& c, const QString& chart, std::int64_t caseNumber, const QDate& today,
                          const ShownLines* shown)
{
    using namespace TransactionTypes;
    CaseEstimate e;
    // A blank chart or a case number of zero or less answers an all-zero estimate without
    // querying.
    if (chart.trimmed().isEmpty() || caseNumber <= 0)
        return e;
    const auto cas = TransactionLookup::findCase(c, caseNumber);
    const RowData caseRow = cas.value_or(RowData());
    const bool cash = caseRow.flag(QStringLiteral("Cash Case"));

    QList<RowData> rows = RowQueries::selectRows(
        c,
        QStringLiteral("SELECT * FROM KVTRN WHERE %1 = ? AND %2 = ? ORDER BY [Document Number], [Entry Number]")
            .arg(chartKey(c), keyColumn(c, Trn, QStringLiteral("Case Number"))),
        {rightTrimmed(chart), caseNumber});
    // Stored rows that the window has replaced are dropped and the window's rows are appended, so
    // an edited row counts once. Appended rows come after the stored order.
    if (shown) {
        rows.removeIf([&](const RowData& t) { return shown->replaced.contains(t.integer(QStringLiteral("Entry Number"))); });
        rows += shown->rows;
    }
    for (const RowData& t : rows) {
        const QString type = t.text(QStringLiteral("Transaction Type"));
        const Currency amount = t.money(QStringLiteral("Amount"));
        // Non-charge rows only add to the adjustment or payment totals; other non-charge types are
        // ignored.
        if (!isCharge(type)) {
            if (isRemovableAdjustment(type))
                e.adjustments += amount;
            else if (isPayment(type))
                e.payments += amount;
            continue;
        }
        e.charges += amount;
        const Currency allowed = t.money(QStringLiteral("Allowed Amount"));
        // An allowed amount of zero means none was set, so the whole amount is the base. Amount
        // 100 with allowed 80 gives a base of 80 and adds 20 to the estimated adjustment.
        const Currency base = allowed.isZero() ? amount : allowed;
        Currency left = base;
        e.estimatedAdjustment += t.money(QStringLiteral("Adjustment Amount")) + (amount - base);
        QString category = t.text(QStringLiteral("Insurance Category")).trimmed();
        // A blank category reads the case's "A" percent columns.
        if (category.isEmpty())
            category = QStringLiteral("A");

        Currency* estimates[] = {&e.policy1, &e.policy2, &e.policy3};
        // Policies take their shares in order from what the one before them left. With 80 left and
        // a policy 1 share of 64, policy 2 sees 16.
        for (int n = 1; n <= 3; ++n) {
            if (cash || !t.flag(QStringLiteral("Insurance %1 Responsible").arg(n)))
                continue;
            // Policy 1 is always tried; policies 2 and 3 are skipped once nothing is left for
            // them.
            if (n > 1 && left <= Currency())
                continue;
            const Currency paid = t.money(QStringLiteral("Insurance %1 Amount Paid").arg(n));
            // A policy marked paid takes its signed amount paid off what is left: 80 left and -64
            // paid leaves 16. Its estimate is not increased.
            if (t.flag(QStringLiteral("Insurance %1 Paid").arg(n))) {
                left += paid;
            } else {
                // The estimate keeps four decimals between steps; only its shown figures go to cents.
                const Factor percent =
                    caseRow.value(QStringLiteral("Percent Covered %1 #%2").arg(category).arg(n)).toFactor();
                const Currency share = left.percent(percent, Currency::Rounding::Ticks);
                *estimates[n - 1] += share + paid;
                left -= share;
            }
        }
        // The guarantor's estimate is its amount paid plus whatever the policies left of the base.
        if (t.flag(QStringLiteral("Guarantor Responsible")))
            e.guarantor += t.money(QStringLiteral("Guarantor Amount Paid")) + left;
    }

    // A year of 0 makes ytdDeductible use today's year.
    e.ytdDeductible = ytdDeductible(c, chart, caseNumber, 0, today);
    if (const auto patient = TransactionLookup::findPatient(c, chart)) {
        e.accountTotal = patient->money(QStringLiteral("Patient Reference Balance"));
        e.inCollections = patient->flag(QStringLiteral("In Collections"));
    }
    return e;
}

QString QuickBalanceLine::text() const
{
    // Tab-separated so the chart, name and amount fall into separate columns.
    return chart + u'\t' + name + u'\t' + formatNumber(u"%.2f", amount);
}

// Empty when no total was set, as after the early returns for no cases or not a guarantor.
QString QuickBalance::totalText() const { return total ? u'$' + formatNumber(u"%.2f", *total) : QString(); }

QuickBalance guarantorQuickBalance(Connection& c, const QString& typed, bool enforce)
{
    QuickBalance qb;
    // At most 8 characters of the typed text are used, right-trimmed and upper-cased.
    QString guarantor = rightTrimmed(typed.left(8)).toUpper();
    const QString byGuarantor = QStringLiteral("SELECT [Chart Number], [Case Number] FROM KVCAS WHERE %1 = ? "
                                               "ORDER BY [Chart Number], [Case Number]")
                                    .arg(keyColumn(c, QStringLiteral("KVCAS"), QStringLiteral("Guarantor"), true));
    QList<RowData> cases;
    // At most one switch: from a patient to the guarantor of the patient's case.
    for (int attempt = 0; attempt < 2; ++attempt) {
        cases = RowQueries::selectRows(c, byGuarantor, {guarantor});
        if (!cases.isEmpty() || attempt == 1)
            break;
        // No case has this guarantor, so the text is tried as a chart: the first non-blank
        // guarantor among its cases becomes the next attempt.
        const QList<RowData> own = RowQueries::selectRows(
            c,
            QStringLiteral("SELECT [Guarantor] FROM KVCAS WHERE %1 = ? ORDER BY [Case Number]")
                .arg(keyColumn(c, QStringLiteral("KVCAS"), QStringLiteral("Chart Number"), true)),
            {guarantor});
        if (own.isEmpty()) {
            qb.guarantor = guarantor;
            qb.message = QuickBalance::NoCasesMessage;
            return qb;
        }
        QString next;
        for (const RowData& r : own)
            if (!r.isBlank(QStringLiteral("Guarantor"))) {
                next = r.text(QStringLiteral("Guarantor")).toUpper();
                break;
            }
        // A blank or unchanged guarantor stops the search, and the empty case list below then
        // gives NotGuarantorMessage.
        if (next.isEmpty() || next == guarantor)
            break;
        guarantor = next;
    }
    qb.guarantor = guarantor;
    if (cases.isEmpty()) {
        qb.message = QuickBalance::NotGuarantorMessage;
        return qb;
    }

    TcpTable trn(c);
    trn.setTableName(Trn);
    trn.setIndexName(QStringLiteral("IDXCASENUMBER"));
    trn.open();
    // The filter keeps only rows the patient is due for under the enforce flag, the same condition
    // patientRemainder uses in SQL.
    trn.setFilter(PatientDue::tableFilter(enforce));
    trn.setFiltered(true);

    Currency total;
    for (const RowData& cas : cases) {
        const QString chart = cas.text(QStringLiteral("Chart Number"));
        const std::int64_t caseNumber = cas.integer(QStringLiteral("Case Number"));
        Currency sum;
        // The range narrows the case-number index to one case, and each remaining row's remainder
        // is added in memory.
        trn.setRange({caseNumber}, {caseNumber});
        for (trn.first(); !trn.eof(); trn.next())
            sum += Posting::remainder(RowData::fromTable(trn));

        // Cases come ordered by chart, so comparing with the last line is enough to merge all of a
        // chart's cases into one line.
        if (qb.lines.isEmpty() || qb.lines.back().chart != chart) {
            QuickBalanceLine line;
            line.chart = chart;
            // Gives "Last, First M", or "Missing" when the chart has no patient row.
            if (const auto p = TransactionLookup::findPatient(c, chart))
                line.name = QStringLiteral("%1, %2 %3")
                                .arg(p->text(QStringLiteral("Last Name")), p->text(QStringLiteral("First Name")),
                                     p->text(QStringLiteral("Middle Initial")));
            else
                line.name = QStringLiteral("Missing");
            qb.lines.append(line);
        }
        qb.lines.back().amount += sum;
        total += sum;
    }
    qb.total = total;
    return qb;
}

PatientBalances patientBalances(Connection& c, const QString& chartText, bool enforce)
{
    using namespace TransactionTypes;
    const QString chart = rightTrimmed(chartText);
    PatientBalances b;
    b.accountTotal = accountTotal(c, chart, AccountRows::Typed);
    b.patientRemainder = patientRemainder(c, chart, enforce);

    // Latest first; a later row wins a tie of dates.
    Statement& st = c.cached(
        QStringLiteral("SELECT [Date From], [Amount], [Transaction Type] FROM KVTRN WHERE %1 = ? "
                       "AND %2 AND [Date From] IS NOT NULL ORDER BY [Date From] DESC, [Entry Number] DESC")
            .arg(chartKey(c), TransactionTypes::sql(TransactionTypes::Class::LastPayment)));
    // The statement is shared through the connection's cache, so it is reset before binding and
    // again after reading.
    st.reset();
    st.bind(0, chart);
    bool any = false, patient = false;
    // Reading stops as soon as both the latest payment and the latest patient payment are found;
    // any figure that is not found keeps its default.
    while (st.next() && !(any && patient)) {
        const QDate date = st.value(0, FieldType::Date).toDate();
        const Currency amount = st.value(1, FieldType::Double).toCurrency();
        const QString type = st.value(2, FieldType::Char).toString();
        if (!any) {
            any = true;
            b.lastPaymentDate = date;
            b.lastPaymentAmount = amount;
        }
        if (!patient && isPatientPayment(type)) {
            patient = true;
            b.lastPatientPaymentDate = date;
            b.lastPatientPaymentAmount = amount;
        }
    }
    st.reset();
    return b;
}

PatientBalances updatePatientBalances(Connection& c, const QString& chart, bool enforce, const LockOwner* owner)
{
    Transaction tx(c);
    const PatientBalances b = patientBalances(c, chart, enforce);
    TcpTable pat(c);
    pat.setTableName(QStringLiteral("KVPAT"));
    pat.setIndexName(QStringLiteral("PRIMARY"));
    pat.setExactMatch(true);
    // When an owner is given, the KVPAT record is locked under that owner.
    if (owner)
        pat.setLockOwner(owner);
    pat.open();
    // KVPAT is keyed by the upper-cased chart; a chart with no patient row answers the figures
    // without writing them.
    if (!pat.findKey({rightTrimmed(chart).toUpper()}))
        return b;
    pat.edit();
    pat.setValue(QStringLiteral("Patient Reference Balance"), b.accountTotal);
    pat.setValue(QStringLiteral("Patient_Remainder_Balance"), b.patientRemainder);
    pat.setValue(QStringLiteral("Date of Last Payment"), b.lastPaymentDate);
    pat.setValue(QStringLiteral("Last Payment Amount"), b.lastPaymentAmount);
    pat.setValue(QStringLiteral("Last Patient Payment Date"), b.lastPatientPaymentDate);
    pat.setValue(QStringLiteral("Last Patient Payment Amount"), b.lastPatientPaymentAmount);
    pat.post();
    tx.commit();
    return b;
}

} // namespace Balances
