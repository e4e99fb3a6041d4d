/*
 * Backs the dialog that spreads one payment or adjustment line over a patient's charges. The
 * constructor builds the shown rows from the input charges and the line's existing applications,
 * sorted oldest first. It keeps the amount already applied to charges left out of the grid in
 * m_hiddenApplied. Every edit goes through change(), which updates the row and recomputes the
 * unapplied amount. close() packs the rows into a Result, and the static writeBack() applies that
 * Result to the window's charges, payment row and application rows.
 */
#include "PayCharges.h"

#include "EntryRules.h"
#include "Formats.h"
#include "MessageBoxes.h"
#include "PostingRules.h"
#include "TransactionTypes.h"

#include <QSet>
#include <algorithm>

using namespace TransactionTypes;
using EntryRules::entryOf;
using EntryRules::paidColumnOf;

namespace {

// Sum of all six paid columns; paid amounts being negative, the charge plus this sum is the
// remaining balance.
Currency totalPaid(const RowData& c)
{
    return c.money(QStringLiteral("Insurance 1 Amount Paid")) + c.money(QStringLiteral("Insurance 2 Amount Paid"))
           + c.money(QStringLiteral("Insurance 3 Amount Paid")) + c.money(QStringLiteral("Guarantor Amount Paid"))
           + c.money(QStringLiteral("Attorney Amount Paid")) + c.money(QStringLiteral("Adjustment Amount"));
}

QString completeFlagOf(const QString& whoPaid)
{
    // A carrier payer maps to its own Insurance n Paid flag and the attorney to Attorney Paid; any
    // payer with no carrier number falls to Guarantor Paid.
    if (const int n = Payers::carrierNumber(whoPaid))
        return QStringLiteral("Insurance %1 Paid").arg(n);
    if (whoPaid == Payers::Attorney)
        return QStringLiteral("Attorney Paid");
    return QStringLiteral("Guarantor Paid");
}

} // namespace

PayCharges::PayCharges(MessageBoxes& boxes, Input input) : m_boxes(boxes), m_in(std::move(input))
{
    // Zero for an adjustment or a non-carrier payer, which turns off the responsibility filter
    // below.
    const int carrier = m_in.isAdjustment ? 0 : Payers::carrierNumber(m_in.whoPaid);
    const QString flag = completeFlagOf(m_in.whoPaid);

    // What this line already applies, by charge.
    QHash<std::int64_t, Currency> applied;
    // Deleted applications and those of other lines are left out, so the grid shows only what this
    // line applies now.
    for (const ApplicationRow& a : m_in.applications)
        if (!a.deleted && a.paymentReference == m_in.paymentEntry)
            applied[a.chargeReference] += a.paymentAmount;

    QSet<std::int64_t> shown;
    for (const RowData& c : m_in.charges) {
        if (!isCharge(c.text(QStringLiteral("Transaction Type"))))
            continue;
        const std::int64_t entry = entryOf(c);
        const bool appliedHere = applied.contains(entry);
        // On a carrier line a charge that carrier is not responsible for is hidden, unless this
        // line already applies to it.
        if (carrier && !appliedHere && !c.flag(QStringLiteral("Insurance %1 Responsible").arg(carrier)))
            continue;
        Row r;
        r.chargeEntry = entry;
        r.complete = c.flag(flag);
        r.charge = c.money(QStringLiteral("Amount"));
        r.procedure = c.text(QStringLiteral("Procedure Code"));
        r.document = c.text(QStringLiteral("Document Number"));
        r.dateFrom = c.date(QStringLiteral("Date From"));
        r.totalPaid = totalPaid(c);
        // Example: a 100.00 charge with -30.00 paid has a balance of 70.00.
        r.balance = r.charge + r.totalPaid;
        r.thisPayment = applied.value(entry);
        r.appliedBefore = r.thisPayment;
        r.copayRequired = c.flag(QStringLiteral("Copayment_Required"));
        r.copayPaid = c.flag(QStringLiteral("Copayment_Paid"));
        r.statementNumber = c.integer(QStringLiteral("Statement Number"));
        m_rows.append(r);
        shown.insert(entry);
    }
    // Orders rows by oldest Date From first, with the entry number breaking ties, so applying in
    // order starts from the oldest charge.
    std::stable_sort(m_rows.begin(), m_rows.end(), [](const Row& a, const Row& b) {
        if (a.dateFrom != b.dateFrom)
            return a.dateFrom < b.dateFrom;
        return a.chargeEntry < b.chargeEntry;
    });
    // Applications to charges left out of the grid still use up the line's amount, so their sum is
    // kept apart for recompute().
    for (auto it = applied.constBegin(); it != applied.constEnd(); ++it)
        if (!shown.contains(it.key()))
            m_hiddenApplied += it.value();
    recompute();
}

QString PayCharges::caption() const { return m_in.isAdjustment ? AdjustmentCaption : PaymentCaption; }

QString PayCharges::payorText() const
{
    return m_in.isAdjustment ? QStringLiteral("Adjustment") : QStringLiteral("Payment From: %1").arg(m_in.payorName);
}

QString PayCharges::forText() const { return QStringLiteral("For: %1").arg(m_in.patientName); }

QString PayCharges::coverText() const { return m_rows.isEmpty() ? NoChargesText : QString(); }

QString PayCharges::footerText() const
{
    if (m_rows.size() == 1)
        return QStringLiteral("There is 1 charge entry.");
    return QStringLiteral("There are %1 charge entries.").arg(m_rows.size());
}

QString PayCharges::unappliedText() const { return formatNumber(u"0.00", m_unapplied); }

bool PayCharges::unappliedIsRed() const { return !m_in.isAdjustment && m_unapplied > Currency(); }

bool PayCharges::showsApplyToCopay() const { return isCopayment(m_in.type); }

QString PayCharges::leftUnappliedMessage(Currency left)
{
    return QStringLiteral("All displayed charges have a remainder of $0.00\rThis deposit has $")
           + formatNumber(u"#,##0.00", left) + QStringLiteral(" left unapplied.");
}

QString PayCharges::takeBackMessage(Currency applied)
{
    return QStringLiteral("Any item in the Deposit List associated with this Take Back\rwill not have its unapplied "
                          "amount adjusted.\r\rTo make this change, go to the Deposit List and update \rthe unapplied "
                          "amount by $")
           + formatNumber(u"#,###,##0.00", applied);
}

Currency PayCharges::appliedInGrid() const
{
    Currency sum;
    for (const Row& r : m_rows)
        sum = roundMoney(sum + r.thisPayment);
    return sum;
}

void PayCharges::recompute()
{
    // A deductible carries no money: what it applies is the deductible met, never "unapplied".
    m_unapplied = isDeductible(m_in.type) ? Currency() : roundMoney(m_in.amount - m_hiddenApplied - appliedInGrid());
}

void PayCharges::change(int i, Currency newPayment)
{
    Row& r = m_rows[i];
    const Currency delta = newPayment - r.thisPayment;
    // Auto-complete fires only on a change from zero to a non-zero amount, so editing an existing
    // amount never re-checks a charge the user unchecked.
    const bool wasZero = r.thisPayment.isZero();
    r.thisPayment = newPayment;
    // For a deductible the balance and total paid stay as they are, as in writeBack, which moves
    // no paid amount for one.
    if (!isDeductible(m_in.type)) {
        r.balance = roundMoney(r.balance + delta);
        r.totalPaid = roundMoney(r.totalPaid + delta);
    }
    if (m_autoComplete && !m_in.isAdjustment && wasZero && !newPayment.isZero())
        r.complete = true;
    recompute();
}

void PayCharges::setThisPayment(int i, Currency typed)
{
    if (i < 0 || i >= m_rows.size())
        return;
    Currency stored = roundMoney(typed);
    // Payments, and adjustments set to negate, store a typed positive as its negative: 25.00
    // becomes -25.00 and -25.00 stays. Other adjustments keep the sign as typed.
    if (!m_in.isAdjustment || m_in.negateAdjustment)
        stored = stored > Currency() ? -stored : stored;
    change(i, stored);
    // The warning comes after the edit, which is kept even when it over-applies the line.
    if (unappliedIsRed())
        m_boxes.warning(ExceedMessage);
}

void PayCharges::setComplete(int i, bool complete)
{
    if (i < 0 || i >= m_rows.size())
        return;
    Row& r = m_rows[i];
    const bool unchecked = r.complete && !complete;
    r.complete = complete;
    // Only a charge that went out on a statement can be on a remainder statement.
    if (unchecked && r.statementNumber != 0)
        m_boxes.warning(CompleteWarning, CompleteWarningTitle);
}

void PayCharges::applyInOrder(bool copayOnly)
{
    // Payments and most adjustments are negative and pay charges down; a positive line (a take-back)
    // gives back what was paid.
    const bool negative = m_in.amount < Currency();
    Currency left = negative ? -m_unapplied : m_unapplied;
    // Nothing to do for a zero line, or when the line is already fully applied or over-applied in
    // its direction.
    if (m_in.amount.isZero() || left <= Currency()) {
        m_boxes.inform(NothingToApplyMessage);
        return;
    }
    for (int i = 0; i < m_rows.size() && left > Currency(); ++i) {
        const Row& r = m_rows[i];
        // With copayOnly, only rows whose copay is required and not yet paid are filled.
        if (copayOnly && !(r.copayRequired && !r.copayPaid))
            continue;
        // A payment can take at most a row's remaining balance, and a take-back at most what the
        // row has been paid, that is -totalPaid. Example: a -100.00 payment over balances of 60.00
        // and 80.00 puts -60.00 and then -40.00.
        const Currency room = negative ? r.balance : -r.totalPaid;
        if (room <= Currency())
            continue;
        const Currency give = std::min(room, left);
        // The portion is added to what the row already has, in the line's sign, and change()
        // updates the unapplied amount.
        change(i, r.thisPayment + (negative ? -give : give));
        left -= give;
    }
    if (left <= Currency())
        m_boxes.inform(FullyAppliedMessage);
    else
        m_boxes.inform(leftUnappliedMessage(left));
    // After the result message, a take-back also gets the Deposit List notice.
    takeBackNotice();
}

void PayCharges::applyToOldest() { applyInOrder(false); }

void PayCharges::applyToCopay() { applyInOrder(true); }

void PayCharges::takeBackNotice()
{
    const Currency applied = appliedInGrid();
    // Only for a take-back with something applied in the grid; hidden applications are not
    // counted.
    if (isTakeBack(m_in.type) && !applied.isZero())
        m_boxes.inform(takeBackMessage(applied));
}

PayCharges::Result PayCharges::close()
{
    takeBackNotice();
    Result r;
    r.paymentEntry = m_in.paymentEntry;
    r.type = m_in.type;
    // An adjustment's applications carry no payer, which also makes writeBack treat the line as a
    // non-carrier line.
    r.applicationPayer = m_in.isAdjustment ? QString() : m_in.whoPaid;
    r.completeFlag = completeFlagOf(m_in.whoPaid);
    r.depositId = m_in.depositId;
    r.unapplied = m_unapplied;
    r.rows = m_rows;
    return r;
}

void PayCharges::writeBack(const Result& result, QList<RowData>& charges, RowData& payment,
                           QList<ApplicationRow>& applications)
{
    const bool carrierLine = Payers::carrierNumber(result.applicationPayer) != 0;
    const QString paidColumn = paidColumnOf(result.applicationPayer);
    const bool copay = isCopayment(result.type);
    // A deductible records what the carrier left to the patient; it moves no paid amount.
    const bool movesPaid = !isDeductible(result.type);
    const QString didEdit = QStringLiteral("Did Edit");

    // The window's rows by number, looked up once for all the dialog's rows.
    QHash<std::int64_t, qsizetype> applied, chargeAt;
    for (qsizetype i = 0; i < applications.size(); ++i)
        if (applications[i].paymentReference == result.paymentEntry)
            applied.insert(applications[i].chargeReference, i);
    for (qsizetype i = 0; i < charges.size(); ++i)
        chargeAt.insert(entryOf(charges[i]), i);

    for (const Row& r : result.rows) {
        // On a carrier line a completed charge keeps an application row even at zero; otherwise a
        // zero amount deletes the row or creates none.
        const bool keepZero = r.complete && carrierLine;
        const qsizetype at = applied.value(r.chargeEntry, -1);
        // A deleted application counts as zero before, so reviving it moves its full amount into
        // the paid column.
        const Currency before = at >= 0 && !applications[at].deleted ? applications[at].paymentAmount : Currency();
        const bool wanted = !r.thisPayment.isZero() || keepZero;
        if (at >= 0) {
            ApplicationRow& a = applications[at];
            if (wanted) {
                a.paymentAmount = r.thisPayment;
                a.whoPaid = result.applicationPayer;
                a.depositId = result.depositId;
                a.deleted = false;
            } else {
                a.deleted = true;
            }
        } else if (wanted) {
            ApplicationRow a;
            a.paymentReference = result.paymentEntry;
            a.chargeReference = r.chargeEntry;
            a.paymentAmount = r.thisPayment;
            a.whoPaid = result.applicationPayer;
            a.depositId = result.depositId;
            applications.append(a);
        }

        const qsizetype found = chargeAt.value(r.chargeEntry, -1);
        if (found < 0)
            continue;
        RowData* charge = &charges[found];
        bool changed = false;
        // Only the difference from the earlier application moves the charge's paid column: raising
        // -40.00 to -60.00 adds -20.00.
        const Currency delta = r.thisPayment - before;
        if (!delta.isZero() && movesPaid) {
            charge->set(paidColumn, roundMoney(charge->money(paidColumn) + delta));
            // On a copayment line, a copay-required charge also moves its Copayment_Amount_Paid
            // and has Copayment_Paid recomputed from the updated charge.
            if (copay && charge->flag(QStringLiteral("Copayment_Required"))) {
                charge->set(QStringLiteral("Copayment_Amount_Paid"),
                            roundMoney(charge->money(QStringLiteral("Copayment_Amount_Paid")) + delta));
                charge->set(QStringLiteral("Copayment_Paid"), Posting::copaySettled(*charge));
            }
            changed = true;
        }
        // The payer's complete flag is written only when it changed, so an untouched charge keeps
        // Did Edit as it was.
        if (charge->flag(result.completeFlag) != r.complete) {
            charge->set(result.completeFlag, r.complete);
            changed = true;
        }
        if (changed)
            charge->set(didEdit, true);
    }
    // A null Unapplied Amount is written even when it reads as equal to the result, so the payment
    // always ends with a stored value.
    if (payment.money(QStringLiteral("Unapplied Amount")) != result.unapplied
        || payment.value(QStringLiteral("Unapplied Amount")).isNull()) {
        payment.set(QStringLiteral("Unapplied Amount"), result.unapplied);
        payment.set(didEdit, true);
    }
}
