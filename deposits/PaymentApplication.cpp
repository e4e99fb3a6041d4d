/*
 * Runs a window that spends one deposit's unapplied money on the charges of a chosen patient
 * chart. Deposit::read loads the deposit. choosePatient locks the chart, and reload lists its
 * charges in m_rows, each tagged with the deposit payor's position on the charge's case. Edits
 * (setAmount, applyOldest, quickApply, calculateAllowed and the others) build one pending Entry
 * per charge in m_entries, and remaining() derives from them what the deposit still holds. save()
 * posts every pending entry inside one transaction with the transaction triggers off, then
 * refreshes balances and the deposit's Unapplied Amount, commits, clears the entries and reloads.
 * Case rows are cached in m_cases between reloads, and m_managerTold limits claims-manager updates
 * to one per claim for each save.
 */
#include "PaymentApplication.h"

#include "ApplyPosting.h"
#include "Balances.h"
#include "CaseAccounts.h"
#include "CaseEditor.h"
#include "ClaimBilling.h"
#include "ClaimService.h"
#include "ClaimStatus.h"
#include "Clock.h"
#include "Connection.h"
#include "DataError.h"
#include "EventRules.h"
#include "Formats.h"
#include "MessageBoxes.h"
#include "PostingOptions.h"
#include "PostingRules.h"
#include "PracticeOptions.h"
#include "RowQueries.h"
#include "SmallBalanceWriteOff.h"
#include "Session.h"
#include "Settings.h"
#include "StatementStatus.h"
#include "TcpQuery.h"
#include "TcpTable.h"
#include "TransactionLookup.h"
#include "TransactionTypes.h"

#include <algorithm>

using namespace TransactionTypes;

namespace {

// One application window per workstation (process).
int g_open = 0;

// Group under which the four window choices are kept as "1"/"0" strings; the constructor reads
// them and saveChoices writes them back.
const QString SettingsKey = QStringLiteral("Payment Application");

// Credits are stored as negative amounts whatever sign the user typed: 25.00 and -25.00 both give
// -25.00.
Currency negative(Currency typed) { return typed < Currency() ? typed : -typed; }

// Maps 1 to "primary" and 2 to "secondary"; any other number, 3 included, gives "tertiary". The
// result fills the claims-done message.
QString positionName(int n)
{
    return n == 1 ? QStringLiteral("primary") : n == 2 ? QStringLiteral("secondary") : QStringLiteral("tertiary");
}

// Joins the numbers with ", ", so {12, 40} gives "12, 40" and an empty list gives an empty string.
QString numbers(const QList<std::int64_t>& list)
{
    QStringList s;
    for (std::int64_t n : list)
        s << QString::number(n);
    return s.join(QStringLiteral(", "));
}

// Exact matching makes findKey succeed only on a full key match, which the lookups on KVCAS,
// KVALL, KVCLA and KVDEP rely on.
void openTable(TcpTable& t, const QString& table, const QString& index)
{
    t.setTableName(table);
    t.setIndexName(index);
    t.setExactMatch(true);
    t.open();
}

// Switches the transaction table's audit triggers off for this connection while the save runs
// and always back on afterwards; other workstations keep theirs.
class TriggersOff
{
public:
    // The statement runs at construction. Because save() declares this guard before its
    // Transaction, the triggers are switched back on only after the transaction object has been
    // destroyed.
    explicit TriggersOff(Connection& c) : m_c(c)
    {
        TcpQuery::exec(m_c, QStringLiteral("EXECUTE PROCEDURE sp_DisableTriggers( 'KVTRN', NULL, FALSE, 0 )"));
    }
    ~TriggersOff()
    {
        // Any error is swallowed. The destructor also runs while an Abandon or DataError unwinds,
        // and a second exception escaping at that point would end the program.
        try {
            TcpQuery::exec(m_c, QStringLiteral("EXECUTE PROCEDURE sp_EnableTriggers( 'KVTRN', NULL, FALSE, 0 )"));
        } catch (...) {
        }
    }

private:
    Connection& m_c;
};

// A posting the save could not make: the whole save is given up.
struct Abandon {
    // Left empty when the user was already told why (for example by the poster). Either way,
    // save() adds NothingCreatedText.
    QString message;   // shown when not empty
};

} // namespace

// ---- deposit

bool PaymentApplication::Deposit::insurance() const
{
    // Capitation deposits follow the insurance rules too: the payor's position is found among the
    // case's carrier slots, and the allowed-amount tools are enabled.
    return payorType == u"Insurance" || payorType == u"Capitation";
}

// Returns nullopt when no KVDEP row carries the entry number. Codes are trimmed, and carrier,
// chart and attorney are also upper-cased, so they compare directly with the upper-cased chart and
// carrier columns used elsewhere.
std::optional<PaymentApplication::Deposit> PaymentApplication::Deposit::read(Session& s, std::int64_t entry)
{
    const auto r = RowQueries::selectOne(s.connection(), QStringLiteral("SELECT * FROM KVDEP WHERE [Entry Number] = ?"), {entry});
    if (!r)
        return std::nullopt;
    Deposit d;
    d.entry = entry;
    d.date = r->date(QStringLiteral("Deposit Date"));
    d.payorType = r->text(QStringLiteral("Payor Type")).trimmed();
    d.carrier = r->text(QStringLiteral("Insurance Code")).trimmed().toUpper();
    d.chart = r->text(QStringLiteral("Chart Number")).trimmed().toUpper();
    d.attorney = r->text(QStringLiteral("Attorney Code")).trimmed().toUpper();
    d.payorName = r->text(QStringLiteral("Payor Name")).trimmed();
    d.checkNumber = r->text(QStringLiteral("Check Number")).trimmed();
    d.unapplied = r->money(QStringLiteral("Unapplied Amount"));
    d.paymentCode = r->text(QStringLiteral("Payment Code")).trimmed();
    d.adjustmentCode = r->text(QStringLiteral("Adjustment Code")).trimmed();
    d.withholdCode = r->text(QStringLiteral("Withhold Code")).trimmed();
    d.takeBackCode = r->text(QStringLiteral("Take Back Code")).trimmed();
    d.deductibleCode = r->text(QStringLiteral("Deductible Code")).trimmed();
    d.copaymentCode = r->text(QStringLiteral("Copayment_Code")).trimmed();
    d.cardEntry = r->integer(QStringLiteral("CC Entry Number"));
    return d;
}

// Only allowedTyped is tested, not the allowed amount itself. A fresh entry that entryFor seeded
// from the charge's Allowed Amount therefore still counts as empty, and save() skips it.
bool PaymentApplication::Entry::empty() const
{
    return payment.isZero() && deductible.isZero() && withhold.isZero() && adjustment.isZero() && takeBack.isZero()
           && copay.isZero() && !complete && !allowedTyped && rejection.isEmpty();
}

// ---- texts

QString PaymentApplication::leftUnappliedText(Currency left)
{
    // With formatNumber, 1234.5 is shown as "1,234.50" after the dollar sign.
    return QStringLiteral("All displayed charges have a remainder of $0.00\rThis deposit has $") + formatNumber(u"#,##0.00", left)
           + QStringLiteral(" left unapplied.");
}

QString PaymentApplication::allowedQuestion(Currency amount)
{
    // The amount is formatted with the "$0.00" pattern, so 80 is shown as "$80.00".
    return QStringLiteral("The calculated allowed amount does not match the previous allowed amount.  \r"
                          "Update the files to the new allowed amount of ")
           + formatNumber(u"$0.00", amount) + QStringLiteral("?");
}

QString PaymentApplication::notGuarantorQuestion(const QString& payorName, const QString& payorChart)
{
    return payorName + QStringLiteral(" (") + payorChart + QStringLiteral(") is not a Guarantor\n")
           + QStringLiteral("for this patient.  Do you want to continue?");
}

QString PaymentApplication::claimsDoneText(const QList<std::int64_t>& claims, const QString& position)
{
    return QStringLiteral("Claim number(s):  ") + numbers(claims) + QStringLiteral(" have been marked \"done\" for the ") + position
           + QStringLiteral(" insurance.");
}

QString PaymentApplication::statementsDoneText(const QList<std::int64_t>& statements)
{
    return QStringLiteral("Statement number(s):  ") + numbers(statements) + QStringLiteral(" have been marked \"done\".");
}

QString PaymentApplication::claimLockedText(std::int64_t claim)
{
    return QStringLiteral("Claim number ") + QString::number(claim) + QStringLiteral(" is locked and can't be changed to done");
}

QString PaymentApplication::notHeldText()
{
    return QStringLiteral("The deposit's payor is not a payer of this charge's case.");
}

QString PaymentApplication::quickApplyQuestion(Currency expected, Currency remaining)
{
    // Plain decimals, as typed: "64.5", "80".
    auto plain = [](Currency c) {
        QString t = c.toString();
        while (t.endsWith(u'0'))
            t.chop(1);
        if (t.endsWith(u'.'))
            t.chop(1);
        return t;
    };
    return QStringLiteral("The charge requires a $") + plain(expected) + QStringLiteral(" payment to be completed.") + QStringLiteral("\r")
           + QStringLiteral("Do you want to apply the remaining amount of $") + plain(remaining) + QStringLiteral("?");
}

QString PaymentApplication::rejectionCaption(const QString& code)
{
    // A blank or all-space code is shown as "(new)"; any other code is shown trimmed.
    return QStringLiteral("Claim Rejection Message: ") + (code.trimmed().isEmpty() ? QStringLiteral("(new)") : code.trimmed());
}

// ---- window

PaymentApplication::PaymentApplication(Session& session, const Deposit& deposit)
    : m_s(session), m_dep(deposit), m_patientLock(session.connection(), &m_owner)
{
    // isOpen() reports true while any instance exists; the destructor decrements the count.
    ++g_open;
    Settings& st = m_s.settings();
    const QString key = Settings::dialogKey(SettingsKey);
    // Any stored value other than "1" reads as off, so a choice that was never saved starts
    // unchecked.
    m_choices.billRemainingInsurances = st.readString(key, QStringLiteral("Bill Remaining Insurances")) == u"1";
    m_choices.printStatements = st.readString(key, QStringLiteral("Print Remainder Statements")) == u"1";
    m_choices.alertClaimsDone = st.readString(key, QStringLiteral("Show Done Claims")) == u"1";
    m_choices.alertStatementsDone = st.readString(key, QStringLiteral("Show Done Statements")) == u"1";
}

PaymentApplication::~PaymentApplication() { --g_open; }

bool PaymentApplication::isOpen() { return g_open > 0; }

// Called from canClose, so the choices persist only when the window is allowed to close.
void PaymentApplication::saveChoices()
{
    Settings& st = m_s.settings();
    const QString key = Settings::dialogKey(SettingsKey);
    auto put = [&](const char* name, bool on) { st.writeString(key, QString::fromLatin1(name), on ? QStringLiteral("1") : QStringLiteral("0")); };
    put("Bill Remaining Insurances", m_choices.billRemainingInsurances);
    put("Print Remainder Statements", m_choices.printStatements);
    put("Show Done Claims", m_choices.alertClaimsDone);
    put("Show Done Statements", m_choices.alertStatementsDone);
}

bool PaymentApplication::choosePatient(const QString& chartText)
{
    // Choosing the chart already shown returns at once, keeping the pending entries and skipping
    // the reload.
    const QString chart = chartText.trimmed().toUpper();
    if (chart == m_chart)
        return true;
    // Switching charts discards pending entries, so the user must agree first; answering anything
    // but Yes keeps the current chart.
    if (hasPending() && m_s.boxes().askYesNo(AbandonQuestion, {}, MessageBoxes::No) != MessageBoxes::Yes)
        return false;
    if (!TransactionLookup::findPatient(m_s.connection(), chart)) {
        m_s.boxes().warning(QStringLiteral("Chart number %1 does not exist.").arg(chart));
        return false;
    }
    // A patient deposit can pay another chart's charges only if the deposit's chart is the
    // guarantor of one of that patient's cases. The deposit chart was upper-cased on read, so it
    // matches UPPER([Guarantor]).
    if (m_dep.payorType == u"Patient" && chart != m_dep.chart) {
        // The payor must be the guarantor of one of the patient's cases, or the user says so.
        const Value guarantor = TcpQuery::scalar(
            m_s.connection(), QStringLiteral("SELECT [Case Number] FROM KVCAS WHERE UPPER([Chart Number]) = ? AND UPPER([Guarantor]) = ?"),
            {chart, m_dep.chart});
        if (guarantor.isEmpty()
            && m_s.boxes().askYesNo(notGuarantorQuestion(m_dep.payorName, m_dep.chart)) != MessageBoxes::Yes)
            return false;
    }
    // The old chart's lock is released before the new one is requested, so the window never holds
    // two. If acquiring fails, the window is left with no chart, rows or entries.
    m_patientLock.release();
    if (!m_patientLock.acquire(chart, m_s.boxes())) {
        m_chart.clear();
        m_rows.clear();
        m_entries.clear();
        return false;
    }
    // Entries belong to the old chart's charges, so they are dropped before the new chart's
    // charges are listed.
    m_chart = chart;
    m_entries.clear();
    reload();
    return true;
}

void PaymentApplication::setShowUnpaidOnly(bool on)
{
    // Each filter setter reloads the rows. Pending entries stay, because they are keyed by charge
    // entry number.
    m_unpaidOnly = on;
    reload();
}

void PaymentApplication::setShowRemainderOnly(bool on)
{
    m_remainderOnly = on;
    reload();
}

void PaymentApplication::setListOnly(const ListOnly& only)
{
    m_listOnly = only;
    reload();
}

// Case rows are cached by case number until reload or closeCase clears them. A case that is not
// found is not cached, so it is looked up again on each call.
std::optional<RowData> PaymentApplication::caseOf(const RowData& charge) const
{
    const std::int64_t n = charge.integer(QStringLiteral("Case Number"));
    auto it = m_cases.constFind(n);
    if (it != m_cases.constEnd())
        return *it;
    const auto row = TransactionLookup::findCase(m_s.connection(), n);
    if (row)
        m_cases.insert(n, *row);
    return row;
}

// Returns "A" for an attorney deposit and "G" for any other payor that is not insurance. An
// insurance deposit gets the number of the first carrier slot holding its carrier (carrier in slot
// #2 gives "2"), or an empty string when the case does not carry it, which blocks amounts on that
// charge.
QString PaymentApplication::positionOf(const RowData&, const RowData& caseRow) const
{
    if (m_dep.payorType == u"Attorney")
        return QStringLiteral("A");
    if (!m_dep.insurance())
        return QStringLiteral("G");
    for (int n = 1; n <= 3; ++n)
        if (caseRow.text(QStringLiteral("Insurance Carrier #%1").arg(n)).trimmed().toUpper() == m_dep.carrier)
            return QString::number(n);
    return {};
}

void PaymentApplication::reload()
{
    // Clearing the case cache makes the rows pick up case changes saved since the last read, such
    // as a closed case or new carriers.
    m_rows.clear();
    m_cases.clear();
    if (m_chart.isEmpty())
        return;
    // Every charge of the chart has the same columns: their names are set once, each row's
    // values by position (the window reads the chart again after every save).
    QList<RowData> charges;
    {
        TcpQuery q(m_s.connection());
        q.setSql(QStringLiteral("SELECT * FROM KVTRN WHERE UPPER([Chart Number]) = ? AND %1 ORDER BY [Date From], [Entry Number]")
                     .arg(sqlCharge()));
        q.setParams({m_chart});
        q.open();
        // The row template holds every column name in query order, so copying it and filling
        // values with setAt by position keeps names and values aligned.
        RowData shape;
        for (int i = 0; i < q.fieldCount(); ++i)
            shape.set(q.fieldName(i), Value());
        shape.markRead();
        for (; !q.eof(); q.next()) {
            RowData row = shape;
            for (int i = 0; i < q.fieldCount(); ++i)
                row.setAt(i, q.value(i));
            charges.append(std::move(row));
        }
    }
    // Indexed by carrier number 1–3; slot 0 is never used because carrierNumber 0 takes the other
    // branches.
    static const char* const texts[] = {"", "Primary Carrier", "Secondary Carrier", "Tertiary Carrier"};
    for (const RowData& c : charges) {
        const RowData caseRow = caseOf(c).value_or(RowData());
        // For insurance deposits, a charge counts as unpaid when any filled carrier slot of its
        // case is not flagged paid. A charge without a case row is therefore hidden. For other
        // payors, the Guarantor Paid flag alone decides.
        if (m_unpaidOnly) {
            bool unpaid = false;
            if (m_dep.insurance()) {
                for (int n = 1; n <= 3; ++n)
                    if (!caseRow.isEmpty() && !caseRow.isBlank(QStringLiteral("Insurance Carrier #%1").arg(n))
                        && !c.flag(QStringLiteral("Insurance %1 Paid").arg(n)))
                        unpaid = true;
            } else {
                unpaid = !c.flag(QStringLiteral("Guarantor Paid"));
            }
            if (!unpaid)
                continue;
        }
        // Keeps only charges whose three insurance positions are all flagged paid, that is,
        // charges where only a remainder is left.
        if (m_remainderOnly
            && !(c.flag(QStringLiteral("Insurance 1 Paid")) && c.flag(QStringLiteral("Insurance 2 Paid")) && c.flag(QStringLiteral("Insurance 3 Paid"))))
            continue;
        const QDate from = c.date(QStringLiteral("Date From"));
        // Both date bounds are inclusive, and a charge with no Date From is hidden as soon as
        // either bound is set. Document numbers compare trimmed and case-insensitively. A claim of
        // 0 means no claim filter.
        if ((m_listOnly.from.isValid() && (!from.isValid() || from < m_listOnly.from))
            || (m_listOnly.to.isValid() && (!from.isValid() || from > m_listOnly.to))
            || (!m_listOnly.document.trimmed().isEmpty()
                && c.text(QStringLiteral("Document Number")).trimmed().compare(m_listOnly.document.trimmed(), Qt::CaseInsensitive) != 0)
            || (m_listOnly.claim != 0 && c.integer(QStringLiteral("Claim Number")) != m_listOnly.claim))
            continue;
        ChargeRow r;
        r.charge = c;
        // With no case row there is no payer, so setAmount and quickApply refuse the charge and
        // the other setters ignore it.
        r.payer = caseRow.isEmpty() ? QString() : positionOf(c, caseRow);
        if (const int n = Payers::carrierNumber(r.payer))
            r.payerText = QString::fromLatin1(texts[n]);
        else if (r.payer == u"A")
            r.payerText = QStringLiteral("Attorney");
        else if (r.payer == u"G")
            r.payerText = QStringLiteral("Guarantor");
        m_rows.append(r);
    }
}

const PaymentApplication::ChargeRow* PaymentApplication::row(std::int64_t charge) const
{
    // Linear search of the shown rows. The returned pointer points into m_rows and stays valid
    // only until the next reload.
    for (const ChargeRow& r : m_rows)
        if (r.charge.integer(QStringLiteral("Entry Number")) == charge)
            return &r;
    return nullptr;
}

PaymentApplication::Entry& PaymentApplication::entryFor(const ChargeRow& r)
{
    const std::int64_t charge = r.charge.integer(QStringLiteral("Entry Number"));
    // Returns the charge's existing entry, or appends a new one carrying the row's payer and the
    // charge's stored Allowed Amount as the starting allowed value.
    for (Entry& e : m_entries)
        if (e.charge == charge)
            return e;
    Entry e;
    e.charge = charge;
    e.payer = r.payer;
    e.allowed = r.charge.money(QStringLiteral("Allowed Amount"));
    m_entries.append(e);
    return m_entries.back();
}

const PaymentApplication::Entry* PaymentApplication::entry(std::int64_t charge) const
{
    for (const Entry& e : m_entries)
        if (e.charge == charge)
            return &e;
    return nullptr;
}

// Returns false when the charge is not shown or has no payer. Every column except Allowed is
// stored negative, so typing 40 into Payment stores -40.00. Allowed stays positive, rounded to
// cents, and is marked as typed.
bool PaymentApplication::setAmount(std::int64_t charge, Column column, Currency typed)
{
    const ChargeRow* r = row(charge);
    if (!r)
        return false;
    if (r->payer.isEmpty()) {
        m_s.boxes().warning(notHeldText());
        return false;
    }
    Entry& e = entryFor(*r);
    const Currency amount = negative(roundMoney(typed));
    switch (column) {
    case Column::Payment:
        // With "Mark Complete" a payment of 0 marks the payer finished with the charge.
        if (typed.isZero() && m_s.options().flag(QStringLiteral("Mark Complete")))
            e.complete = true;
        e.payment = amount;
        break;
    case Column::Deductible: e.deductible = amount; break;
    case Column::Withhold: e.withhold = amount; break;
    case Column::Allowed:
        e.allowed = roundMoney(typed);
        e.allowedTyped = true;
        break;
    case Column::Adjustment: e.adjustment = amount; break;
    case Column::TakeBack: e.takeBack = amount; break;
    case Column::Copay: e.copay = amount; break;
    }
    return true;
}

void PaymentApplication::setComplete(std::int64_t charge, bool complete)
{
    // Charges that are not shown, or that have no payer, are ignored without a message.
    if (const ChargeRow* r = row(charge); r && !r->payer.isEmpty())
        entryFor(*r).complete = complete;
}

void PaymentApplication::setRejection(std::int64_t charge, const QString& code)
{
    if (const ChargeRow* r = row(charge); r && !r->payer.isEmpty())
        entryFor(*r).rejection = code.trimmed();
}

bool PaymentApplication::hasPending() const
{
    // choosePatient, canClose and save all use this test to decide whether there is unsaved work.
    return std::any_of(m_entries.begin(), m_entries.end(), [](const Entry& e) { return !e.empty(); });
}

void PaymentApplication::clearPending() { m_entries.clear(); }

// Entry amounts are negative, so adding them lowers the unapplied amount: 100.00 unapplied, a
// -60.00 payment, a -10.00 copay and a -5.00 take-back leave 25.00. Deductibles, adjustments and
// withholds use no deposit money and are not counted. A negative result means more is pending than
// the deposit holds.
Currency PaymentApplication::remaining() const
{
    Currency payments, takeBacks, copays;
    for (const Entry& e : m_entries) {
        payments = roundMoney(payments + e.payment);
        takeBacks = roundMoney(takeBacks + e.takeBack);
        copays = roundMoney(copays + e.copay);
    }
    return m_dep.unapplied + payments + takeBacks + copays;
}

// Starts from Posting::remainder of the stored charge and adds the pending credits. With a
// remainder of 80.00, a -50.00 payment and a -20.00 adjustment, it returns 10.00. Pending
// deductibles do not change the remainder here.
Currency PaymentApplication::remainder(std::int64_t charge) const
{
    const ChargeRow* r = row(charge);
    if (!r)
        return {};
    Currency balance = Posting::remainder(r->charge);
    if (const Entry* e = entry(charge))
        balance = roundMoney(balance + e->payment + e->copay + e->adjustment + e->withhold + e->takeBack);
    return balance;
}

void PaymentApplication::applyOldest(bool copay)
{
    Currency left = remaining();
    if (left <= Currency()) {
        m_s.boxes().inform(NothingToApplyText);
        return;
    }
    // The grid's order is the walk's order: Date From, then Entry Number.
    for (const ChargeRow& r : m_rows) {
        if (left <= Currency())
            break;
        if (r.payer.isEmpty())
            continue;
        // Copay mode touches only charges that require a copay not yet flagged paid.
        if (copay && !(r.charge.flag(QStringLiteral("Copayment_Required")) && !r.charge.flag(QStringLiteral("Copayment_Paid"))))
            continue;
        const std::int64_t charge = r.charge.integer(QStringLiteral("Entry Number"));
        const Currency owed = remainder(charge);
        if (owed <= Currency())
            continue;
        const Currency pay = std::min(owed, left);
        Entry& e = entryFor(r);
        if (copay)
            e.copay = roundMoney(e.copay - pay);
        else
            e.payment = roundMoney(e.payment - pay);
        left = roundMoney(left - pay);
    }
    if (left <= Currency())
        m_s.boxes().inform(FullyAppliedText);
    else
        m_s.boxes().inform(leftUnappliedText(left));
}

void PaymentApplication::applyToOldest() { applyOldest(false); }
void PaymentApplication::applyToCopay() { applyOldest(true); }

// Works only for a primary position ("1") on an insurance deposit, and only when an entry is
// pending. The charge's insurance category (A when blank) picks the case's "Percent Covered
// <category> #1" share, and a zero share stops here, before the division.
bool PaymentApplication::calculateAllowed(std::int64_t charge)
{
    const ChargeRow* r = row(charge);
    const Entry* pending = entry(charge);
    if (!r || !m_dep.insurance() || r->payer != u"1" || !pending)
        return false;
    const auto caseRow = caseOf(r->charge);
    if (!caseRow)
        return false;
    QString category = r->charge.text(QStringLiteral("Insurance Category")).trimmed();
    if (category.isEmpty())
        category = QStringLiteral("A");
    const Factor share = caseRow->value(QStringLiteral("Percent Covered %1 #1").arg(category)).toFactor();
    if (share.isZero())
        return false;
    // The credits are negative, so the sum is flipped. A -64.00 payment at an 80 percent share
    // gives 64.00 × 100 / 80 = 80.00 allowed.
    Currency paid = roundMoney(pending->payment + pending->deductible + pending->withhold + pending->takeBack);
    if (paid < Currency())
        paid = -paid;
    // amount / (percent / 100) = amount * 100 / percent
    const Currency allowed = paid.times(Factor::fromInt(100)).dividedBy(share);
    const Currency stored = r->charge.money(QStringLiteral("Allowed Amount"));
    Entry& e = entryFor(*r);
    // A match with the stored amount changes nothing. Otherwise the new amount goes into the entry
    // and the method returns true even when the user declines the adjustment question; the
    // question is asked only when a nonzero allowed amount was already stored.
    if (stored == allowed)
        return false;
    e.allowed = allowed;
    e.allowedTyped = true;
    if (stored.isZero())
        return true;
    if (m_s.boxes().askYesNo(allowedQuestion(allowed), {}, MessageBoxes::No) != MessageBoxes::Yes)
        return true;
    // afterAllowedChange forces the recalculation, replacing any adjustment already entered.
    calculateDisallowed(charge, true);
    return true;
}

bool PaymentApplication::calculateDisallowed(std::int64_t charge, bool afterAllowedChange)
{
    const ChargeRow* r = row(charge);
    if (!r || !m_dep.insurance() || r->payer != u"1")
        return false;
    Entry& e = entryFor(*r);
    const Currency allowed = e.allowedTyped ? e.allowed : r->charge.money(QStringLiteral("Allowed Amount"));
    if (!afterAllowedChange && (allowed.isZero() || !e.adjustment.isZero()))
        return false;
    const Currency disallowed = roundMoney(-(r->charge.money(QStringLiteral("Amount")) - allowed));
    e.adjustment = disallowed > Currency() ? Currency() : disallowed;
    return true;
}

// Fills payment and write-off for the primary insurance position in one step. Secondary and
// tertiary positions only get an estimate message, and a charge below its allowed amount is
// refused.
bool PaymentApplication::quickApply(std::int64_t charge)
{
    const ChargeRow* r = row(charge);
    if (!r || !m_dep.insurance())
        return false;
    if (r->payer.isEmpty()) {
        m_s.boxes().warning(notHeldText());
        return false;
    }
    const Currency amount = r->charge.money(QStringLiteral("Amount"));
    const Entry* pending = entry(charge);
    const Currency allowed = pending ? pending->allowed : r->charge.money(QStringLiteral("Allowed Amount"));
    if (amount < allowed) {
        m_s.boxes().inform(ChargeBelowAllowedText);
        return false;
    }
    if (r->payer == u"2" || r->payer == u"3") {
        m_s.boxes().inform(r->payer == u"2" ? SecondaryEstimateText : TertiaryEstimateText);
        return false;
    }
    // The covered share follows the insurance category of the charge's procedure code.
    QString category;
    if (const auto code = TransactionLookup::findCode(m_s.connection(), r->charge.text(QStringLiteral("Procedure Code"))))
        category = code->text(QStringLiteral("Insurance Category")).trimmed();
    if (category.isEmpty())
        category = QStringLiteral("A");
    const RowData caseRow = caseOf(r->charge).value_or(RowData());
    const Factor share =
        caseRow.isEmpty() ? Factor() : caseRow.valueOr(QStringLiteral("Percent Covered %1 #1").arg(category), Value()).toFactor();
    // Amount 100.00, allowed 80.00 and an 80 percent share give an expected payment of 64.00 and a
    // write-off of 20.00. setAmount stores these as -64.00 and -20.00.
    const Currency expected = roundMoney(allowed.percent(share));
    const Currency writeOff = roundMoney(amount - allowed);
    const Currency left = remaining();
    if (left >= expected) {
        setAmount(charge, Column::Payment, expected);
        setAmount(charge, Column::Adjustment, writeOff);
        return true;
    }
    // When the deposit holds less than expected, the user may apply what is left as the payment;
    // no write-off is set in that case.
    if (m_s.boxes().askYesNo(quickApplyQuestion(expected, left)) != MessageBoxes::Yes)
        return false;
    setAmount(charge, Column::Payment, left);
    return true;
}

// Returns false when the case is missing or already closed, when a nonzero closing balance is not
// confirmed, or when the case record cannot be locked.
bool PaymentApplication::closeCase(std::int64_t charge)
{
    const ChargeRow* r = row(charge);
    if (!r)
        return false;
    Connection& c = m_s.connection();
    const std::int64_t caseNumber = r->charge.integer(QStringLiteral("Case Number"));
    TcpTable cas(c);
    openTable(cas, QStringLiteral("KVCAS"), QStringLiteral("PRIMARY"));
    if (!cas.findKey({m_chart, caseNumber}) || cas.field(QStringLiteral("Case Closed")).asBoolean())
        return false;
    if (!CaseAccounts::closingBalance(c, m_chart, caseNumber).isZero()
        && m_s.boxes().askYesNo(CaseEditor::BalanceQuestion, CaseEditor::BalanceTitle, MessageBoxes::No) != MessageBoxes::Yes)
        return false;
    if (cas.lockRecord() != LockResult::Acquired) {
        m_s.boxes().warning(DepositInUseText);
        return false;
    }
    cas.edit();
    cas.setValue(QStringLiteral("Case Closed"), true);
    cas.post();
    cas.unlockRecord();
    // Drops the cached row so the next caseOf reads the closed case from file.
    m_cases.remove(caseNumber);
    return true;
}

// Declining the abandon question keeps the window open with its entries, its choices unsaved and
// the patient still locked.
bool PaymentApplication::canClose()
{
    if (hasPending() && m_s.boxes().askYesNo(AbandonQuestion, {}, MessageBoxes::No) != MessageBoxes::Yes)
        return false;
    saveChoices();
    m_patientLock.release();
    return true;
}

// Builds one line per nonzero amount of each entry. A zero payment is listed only for an insurance
// position marked complete, the same case in which post() writes a zero Complete payment. needCode
// is set when the deposit has no code for that kind of line, and save() refuses to run while any
// such line exists.
QList<PaymentApplication::Preview> PaymentApplication::viewSoFar() const
{
    QList<Preview> lines;
    for (const Entry& e : m_entries) {
        auto add = [&](const char* what, const QString& code, Currency amount, bool evenZero = false) {
            if (amount.isZero() && !evenZero)
                return;
            lines.append({e.charge, QString::fromLatin1(what), code, amount, code.trimmed().isEmpty()});
        };
        const bool insurancePayer = Payers::carrierNumber(e.payer) != 0;
        add("Payment", m_dep.paymentCode, e.payment, e.complete && insurancePayer);
        add("Co-pay", m_dep.copaymentCode, e.copay);
        add("Deductible", m_dep.deductibleCode, e.deductible);
        add("Adjustment", m_dep.adjustmentCode, e.adjustment);
        add("Withhold", m_dep.withholdCode, e.withhold);
        add("Take Back", m_dep.takeBackCode, e.takeBack);
    }
    return lines;
}

// Records a typed allowed amount in the KVALL table under carrier, procedure and modifiers.
// Nothing is written when the amount is zero, the deposit has no carrier, the table is absent, the
// procedure is blank, or the stored amount already matches.
void PaymentApplication::updateAllowedTable(const RowData& charge, Currency allowed)
{
    Connection& c = m_s.connection();
    if (allowed.isZero() || m_dep.carrier.isEmpty() || !c.hasTable(QStringLiteral("KVALL")))
        return;
    QString modifiers;
    // Each of the four modifiers is padded or cut to two characters and trailing spaces are
    // trimmed: "25" alone gives "25", while a blank first modifier and "59" give "  59".
    for (int i = 1; i <= 4; ++i)
        modifiers += charge.text(QStringLiteral("Modifier %1").arg(i)).leftJustified(2, u' ', true);
    while (modifiers.endsWith(u' '))
        modifiers.chop(1);
    const QString procedure = charge.text(QStringLiteral("Procedure Code")).trimmed();
    if (procedure.isEmpty())
        return;
    TcpTable all(c);
    openTable(all, QStringLiteral("KVALL"), QStringLiteral("PRIMARY"));
    if (all.findKey({m_dep.carrier, procedure, modifiers})) {
        if (all.field(QStringLiteral("Amount")).value().toCurrency() == allowed)
            return;
        all.edit();
    } else {
        all.append();
        all.setValue(QStringLiteral("Insurance Code"), m_dep.carrier);
        all.setValue(QStringLiteral("Procedure"), procedure);
        all.setValue(QStringLiteral("Modifiers"), modifiers);
    }
    all.setValue(QStringLiteral("Amount"), allowed);
    all.post();
}

// Checks whether claim `claim` is now finished for position n. Nothing happens for claim numbers
// of 0 or less, when KVCLA is absent, when the claim was already marked done in this save, or when
// its status for n is already Done.
void PaymentApplication::claimDoneCheck(std::int64_t claim, int n, SaveResult& result)
{
    Connection& c = m_s.connection();
    if (claim <= 0 || !c.hasTable(QStringLiteral("KVCLA")) || result.claimsDone.contains(claim))
        return;
    TcpTable cla(c);
    openTable(cla, QStringLiteral("KVCLA"), QStringLiteral("PRIMARY"));
    if (!cla.findKey({claim}))
        return;
    const QString statusColumn = ClaimStatuses::column(n);
    if (cla.field(statusColumn).asString().trimmed() == ClaimStatuses::code(ClaimStatus::Done))
        return;
    // Done once every charge of the claim is finished for this position.
    const Value open = TcpQuery::scalar(
        c, QStringLiteral("SELECT [Entry Number] FROM KVTRN WHERE [Claim Number] = ? AND %1 AND ([Insurance %2 Paid] IS NULL OR [Insurance %2 Paid] = ?) LIMIT 1")
               .arg(sqlCharge())
               .arg(n),
        {claim, false});
    // Any charge of the claim still not flagged paid for position n leaves the claim open.
    if (!open.isEmpty())
        return;
    // A finished claim that was sent is told too (a no-op when the payment part already told it).
    tellClaimsManager(claim);
    // The next payer is billed on paper and its claim is Ready To Send: "Bill Remaining
    // Insurances Now" prints it after the save.
    if (n < 3) {
        const int next = n + 1;
        const SaveResult::NextClaim ready{claim, next};
        if (!cla.field(QStringLiteral("Insurance Carrier %1").arg(next)).asString().trimmed().isEmpty()
            && cla.field(ClaimStatuses::column(next)).asString().trimmed() == ClaimStatuses::code(ClaimStatus::ReadyToSend)
            && cla.field(ClaimBillingColumns::method(next)).asString().trimmed().toUpper() == u"P"
            && !result.nextClaims.contains(ready))
            result.nextClaims.append(ready);
    }
    // The next payer's claim is collected before this option is read, so it is billed even when
    // finished claims are not marked Done.
    if (!m_s.options().flag(QStringLiteral("Mark Completed Claims Done")))
        return;
    // A locked claim is reported and skipped; the rest of the save goes on.
    if (cla.lockRecord() != LockResult::Acquired) {
        m_s.boxes().warning(claimLockedText(claim));
        return;
    }
    cla.edit();
    cla.setValue(statusColumn, ClaimStatuses::code(ClaimStatus::Done));
    cla.post();
    result.claimsDone.append(claim);
}

void PaymentApplication::tellClaimsManager(std::int64_t claim)
{
    // The first update of a save clears the claim's sent flags, so later ones would find nothing
    // to tell: one look per claim and save is enough.
    if (claim <= 0 || m_managerTold.contains(claim))
        return;
    // m_managerTold is cleared at the start of every save, so each save tells the manager again.
    m_managerTold.insert(claim);
    Claims::managerUpdate(m_s.connection(), claim);
}

void PaymentApplication::post(ApplyPosting::Poster& poster, const Entry& e, const RowData& charge, SaveResult& result,
                              QString& position)
{
    // n is 1–3 for a carrier position and 0 for "G" or "A".
    const int n = Payers::carrierNumber(e.payer);
    auto make = [&](const QString& code, Currency amount, const QString& description, bool complete) {
        ApplyPosting::Request r;
        r.chargeEntry = e.charge;
        r.code = code;
        r.amount = amount;
        r.payer = e.payer;
        r.date = m_dep.date;
        r.complete = complete;
        r.depositId = m_dep.entry;
        r.checkNumber = m_dep.checkNumber;
        r.description = description;
        // Every posting carries the deposit's date, ID and check number, which is how the
        // deposit's transactions are later found.
        const ApplyPosting::Result posted = poster.post(r);
        // Abandon unwinds out of save()'s try block, so no posting of the whole save is committed.
        if (posted.entry == 0)
            throw Abandon{};   // the code was unknown, or declined while inactive: already said
        result.created.append(posted.entry);
        // A statement that reaches Done through this posting is reported once, however many of its
        // charges are paid.
        if (posted.statement.changed && posted.statement.newStatus == StatementStatuses::code(StatementStatus::Done)) {
            const std::int64_t statement = posted.charge.integer(QStringLiteral("Statement Number"));
            if (!result.statementsDone.contains(statement))
                result.statementsDone.append(statement);
        }
    };
    const QString paymentText = ApplyPosting::paymentDescription(m_dep.checkNumber, m_dep.payorName);

    // Payment: an insurance position posts a 0 with Complete to mark itself finished, unless it
    // already is; the guarantor and the attorney post only money.
    const std::int64_t claim = charge.integer(QStringLiteral("Claim Number"));
    if (!e.payment.isZero() || e.complete) {
        tellClaimsManager(claim);
        // A nonzero payment always posts. A zero payment with Complete posts only for a carrier
        // position whose Insurance n Paid flag is still clear; for "G" and "A" a zero payment
        // posts nothing.
        bool make0 = !e.payment.isZero();
        if (n && e.payment.isZero())
            make0 = !charge.flag(QStringLiteral("Insurance %1 Paid").arg(n));
        if (make0)
            make(m_dep.paymentCode, e.payment, paymentText, e.complete);
    }
    // Copays are posted only for guarantor or attorney positions. An insurance position's copay is
    // counted in remaining() but is not posted here.
    if (!e.copay.isZero() && (e.payer == u"G" || e.payer == u"A"))
        make(m_dep.copaymentCode, e.copay, paymentText, e.complete);
    if (!e.deductible.isZero())
        make(m_dep.deductibleCode, e.deductible,
             QStringLiteral("Carrier ") + e.payer + QStringLiteral(" Deductible ") + formatNumber(u"$#,##0.00", -e.deductible), false);
    // Payments, adjustments, withholds and take-backs change what a sent claim stands for.
    if (!e.adjustment.isZero()) {
        make(m_dep.adjustmentCode, e.adjustment, {}, false);
        tellClaimsManager(claim);
    }
    if (!e.withhold.isZero()) {
        make(m_dep.withholdCode, e.withhold, {}, false);
        tellClaimsManager(claim);
    }
    if (!e.takeBack.isZero()) {
        make(m_dep.takeBackCode, e.takeBack, {}, false);
        tellClaimsManager(claim);
    }

    // The fee schedule learns typed amounts only from insurance deposits, but the charge's own
    // Allowed Amount is updated for any payer when it differs.
    if (m_dep.insurance() && e.allowedTyped)
        updateAllowedTable(charge, e.allowed);
    if (e.allowedTyped && e.allowed != charge.money(QStringLiteral("Allowed Amount")))
        TcpQuery::exec(m_s.connection(), QStringLiteral("UPDATE KVTRN SET [Allowed Amount] = ? WHERE [Entry Number] = ?"),
                       {e.allowed, e.charge});
    if (!e.rejection.isEmpty())
        TcpQuery::exec(m_s.connection(), QStringLiteral("UPDATE KVTRN SET [Claim Rejection Code] = ? WHERE [Entry Number] = ?"),
                       {e.rejection, e.charge});
    // Only a completed carrier position can finish a claim. position ends up naming the last
    // position that marked a claim done in this save.
    if (m_dep.insurance() && e.complete && n) {
        const int before = int(result.claimsDone.size());
        claimDoneCheck(claim, n, result);
        if (int(result.claimsDone.size()) > before)
            position = positionName(n);
    }
}

// Keeps the claims queued for the given position: with {(7, 2), (9, 3)}, position 2 gives [7].
QList<std::int64_t> PaymentApplication::SaveResult::claimsToBill(int position) const
{
    QList<std::int64_t> out;
    for (const NextClaim& c : nextClaims)
        if (c.position == position)
            out << c.claim;
    return out;
}

// Refuses to start when more is pending than the deposit holds and the user does not confirm, when
// nothing is pending, or when any line lacks a code. A failure after writing has begun discards
// everything and keeps the pending entries, so the user can try again.
PaymentApplication::SaveResult PaymentApplication::save()
{
    SaveResult result;
    MessageBoxes& boxes = m_s.boxes();
    Connection& c = m_s.connection();
    if (remaining() < Currency() && boxes.askYesNo(ExceedsQuestion) != MessageBoxes::Yes)
        return result;
    if (!hasPending()) {
        boxes.inform(NothingCreatedText);
        return result;
    }
    for (const Preview& p : viewSoFar()) {
        if (p.needCode) {
            boxes.warning(NeedCodeText);
            boxes.inform(NothingCreatedText);
            return result;
        }
    }

    // The write-off code is checked (and an inactive one asked about) before anything is written;
    // a refused code leaves the write-off out, not the payments.
    SmallBalanceWriteOff::CheckedCode writeOffCode;
    // A refused write-off code is reported here, and ok() later keeps the write-off out while the
    // payments still post.
    if (m_choices.writeOffBalance) {
        writeOffCode = SmallBalanceWriteOff::checkCode(m_s, m_s.options().text(QStringLiteral("Patient_Small_Balance_Write-off_Code")));
        if (!writeOffCode.refusal.isEmpty())
            boxes.warning(writeOffCode.refusal);
    }

    QString position;
    // Clears the record of claims already told, so each claim gets at most one manager update in
    // this save.
    m_managerTold.clear();
    try {
        TriggersOff triggers(c);
        Transaction tx(c);
        ApplyPosting::Poster poster(m_s, ApplyPosting::Poster::Unit::Callers);
        // The charges as the window read them: the patient's lock keeps other windows off them.
        QHash<std::int64_t, const RowData*> shown;
        for (const ChargeRow& r : m_rows)
            shown.insert(r.charge.integer(QStringLiteral("Entry Number")), &r.charge);
        for (const Entry& e : m_entries) {
            if (e.empty())
                continue;
            std::optional<RowData> read;
            const RowData* charge = shown.value(e.charge);
            if (!charge) {
                read = TransactionLookup::findTransaction(c, e.charge);
                if (!read)
                    throw Abandon{QStringLiteral("Charge %1 is no longer on file.").arg(e.charge)};
                charge = &*read;
            }
            post(poster, e, *charge, result, position);
        }
        // The small-balance write-off runs after the postings, so it sees the balances they leave.
        if (m_choices.writeOffBalance && writeOffCode.ok()) {
            const SmallBalanceWriteOff::Written w = SmallBalanceWriteOff::writeOffSmallBalance(
                m_s, writeOffCode, m_chart, m_s.options().money(QStringLiteral("Patient_Small_Balance_Amount")));
            result.writtenOff = w.adjustments;
            for (std::int64_t statement : w.statementsDone)
                if (!result.statementsDone.contains(statement))
                    result.statementsDone.append(statement);
        }
        // Patient balances are recomputed only when something was posted or written off.
        if (!result.created.isEmpty() || result.writtenOff > 0)
            Balances::updatePatientBalances(c, m_chart, PostingOptions::from(m_s.options()).enforceAcceptAssignment, &m_owner);

        // The deposit keeps what was not applied. Another workstation editing it stops the save.
        const Currency left = remaining();
        TcpTable dep(c);
        openTable(dep, QStringLiteral("KVDEP"), QStringLiteral("IDXENTRYNUMBER"));
        if (!dep.findKey({m_dep.entry}))
            throw Abandon{DepositInUseText};
        // The deposit record is locked and written only when its stored amount differs, for
        // example when every pending amount is a deductible or adjustment.
        if (dep.field(QStringLiteral("Unapplied Amount")).value().toCurrency() != left) {
            if (dep.lockRecord() != LockResult::Acquired)
                throw Abandon{DepositInUseText};
            dep.edit();
            dep.setValue(QStringLiteral("Unapplied Amount"), left);
            dep.post();
            EventRules::handOver(c, QStringLiteral("Deposit"), RowData::fromTable(dep), EventRules::Event::Saved,
                                 m_s.options().flag(QStringLiteral("Edit_Task")));
        }
        tx.commit();
        // Set only after commit, so a failed save leaves the in-memory deposit as it was.
        m_dep.unapplied = left;
    } catch (const Abandon& a) {
        result.created.clear();
        result.writtenOff = 0;
        result.nextClaims.clear();
        result.claimsDone.clear();
        result.statementsDone.clear();
        if (!a.message.isEmpty())
            boxes.warning(a.message);
        boxes.inform(NothingCreatedText);
        return result;
    } catch (const DataError& e) {
        result.created.clear();
        result.writtenOff = 0;
        result.nextClaims.clear();
        result.claimsDone.clear();
        result.statementsDone.clear();
        boxes.error(QString::fromUtf8(e.what()));
        return result;
    }

    // The done alerts are shown only after the commit and only when the user's choices ask for
    // them.
    result.saved = true;
    if (m_choices.alertClaimsDone && !result.claimsDone.isEmpty())
        boxes.inform(claimsDoneText(result.claimsDone, position));
    if (m_choices.alertStatementsDone && !result.statementsDone.isEmpty())
        boxes.inform(statementsDoneText(result.statementsDone));
    // The reload re-reads the charges, so the rows show the paid flags and remainders the postings
    // produced.
    m_entries.clear();
    reload();
    return result;
}

ChartStatement::ToPrint PaymentApplication::statementToPrint(const QString& chart, BatchProgress& progress)
{
    // Passes the window's session through to ChartStatement::toPrint for the given chart.
    return ChartStatement::toPrint(m_s, chart, progress);
}
