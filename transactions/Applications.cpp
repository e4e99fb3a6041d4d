/*
 * Keeps the application rows in KVPAX, each linking a payment entry to a charge entry with an
 * amount and a payer, in step with the paid columns of charges and the Unapplied Amount of
 * payments in KVTRN. Reads go through cached prepared statements, either one entry at a time in
 * select or in fixed-size blocks in forEachBlock. Writes go through TcpTable cursors opened on
 * exact-match indexes, mostly inside a Transaction. recomputeCharge, recomputeUnapplied and
 * recomputeTouched rebuild stored totals from the KVPAX rows, and removePaymentApplications undoes
 * a payment's rows on their charges before deleting them.
 */
#include "Applications.h"

#include "Connection.h"
#include "PostingRules.h"
#include "RowQueries.h"
#include "TcpTable.h"
#include "TransactionTypes.h"

#include <algorithm>

using RowQueries::keyColumn;

namespace Applications {

namespace {

// Non-positive and temporary entry numbers return an empty list without a query. The statement is
// cached by its SQL text, so it is reset before binding to drop any state left by an earlier
// caller, and reset again afterwards. Rows come back ordered by payment, then charge.
QList<ApplicationRow> select(Connection& c, const QString& column, std::int64_t entry)
{
    QList<ApplicationRow> rows;
    if (entry <= 0 || EntryNumbers::isTemporary(entry))
        return rows;
    const QString sql = QStringLiteral("SELECT [Payment Reference], [Charge Reference], [Payment Amount], [Who Paid], "
                                       "[Deposit ID] FROM KVPAX WHERE %1 = ? "
                                       "ORDER BY [Payment Reference], [Charge Reference]")
                            .arg(keyColumn(c, QStringLiteral("KVPAX"), column));
    Statement& st = c.cached(sql);
    st.reset();
    st.bind(0, entry);
    while (st.next()) {
        ApplicationRow r;
        r.paymentReference = st.value(0, FieldType::Integer).toInt();
        r.chargeReference = st.value(1, FieldType::Integer).toInt();
        r.paymentAmount = st.value(2, FieldType::Double).toCurrency();
        r.whoPaid = st.value(3, FieldType::Char).toString().trimmed();
        r.depositId = st.value(4, FieldType::Integer).toInt();
        rows.append(r);
    }
    st.reset();
    return rows;
}

// Exact match is set before open, so findKey on these cursors succeeds only on a full key match.
void openTable(TcpTable& t, const char* table, const char* index)
{
    t.setTableName(QString::fromLatin1(table));
    t.setIndexName(QString::fromLatin1(index));
    t.setExactMatch(true);
    t.open();
}

// The order matches the PaidSums fields in writePaidSums, so takeBack can index the three
// insurance columns as carrier number minus one.
const QString PaidColumns[] = {
    QStringLiteral("Insurance 1 Amount Paid"), QStringLiteral("Insurance 2 Amount Paid"),
    QStringLiteral("Insurance 3 Amount Paid"), QStringLiteral("Guarantor Amount Paid"),
    QStringLiteral("Attorney Amount Paid"),    QStringLiteral("Adjustment Amount"),
};

// Takes `amount` off a paid column (amounts carry the payment's sign, so this moves it to 0).
void subtract(RowData& charge, const QString& column, Currency amount)
{
    // The difference is rounded, so repeated take-backs do not leave fractional residue; 50.00
    // minus 50.00 stores 0.00.
    charge.set(column, roundMoney(charge.money(column) - amount));
}


// Runs `sql`, whose WHERE holds "IN (%1)", once per block of entry numbers. Blocks have a fixed
// size (the last one repeats its final number) so that one prepared statement serves every save.
constexpr int Block = 200;
// The first arg call fills the "IN (%1)" with the 200 marks. For 450 entries, blocks start at 0,
// 200 and 400. The last block binds entries 400 to 449, then binds entry 449 again for the
// remaining 150 slots, and a repeated value in IN returns no extra rows.
template <typename RowFn>
void forEachBlock(Connection& c, const QString& sql, const QList<std::int64_t>& entries, RowFn&& row)
{
    if (entries.isEmpty())
        return;
    QStringList marks(Block, QStringLiteral("?"));
    Statement& st = c.cached(sql.arg(marks.join(QStringLiteral(", "))));
    for (qsizetype start = 0; start < entries.size(); start += Block) {
        st.reset();
        for (int i = 0; i < Block; ++i)
            st.bind(i, entries[std::min(start + i, entries.size() - 1)]);
        while (st.next())
            row(st);
    }
    st.reset();
}

// A null stored column counts as different even when the wanted value is zero, so nulls get
// overwritten with a real amount.
bool differs(const Currency& stored, const Value& raw, const Currency& wanted)
{
    return raw.isNull() || stored != wanted;
}
} // namespace

QList<ApplicationRow> ofCharge(Connection& c, std::int64_t chargeEntry)
{
    return select(c, QStringLiteral("Charge Reference"), chargeEntry);
}

QList<ApplicationRow> ofPayment(Connection& c, std::int64_t paymentEntry)
{
    return select(c, QStringLiteral("Payment Reference"), paymentEntry);
}

// Rewrites both references in place. A row that names the temporary entry on both sides gets both
// rewritten, and rows naming neither are left alone.
void renumber(QList<ApplicationRow>& rows, std::int64_t temporaryEntry, std::int64_t realEntry)
{
    for (ApplicationRow& r : rows) {
        if (r.paymentReference == temporaryEntry)
            r.paymentReference = realEntry;
        if (r.chargeReference == temporaryEntry)
            r.chargeReference = realEntry;
    }
}

// Each row takes one of four paths. A found and deleted row is removed. A missing row that is
// marked deleted is skipped. A found row is edited. A missing row is appended, and only then are
// its key columns set. All of these writes commit together at the end.
void store(Connection& c, const QList<ApplicationRow>& rows)
{
    Transaction tx(c);
    TcpTable pax(c);
    openTable(pax, "KVPAX", "PRIMARY");
    for (const ApplicationRow& r : rows) {
        const bool found = pax.findKey({r.paymentReference, r.chargeReference});
        if (found && r.deleted) {
            pax.remove();
            continue;
        }
        if (!found && r.deleted)
            continue;
        if (found) {
            pax.edit();
        } else {
            pax.append();
            pax.setValue(QStringLiteral("Payment Reference"), r.paymentReference);
            pax.setValue(QStringLiteral("Charge Reference"), r.chargeReference);
        }
        pax.setValue(QStringLiteral("Who Paid"), r.whoPaid);
        pax.setValue(QStringLiteral("Payment Amount"), r.paymentAmount);
        pax.setValue(QStringLiteral("Deposit ID"), r.depositId);
        pax.post();
    }
    tx.commit();
}

// Deleted rows are skipped. A blank payer counts as an adjustment, and a payer matching none of
// the names adds to no sum.
PaidSums sumByPayer(const QList<ApplicationRow>& rows)
{
    PaidSums s;
    for (const ApplicationRow& r : rows) {
        if (r.deleted)
            continue;
        const QString& w = r.whoPaid;
        if (w == Payers::Primary) s.insurance1 += r.paymentAmount;
        else if (w == Payers::Secondary) s.insurance2 += r.paymentAmount;
        else if (w == Payers::Tertiary) s.insurance3 += r.paymentAmount;
        else if (w == Payers::Guarantor) s.guarantor += r.paymentAmount;
        else if (w == Payers::Attorney) s.attorney += r.paymentAmount;
        else if (w.trimmed().isEmpty()) s.adjustment += r.paymentAmount;
    }
    return s;
}

// All six columns are written, zeros included, so a payer with no remaining rows is reset to zero
// instead of keeping its old total.
void writePaidSums(RowData& charge, const PaidSums& s)
{
    charge.set(PaidColumns[0], s.insurance1);
    charge.set(PaidColumns[1], s.insurance2);
    charge.set(PaidColumns[2], s.insurance3);
    charge.set(PaidColumns[3], s.guarantor);
    charge.set(PaidColumns[4], s.attorney);
    charge.set(PaidColumns[5], s.adjustment);
}

void recomputeCharge(Connection& c, std::int64_t chargeEntry)
{
    // Non-positive and temporary charges have nothing stored, so the function returns before
    // opening a transaction.
    if (chargeEntry <= 0 || EntryNumbers::isTemporary(chargeEntry))
        return;
    Transaction tx(c);
    // Deductibles record what a carrier left to the patient and pay nothing, as payment
    // application and the removal of applications treat them.
    QList<ApplicationRow> rows = ofCharge(c, chargeEntry);
    // Finds the payments of Transaction Type 'P' that are applied to this charge. Their rows are
    // then marked deleted so that sumByPayer leaves them out.
    const QList<RowData> deductibles = RowQueries::selectRows(
        c,
        QStringLiteral("SELECT p.[Entry Number] FROM KVPAX x JOIN KVTRN p ON p.[Entry Number] = x.[Payment Reference] "
                       "WHERE %1 = ? AND p.[Transaction Type] = 'P'")
            .arg(keyColumn(c, QStringLiteral("KVPAX"), QStringLiteral("Charge Reference"))),
        {chargeEntry});
    for (const RowData& d : deductibles) {
        const std::int64_t entry = d.integer(QStringLiteral("Entry Number"));
        for (ApplicationRow& r : rows)
            if (r.paymentReference == entry)
                r.deleted = true;
    }
    const PaidSums sums = sumByPayer(rows);
    TcpTable trn(c);
    openTable(trn, "KVTRN", "IDXENTRYNUMBER");
    // If the charge row is missing, nothing is written, but the transaction still commits.
    if (trn.findKey({chargeEntry})) {
        RowData paid;
        writePaidSums(paid, sums);
        trn.edit();
        paid.writeTo(trn);
        trn.post();
    }
    tx.commit();
}

void recomputeUnapplied(Connection& c, std::int64_t paymentEntry)
{
    // Non-positive and temporary payments are skipped, as in recomputeCharge.
    if (paymentEntry <= 0 || EntryNumbers::isTemporary(paymentEntry))
        return;
    Transaction tx(c);
    TcpTable trn(c);
    openTable(trn, "KVTRN", "IDXENTRYNUMBER");
    if (!trn.findKey({paymentEntry}))
        return;
    const QString type = trn.field(QStringLiteral("Transaction Type")).asString();
    const Currency before = trn.field(QStringLiteral("Unapplied Amount")).asCurrency();
    // A default Currency is zero, so a deductible ends with an unapplied amount of zero.
    Currency unapplied;
    if (!TransactionTypes::isDeductible(type)) {
        const Value applied = RowQueries::cachedScalar(
            c,
            QStringLiteral("SELECT SUM([Payment Amount]) FROM KVPAX WHERE %1 = ?")
                .arg(keyColumn(c, QStringLiteral("KVPAX"), QStringLiteral("Payment Reference"))),
            {paymentEntry});
        // For example, an Amount of 100.00 with applications summing to 60.00 gives an unapplied
        // amount of 40.00.
        unapplied = trn.field(QStringLiteral("Amount")).asCurrency() - applied.toCurrency();
    }
    // The row is written only when the value changed or the stored field is null.
    if (unapplied != before || trn.field(QStringLiteral("Unapplied Amount")).isNull()) {
        trn.edit();
        trn.setValue(QStringLiteral("Unapplied Amount"), unapplied);
        trn.post();
    }
    tx.commit();
}

// Reverses one application on a charge held in memory. A removable adjustment outside the window
// comes off Adjustment Amount. In the window, it falls through to the payer branches instead. For
// carrier 2, the amount comes off PaidColumns[1] and "Insurance 2 Paid" is cleared. A deductible
// only clears the flag and subtracts nothing.
void takeBack(RowData& charge, const ApplicationRow& row, QStringView paymentType, bool windowRow)
{
    using namespace TransactionTypes;
    const bool deductible = isDeductible(paymentType);
    const Currency amount = row.paymentAmount;
    if (isRemovableAdjustment(paymentType) && !windowRow) {
        subtract(charge, QStringLiteral("Adjustment Amount"), amount);
    } else if (const int n = Payers::carrierNumber(row.whoPaid)) {
        if (!deductible)
            subtract(charge, PaidColumns[n - 1], amount);
        charge.set(QStringLiteral("Insurance %1 Paid").arg(n), false);
    } else if (row.whoPaid == Payers::Attorney) {
        if (!deductible)
            subtract(charge, QStringLiteral("Attorney Amount Paid"), amount);
        charge.set(QStringLiteral("Attorney Paid"), false);
    } else if (row.whoPaid == Payers::Guarantor) {
        if (!deductible)
            subtract(charge, QStringLiteral("Guarantor Amount Paid"), amount);
        charge.set(QStringLiteral("Guarantor Paid"), false);
    }
    // This runs after the payer branches, so for non-deductibles it overrides the guarantor flag
    // cleared above. The flag ends up true only when the charge's remainder is zero.
    if (!deductible)
        charge.set(QStringLiteral("Guarantor Paid"), Posting::remainder(charge).isZero());
    // A copayment also takes the amount off the copay column, and its settled flag is recomputed
    // from the charge.
    if (isCopayment(paymentType)) {
        subtract(charge, QStringLiteral("Copayment_Amount_Paid"), amount);
        charge.set(QStringLiteral("Copayment_Paid"), Posting::copaySettled(charge));
    }
}

// Returns the charge entries that were changed, and returns an empty list without opening a
// transaction when the payment has no rows.
QList<std::int64_t> removePaymentApplications(Connection& c, const RowData& payment, const WindowCharge& window)
{
    QList<std::int64_t> touched;
    const std::int64_t entry = payment.integer(QStringLiteral("Entry Number"));
    const QList<ApplicationRow> rows = ofPayment(c, entry);
    if (rows.isEmpty())
        return touched;
    const QString type = payment.text(QStringLiteral("Transaction Type"));

    Transaction tx(c);
    TcpTable pax(c), trn(c);
    openTable(pax, "KVPAX", "PRIMARY");
    openTable(trn, "KVTRN", "IDXENTRYNUMBER");
    for (const ApplicationRow& r : rows) {
        // A charge the window holds is changed only in memory through the pointer the window
        // returns. Other charges are read from KVTRN, changed, and written back. Temporary charge
        // numbers are never looked up in KVTRN.
        if (RowData* held = window ? window(r.chargeReference) : nullptr) {
            takeBack(*held, r, type, true);
            touched.append(r.chargeReference);
        } else if (!EntryNumbers::isTemporary(r.chargeReference) && trn.findKey({r.chargeReference})) {
            RowData charge = RowData::fromTable(trn);
            takeBack(charge, r, type, false);
            trn.edit();
            charge.writeTo(trn);
            trn.post();
            touched.append(r.chargeReference);
        }
        // A row whose charge is gone goes without further effect.
        if (pax.findKey({r.paymentReference, r.chargeReference}))
            pax.remove();
    }
    tx.commit();
    return touched;
}

void recomputeTouched(Connection& c, const QList<std::int64_t>& charges, const QList<std::int64_t>& payments)
{
    TcpTable trn(c);
    openTable(trn, "KVTRN", "IDXENTRYNUMBER");
    const QString paxCharge = keyColumn(c, QStringLiteral("KVPAX"), QStringLiteral("Charge Reference"));
    const QString paxPayment = keyColumn(c, QStringLiteral("KVPAX"), QStringLiteral("Payment Reference"));
    const QString trnEntry = keyColumn(c, QStringLiteral("KVTRN"), QStringLiteral("Entry Number"));

    // Charges: the sums of their application rows by payer, written where they differ.
    QHash<std::int64_t, QList<ApplicationRow>> byCharge;
    // The arg call puts the column name into %1 and turns %2 into %1, leaving a placeholder for
    // forEachBlock to fill with the marks.
    forEachBlock(c,
                 QStringLiteral("SELECT [Payment Reference], [Charge Reference], [Payment Amount], [Who Paid] FROM KVPAX "
                                "WHERE %1 IN (%2)")
                     .arg(paxCharge, QStringLiteral("%1")),
                 charges, [&](Statement& st) {
                     ApplicationRow a;
                     a.paymentReference = st.value(0, FieldType::Integer).toInt();
                     a.chargeReference = st.value(1, FieldType::Integer).toInt();
                     a.paymentAmount = st.value(2, FieldType::Double).toCurrency();
                     a.whoPaid = st.value(3, FieldType::Char).toString().trimmed();
                     byCharge[a.chargeReference].append(a);
                 });
    QList<std::int64_t> stale;
    QHash<std::int64_t, Applications::PaidSums> wanted;
    forEachBlock(c,
                 QStringLiteral("SELECT [Entry Number], [Insurance 1 Amount Paid], [Insurance 2 Amount Paid], "
                                "[Insurance 3 Amount Paid], [Guarantor Amount Paid], [Attorney Amount Paid], "
                                "[Adjustment Amount] FROM KVTRN WHERE %1 IN (%2)")
                     .arg(trnEntry, QStringLiteral("%1")),
                 charges, [&](Statement& st) {
                     const std::int64_t entry = st.value(0, FieldType::Integer).toInt();
                     // An entry listed in more than one block is returned once per block, so later
                     // copies are skipped.
                     if (wanted.contains(entry))
                         return;
                     // A charge with no rows gets an empty list, so all wanted sums are zero.
                     const Applications::PaidSums sums = Applications::sumByPayer(byCharge.value(entry));
                     const Currency want[] = {sums.insurance1, sums.insurance2, sums.insurance3,
                                              sums.guarantor,  sums.attorney,   sums.adjustment};
                     bool off = false;
                     // The check stops at the first column that differs. Any single difference
                     // rewrites all six columns.
                     for (int i = 0; i < 6 && !off; ++i) {
                         const Value raw = st.value(i + 1, FieldType::Double);
                         off = differs(raw.toCurrency(), raw, want[i]);
                     }
                     wanted.insert(entry, sums);
                     if (off)
                         stale << entry;
                 });
    // The stale entries are written in the order the query returned them. Entries whose KVTRN row
    // has vanished are skipped.
    for (std::int64_t entry : stale) {
        if (!trn.findKey({entry}))
            continue;
        RowData paid;
        Applications::writePaidSums(paid, wanted[entry]);
        trn.edit();
        paid.writeTo(trn);
        trn.post();
    }

    // Payments: Amount minus what their application rows apply (0 for a deductible).
    QHash<std::int64_t, Currency> applied;
    forEachBlock(c,
                 QStringLiteral("SELECT [Payment Reference], [Payment Amount] FROM KVPAX WHERE %1 IN (%2)")
                     .arg(paxPayment, QStringLiteral("%1")),
                 payments, [&](Statement& st) {
                     // Sums every row per payment, starting from the zero a default Currency
                     // gives.
                     applied[st.value(0, FieldType::Integer).toInt()] += st.value(1, FieldType::Double).toCurrency();
                 });
    QHash<std::int64_t, Currency> unapplied;
    forEachBlock(c,
                 QStringLiteral("SELECT [Entry Number], [Amount], [Unapplied Amount], [Transaction Type] FROM KVTRN "
                                "WHERE %1 IN (%2)")
                     .arg(trnEntry, QStringLiteral("%1")),
                 payments, [&](Statement& st) {
                     const std::int64_t entry = st.value(0, FieldType::Integer).toInt();
                     // Skips repeats for the same reason as the charge query above.
                     if (unapplied.contains(entry))
                         return;
                     const QString type = st.value(3, FieldType::Char).toString().trimmed();
                     // Deductibles want zero. Other payments want Amount minus the sum applied
                     // above, and a payment with no rows has zero applied.
                     const Currency want =
                         TransactionTypes::isDeductible(type) ? Currency() : st.value(1, FieldType::Double).toCurrency() - applied.value(entry);
                     const Value raw = st.value(2, FieldType::CurDouble);
                     if (differs(raw.toCurrency(), raw, want))
                         unapplied.insert(entry, want);
                 });
    // QHash order is unspecified, so the keys are sorted to update payments in entry order.
    QList<std::int64_t> fix = unapplied.keys();
    std::sort(fix.begin(), fix.end());
    for (std::int64_t entry : fix) {
        if (!trn.findKey({entry}))
            continue;
        trn.edit();
        trn.setValue(QStringLiteral("Unapplied Amount"), unapplied[entry]);
        trn.post();
    }
}

} // namespace Applications
