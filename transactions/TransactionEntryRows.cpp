// Transaction entry: the row sets, their colours and the editing of lines.
#include "TransactionEntry.h"

#include "PermissionItems.h"

#include "Clock.h"
#include "Connection.h"
#include "DataError.h"
#include "Dates.h"
#include "EntryRules.h"
#include "Formats.h"
#include "MessageBoxes.h"
#include "MultiLink.h"
#include "PayCharges.h"
#include "RowQueries.h"
#include "TcpQuery.h"
#include "TcpTable.h"
#include "TransactionLookup.h"

#include <QRegularExpression>
#include <algorithm>

using namespace TransactionTypes;
using namespace EntryRules;
using RowQueries::keyColumn;
using namespace EntryColumns;

namespace {

// Column names are compared without regard to case, so "amount" and "Amount" take the same branch
// in setChargeColumn and setPaymentColumn.
bool sameColumn(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

} // namespace

// ---------------------------------------------------------------- rows

const RowData& TransactionEntry::row(Grid grid, int r) const
{
    // One shared default-constructed row is returned for an out-of-range index, so callers always
    // get a reference that stays valid after the call instead of one into nothing.
    static const RowData none;
    return validRow(grid, r) ? list(grid)[r] : none;
}

// True when a line is open for editing, a saved line was deleted, or any shown line carries
// DidEdit. newLine sets DidEdit, so an appended line counts as a change before anything is typed
// into it.
bool TransactionEntry::hasPendingChanges() const
{
    if (m_edit || !m_sets.deletedCharges.isEmpty() || !m_sets.deletedPayments.isEmpty())
        return true;
    for (Grid g : {Grid::Charges, Grid::Payments})
        for (const RowData& r : list(g))
            if (r.flag(EntryColumns::DidEdit))
                return true;
    return false;
}

// Without a case a default estimate is returned. Otherwise every shown charge and payment goes to
// Balances::caseEstimate, together with the entry numbers of the shown lines and of the lines
// deleted in the window.
Balances::CaseEstimate TransactionEntry::estimate() const
{
    if (!hasCase())
        return {};
    Balances::ShownLines shown;
    for (Grid g : {Grid::Charges, Grid::Payments}) {
        for (const RowData& r : list(g)) {
            shown.rows.append(r);
            shown.replaced.insert(r.integer(QStringLiteral("Entry Number")));
        }
    }
    for (const QList<RowData>* deleted : {&m_sets.deletedCharges, &m_sets.deletedPayments})
        for (const RowData& r : *deleted)
            shown.replaced.insert(r.integer(QStringLiteral("Entry Number")));
    shown.replaced.remove(0);   // new lines have no entry number yet
    return Balances::caseEstimate(m_c, m_chart, m_caseNumber, programDate(), &shown);
}

// Titles are keyed by the lower-cased column name, so columnTitle finds them whatever case the
// caller uses.
void TransactionEntry::setColumnTitle(Grid grid, const QString& column, const QString& title)
{
    m_titles[int(grid)].insert(column.toLower(), title);
}

QString TransactionEntry::columnTitle(Grid grid, const QString& column) const
{
    // With no title set, the column name is returned exactly as the caller passed it.
    return m_titles[int(grid)].value(column.toLower(), column);
}

// Fills the derived columns by position. The total amount mirrors the amount in both grids.
// Charges also get the unit amount, the remainder and the joined modifiers. Example: an amount of
// 100.00 with paid columns holding -60.00 and -15.00 gives a remainder of 25.00.
void TransactionEntry::refreshComputed(RowData& r, Grid grid) const
{
    const Positions& p = m_pos;
    r.setAt(p.totalAmount, r.valueAt(p.amount));
    if (grid == Grid::Charges) {
        r.setAt(p.unitAmount, Posting::unitAmount(r.valueAt(p.amount).toCurrency(), r.valueAt(p.units).toFactor(),
                                                  m_options.posting));
        // Posting::remainder read by position: the amount plus what was paid and adjusted.
        Currency remainder = r.valueAt(p.amount).toCurrency();
        for (int paid : p.paid)
            remainder += r.valueAt(paid).toCurrency();
        r.setAt(p.remainder, remainder);
        r.setAt(p.modifiers, joinedModifiers(r));
    }
}

// Chooses a charge's colour from its remainder and a payment's colour from its unapplied amount.
// Blank types, non-charge types and types F and G are always Normal on the charge grid.
TransactionEntry::RowColour TransactionEntry::colour(Grid grid, int i) const
{
    if (!validRow(grid, i))
        return RowColour::Normal;
    const RowData& r = list(grid)[i];
    const QString type = r.text(Type);
    if (grid == Grid::Charges) {
        if (type.isEmpty() || !isCharge(type) || type == u"F" || type == u"G")
            return RowColour::Normal;
        const Currency remainder = Posting::remainder(r);
        // This test comes first, so a zero-amount charge with a zero remainder shows as NoPayment,
        // not Normal. Examples for an amount of 100.00: a remainder of 100.00 gives NoPayment,
        // 40.00 gives PartiallyPaid, -5.00 gives OverpaidCharge and 0.00 gives Normal.
        if ((remainder - r.money(Amount)).isZero())
            return RowColour::NoPayment;
        if (remainder > Currency())
            return RowColour::PartiallyPaid;
        if (remainder < Currency())
            return RowColour::OverpaidCharge;
        return RowColour::Normal;
    }
    // Only types in the ColouredPayment class are coloured. Examples for an amount of -50.00:
    // unapplied -50.00 gives UnappliedPayment, unapplied 10.00 has the opposite sign and gives
    // OverappliedPayment, and unapplied -20.00 gives PartiallyApplied.
    if (!is(TransactionTypes::Class::ColouredPayment, type))
        return RowColour::Normal;
    const Currency amount = r.money(Amount), unapplied = r.money(Unapplied);
    if (unapplied.isZero())
        return RowColour::Normal;
    if (unapplied == amount)
        return RowColour::UnappliedPayment;
    if ((amount < Currency()) != (unapplied < Currency()))
        return RowColour::OverappliedPayment;
    return RowColour::PartiallyApplied;
}

// A linear search by entryOf. The returned pointer points into m_sets.charges, so it must not be
// kept across an append or removeAt on that list.
RowData* TransactionEntry::chargeByEntry(std::int64_t entry)
{
    for (RowData& r : m_sets.charges)
        if (entryOf(r) == entry)
            return &r;
    return nullptr;
}

RowData* TransactionEntry::paymentByEntry(std::int64_t entry)
{
    for (RowData& r : m_sets.payments)
        if (entryOf(r) == entry)
            return &r;
    return nullptr;
}

// Marks the row edited and stamps the current user code. Both save and hasPendingChanges decide
// what to write from the DidEdit mark.
void TransactionEntry::touched(RowData& r)
{
    r.set(EntryColumns::DidEdit, true);
    r.set(QStringLiteral("User Code"), m_s.userCode());
}

// Builds a blank line with the window's defaults. The temporary number from m_counter goes into
// both Entry Number and NewEntryNumber, so applications made before the save can be matched and
// renumbered once the line gets its real number.
RowData TransactionEntry::newLine(Grid grid)
{
    RowData r = reader().blank();
    const std::int64_t temporary = m_counter.next();
    r.set(QStringLiteral("Entry Number"), temporary);
    r.set(EntryColumns::NewEntryNumber, temporary);
    r.set(QStringLiteral("Chart Number"), m_chart);
    r.set(QStringLiteral("Case Number"), m_caseNumber);
    // The dates default to those of the last posted charge, which postCharge remembers, and
    // otherwise to the program date.
    r.set(DateFrom, m_lastDateFrom.isValid() ? m_lastDateFrom : programDate());
    r.set(DateTo, m_lastDateTo.isValid() ? m_lastDateTo : programDate());
    // Accept Assignment 1 to 3 are copied from the case's "Accept Assignment #n" flags.
    for (int n = 1; n <= 3; ++n)
        r.set(QStringLiteral("Accept Assignment %1").arg(n), m_case.flag(QStringLiteral("Accept Assignment #%1").arg(n)));
    r.set(QStringLiteral("Date Created"), m_s.clock().today());
    r.set(QStringLiteral("Documentation Type"), QStringLiteral("T"));
    r.set(QStringLiteral("User Code"), m_s.userCode());
    r.set(QStringLiteral("Facility"), m_case.value(QStringLiteral("Facility")));
    r.set(QStringLiteral("Document Number"), documentNumber());
    r.set(QStringLiteral("CC Entry Number"), std::int64_t(0));
    r.set(QStringLiteral("Deposit ID"), std::int64_t(0));
    r.set(QStringLiteral("Claim Number"), std::int64_t(0));
    r.set(QStringLiteral("Statement Number"), std::int64_t(0));
    r.set(EntryColumns::DidEdit, true);
    r.set(EntryColumns::InCollections, m_patient.flag(QStringLiteral("In Collections")));

    // Payments take only the unapplied amount and the old check number and return here. All
    // defaults below are for charges only.
    if (grid == Grid::Payments) {
        r.set(Unapplied, Currency());
        // No real check number looks like this, so any check number typed counts as a change.
        r.set(EntryColumns::OldCheckNumber, QStringLiteral("\x01"));
        return r;
    }

    r.set(QStringLiteral("Units"), 1.0);
    // Diagnosis slots are filled from the last posted charge's codes, and a slot's pointer is set
    // only when it has a code. Example: with four slots and two remembered codes, slots 1 and 2
    // are filled and slots 3 and 4 stay empty.
    for (int n = 1; n <= m_options.numberOfDiagnosis; ++n) {
        const QString code = n <= m_lastDiagnoses.size() ? m_lastDiagnoses[n - 1] : QString();
        r.set(diagnosisCodeColumn(n), code);
        r.set(diagnosisDescriptionColumn(n), code.isEmpty() ? QString() : diagnosisDescription(m_c, code));
        r.set(diagnosisPointerColumn(n), !code.isEmpty());
    }
    r.set(QStringLiteral("Attending Provider"), m_case.value(QStringLiteral("Assigned Provider")));
    for (const char* c : {"Insurance 1 Amount Paid", "Insurance 2 Amount Paid", "Insurance 3 Amount Paid",
                          "Guarantor Amount Paid", "Attorney Amount Paid", "Adjustment Amount",
                          "Copayment_Expected_Amount", "Copayment_Amount_Paid"})
        r.set(QString::fromLatin1(c), Currency());
    r.set(QStringLiteral("Minutes"), 0.0);
    for (const char* c : {"Copayment_Required", "Copayment_Paid", "Claim Item Rejected", "Billed to Insured 1",
                          "Billed to Insured 2", "Billed to Insured 3", "Insurance 1 Paid", "Insurance 2 Paid",
                          "Insurance 3 Paid", "Guarantor Paid", "Attorney Paid"})
        r.set(QString::fromLatin1(c), false);
    r.set(WhoPaid, QString());
    r.set(QStringLiteral("Price Indicator"), QStringLiteral("A"));
    r.set(QStringLiteral("Visit Number"), double(m_visit.counter));
    r.set(QStringLiteral("Visit Total in Series"), double(m_visit.authorized));
    r.set(QStringLiteral("Visit Series ID"), m_visit.seriesId);
    r.set(Type, QString());
    // The derived columns are filled before the line is first shown.
    refreshComputed(r, Grid::Charges);
    return r;
}

// The appended line opens an inserting edit with an empty before-row and a copy of m_global. This
// lets cancel remove the row and restore the global period. Focus moves to the new row.
int TransactionEntry::appendLine(Grid grid, RowData line)
{
    QList<RowData>& rows = list(grid);
    rows.append(std::move(line));
    const int at = int(rows.size()) - 1;
    m_edit = Editing{grid, at, true, RowData(), m_global};
    m_focus = {grid, at};
    return at;
}

int TransactionEntry::newCharge()
{
    // Returns -1 when the window is view-only or has no case. post closes any open edit first, so
    // only one line is ever being edited.
    if (m_viewOnly || !hasCase())
        return -1;
    post();
    return appendLine(Grid::Charges, newLine(Grid::Charges));
}

int TransactionEntry::newPayment()
{
    if (m_viewOnly || !hasCase())
        return -1;
    post();
    // Same as newCharge, but for the payment grid.
    return appendLine(Grid::Payments, newLine(Grid::Payments));
}

void TransactionEntry::beginEdit(Grid grid, int r)
{
    // Editing a different row posts the one that was open. Re-entering the same row keeps the
    // snapshot taken at its first edit, so cancel returns to the state before the whole edit.
    if (m_edit && (m_edit->grid != grid || m_edit->row != r))
        post();
    if (!m_edit)
        m_edit = Editing{grid, r, false, list(grid)[r], m_global};
    m_focus = {grid, r};
}

void TransactionEntry::setValue(Grid grid, int r, const QString& column, const Value& value)
{
    if (m_viewOnly || !validRow(grid, r))
        return;
    // The inserting flag tells the code rules whether the line is new.
    beginEdit(grid, r);
    const bool inserting = m_edit && m_edit->inserting;
    if (grid == Grid::Charges)
        setChargeColumn(m_sets.charges[r], column, value, inserting);
    else
        setPaymentColumn(m_sets.payments[r], column, value, inserting);
}

void TransactionEntry::setChargeColumn(RowData& r, const QString& column, const Value& value, bool inserting)
{
    // Informs the user when a nonzero amount is typed on a line whose From date falls in the held
    // global coverage period.
    auto globalNotice = [&](Currency amount) {
        if (!amount.isZero() && m_global.covers(r.date(DateFrom)))
            m_boxes.inform(GlobalCoverageMessage, GlobalCoverageTitle);
    };
    if (sameColumn(column, Code)) {
        const QString code = value.toString().trimmed();
        r.set(Code, code);
        Posting::ChargeContext ctx{m_case, m_options.posting, m_global, inserting};
        // The trimmed code is stored first, then applyChargeCode fills in the columns the code
        // determines.
        Posting::applyChargeCode(m_c, r, code, ctx);
    } else if (sameColumn(column, Amount) || sameColumn(column, EntryColumns::TotalAmount)) {
        const Currency amount = roundMoney(value.toCurrency());
        // An empty entry clears the amount instead of storing zero. The notice still uses the
        // rounded value, which is zero in that case.
        r.set(Amount, value.isEmpty() ? Value() : Value(amount));
        globalNotice(amount);
    } else if (sameColumn(column, EntryColumns::UnitAmount)) {
        const Currency unit = value.toCurrency();
        // The line amount is derived from the typed unit amount and the row's current units.
        r.set(Amount, Posting::lineAmount(unit, r.value(QStringLiteral("Units")).toFactor(), r.text(Type), false,
                                          Posting::Grid::Charge, m_options.posting));
        globalNotice(unit);
    } else if (sameColumn(column, QStringLiteral("Units"))) {
        // The unit amount is taken from the old amount and old units before Units is overwritten.
        // The amount can then be rescaled to the new units at the same unit price.
        const Currency unit = Posting::unitAmount(r.money(Amount), r.value(QStringLiteral("Units")).toFactor(),
                                                  m_options.posting);
        // The units as the decimal typed; the Double column gets that decimal's nearest double.
        const Factor units = value.toFactor();
        r.set(QStringLiteral("Units"), value.isEmpty() ? Value() : Value(units.toDouble()));
        // The amount is recomputed only when the option is on, the type is a charge and the entry
        // is not empty.
        if (m_options.posting.multiplyUnitsTimesAmount && isCharge(r.text(Type)) && !value.isEmpty())
            r.set(Amount, Posting::lineAmount(unit, units, r.text(Type), false, Posting::Grid::Charge,
                                              m_options.posting));
    } else if (sameColumn(column, EntryColumns::Modifiers)) {
        // Splits on any whitespace into at most four modifiers. Missing slots are cleared and
        // parts after the fourth are dropped. Example: "25  59" sets Modifier 1 to "25", Modifier
        // 2 to "59", and clears 3 and 4.
        const QStringList parts = value.toString().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        for (int i = 1; i <= 4; ++i)
            r.set(QStringLiteral("Modifier %1").arg(i), i <= parts.size() ? parts[i - 1] : QString());
    } else if (const int n = diagnosisNumber(column)) {
        const QString code = value.toString().trimmed();
        r.set(diagnosisCodeColumn(n), code);
        r.set(diagnosisDescriptionColumn(n), code.isEmpty() ? QString() : diagnosisDescription(m_c, code));
    } else {
        r.set(column, value);
    }
    // Every branch ends by marking the row and recomputing its derived columns.
    touched(r);
    refreshComputed(r, Grid::Charges);
}

void TransactionEntry::setPaymentColumn(RowData& r, const QString& column, const Value& value, bool inserting)
{
    if (sameColumn(column, Code) || sameColumn(column, WhoPaid)) {
        // The change is made on a copy. When confirmPayerChange refuses, the row keeps its code
        // and payer and is not marked edited.
        RowData candidate = r;
        if (sameColumn(column, Code)) {
            const QString code = value.toString().trimmed();
            candidate.set(Code, code);
            Posting::PaymentContext ctx{m_case, m_options.posting, inserting};
            Posting::applyPaymentCode(m_c, candidate, code, ctx);
        } else {
            candidate.set(WhoPaid, value.toString().trimmed());
        }
        if (!confirmPayerChange(r, candidate))
            return;
        r = candidate;
    } else if (sameColumn(column, Amount) || sameColumn(column, EntryColumns::TotalAmount)) {
        const QString type = r.text(Type);
        const auto code = TransactionLookup::findCode(m_c, r.text(Code));
        // The code's negative-adjustment flag decides the sign given to the typed amount.
        const bool negative = code && code->flag(QStringLiteral("Adjustment Amount Negativ"));
        const Currency before = r.money(Amount);
        const Currency amount = Posting::typedPaymentAmount(value.toCurrency(), type, negative);
        r.set(Amount, amount);
        // Deductible types keep zero unapplied. Others shift the unapplied amount by the change
        // from the previous amount kept above.
        r.set(Unapplied, isDeductible(type) ? Currency()
                                             : Posting::unappliedAfterAmountChange(r.money(Unapplied), before, amount));
    } else {
        r.set(column, value);
    }
    touched(r);
    refreshComputed(r, Grid::Payments);
}

// Returns true at once when type and payer are unchanged, or when the payment has no live
// application. Otherwise it asks the user. On yes, each application's amount moves from the old
// payer's paid column to the new payer's column on its charge, and the application takes the new
// payer.
bool TransactionEntry::confirmPayerChange(RowData& payment, const RowData& candidate)
{
    const QString oldType = payment.text(Type), newType = candidate.text(Type);
    const QString oldWho = payment.text(WhoPaid).trimmed(), newWho = candidate.text(WhoPaid).trimmed();
    if (oldType == newType && oldWho == newWho)
        return true;
    const std::int64_t entry = entryOf(payment);
    const bool applied = std::any_of(m_sets.applications.cbegin(), m_sets.applications.cend(), [&](const ApplicationRow& a) {
        return !a.deleted && a.paymentReference == entry;
    });
    if (!applied)
        return true;
    if (m_boxes.askYesNo(PayerChangeQuestion) != MessageBoxes::Yes)
        return false;
    const QString oldPayer = applicationPayer(oldType, oldWho), newPayer = applicationPayer(newType, newWho);
    const QString from = paidColumnOf(oldPayer), to = paidColumnOf(newPayer);
    for (ApplicationRow& a : m_sets.applications) {
        if (a.deleted || a.paymentReference != entry)
            continue;
        // A charge not shown in the window keeps its columns; only the application is relabelled.
        if (RowData* charge = chargeByEntry(a.chargeReference)) {
            charge->set(from, roundMoney(charge->money(from) - a.paymentAmount));
            charge->set(to, roundMoney(charge->money(to) + a.paymentAmount));
            touched(*charge);
            refreshComputed(*charge, Grid::Charges);
        }
        a.whoPaid = newPayer;
    }
    return true;
}

// m_edit is cleared before the work. postCharge may append a tax line, which opens and posts its
// own edit, and that must not see this one.
void TransactionEntry::post()
{
    if (!m_edit)
        return;
    const Editing edit = *m_edit;
    m_edit.reset();
    // The edited row may have been removed meanwhile; then there is nothing to post.
    if (!validRow(edit.grid, edit.row))
        return;
    if (edit.grid == Grid::Charges)
        postCharge(edit.row, edit);
    else
        refreshComputed(m_sets.payments[edit.row], Grid::Payments);
}

// Restores the global period held when the edit began. An inserted line is removed and an edited
// one gets its snapshot back.
void TransactionEntry::cancel()
{
    if (!m_edit)
        return;
    const Editing edit = *m_edit;
    m_edit.reset();
    if (!validRow(edit.grid, edit.row))
        return;
    m_global = edit.period;
    if (edit.inserting)
        list(edit.grid).removeAt(edit.row);
    else
        list(edit.grid)[edit.row] = edit.before;
}

// Posting a charge puts To equal to From when it lies before it. It also remembers the dates and
// diagnoses for the next new line, applies responsibility and offers a tax line.
void TransactionEntry::postCharge(int i, const Editing& edit)
{
    RowData& r = m_sets.charges[i];
    const QDate from = r.date(DateFrom), to = r.date(DateTo);
    if (from.isValid() && to.isValid() && from > to)
        r.set(DateTo, from);
    if (from.isValid())
        m_lastDateFrom = from;
    if (r.date(DateTo).isValid())
        m_lastDateTo = r.date(DateTo);
    m_lastDiagnoses.clear();
    for (int n = 1; n <= m_options.numberOfDiagnosis; ++n)
        m_lastDiagnoses << r.text(diagnosisCodeColumn(n)).trimmed();

    const auto code = TransactionLookup::findCode(m_c, r.text(Code));
    // Responsibility rules run only when the line has a code.
    if (!r.isBlank(Code)) {
        Posting::ResponsibilityContext ctx{m_case, code ? &*code : nullptr, edit.inserting,
                                           windowApplications(m_sets.applications), &m_global};
        Posting::applyResponsibility(m_c, r, ctx);
    }
    refreshComputed(r, Grid::Charges);

    const RowData posted = r;   // the tax line below may move the list
    Posting::TaxContext tax{m_options.posting, m_taxable};
    // A new line passes zero as its previous amount, and an edited line passes the amount from
    // before the edit.
    const auto taxLine = Posting::afterChargePosted(m_c, m_boxes, posted, code ? &*code : nullptr, edit.inserting,
                                                    edit.inserting ? Currency() : edit.before.money(Amount), tax);
    if (taxLine)
        appendTaxLine(*taxLine);
    const Currency copay = m_case.money(QStringLiteral("Copayment Amount"));
    // The copayment message is shown at most once per window, and only when the case has a
    // copayment and the option does not suppress it.
    if (!m_copayShown && !copay.isZero() && !m_options.posting.suppressCopaymentMessage) {
        m_copayShown = true;
        m_boxes.inform(copayMessage(copay));
    }
    // The missing-superbill notice is likewise shown once and then cleared.
    if (m_superbillMissing) {
        m_superbillMissing = false;
        m_boxes.inform(MissingSuperbillMessage);
    }
}

// The tax line starts from newLine's defaults, then takes every column of the given row. It is
// posted at once, which runs postCharge for it.
void TransactionEntry::appendTaxLine(const RowData& tax)
{
    const int at = appendLine(Grid::Charges, newLine(Grid::Charges));
    RowData& r = m_sets.charges[at];
    for (const QString& column : tax.columns())
        r.set(column, tax.value(column));
    touched(r);
    post();
}

// ---------------------------------------------------------------- deleting

bool TransactionEntry::deleteCharge(int i)
{
    if (m_viewOnly || !validRow(Grid::Charges, i))
        return false;
    // A new line not yet posted is simply cancelled, without a question.
    if (m_edit && m_edit->grid == Grid::Charges && m_edit->row == i && m_edit->inserting) {
        cancel();
        return true;
    }
    // Posting first writes any open edit into the list before the deleted row is copied.
    post();
    if (m_boxes.askYesNo(DeleteChargeQuestion) != MessageBoxes::Yes)
        return false;
    const RowData charge = m_sets.charges[i];
    const std::int64_t entry = entryOf(charge);
    const std::int64_t saved = charge.integer(QStringLiteral("Entry Number"));

    // Stored applications of the charge come into the window so that the save deletes them too.
    if (saved > 0 && !EntryNumbers::isTemporary(saved))
        for (const ApplicationRow& s : Applications::ofCharge(m_c, saved)) {
            const bool held = std::any_of(m_sets.applications.cbegin(), m_sets.applications.cend(), [&](const ApplicationRow& a) {
                return a.paymentReference == s.paymentReference && a.chargeReference == s.chargeReference;
            });
            if (!held)
                m_sets.applications.append(s);
        }
    // Each application is given back to its payment: the payment's unapplied amount is what it was
    // before the application (the applied amount carries the payment's sign, so it is added back).
    for (ApplicationRow& a : m_sets.applications) {
        // Applications made before the save may still refer to the charge's temporary number, so
        // NewEntryNumber is matched too.
        if (a.deleted || (a.chargeReference != entry && a.chargeReference != charge.integer(EntryColumns::NewEntryNumber)))
            continue;
        a.deleted = true;
        if (RowData* payment = paymentByEntry(a.paymentReference)) {
            payment->set(Unapplied, roundMoney(payment->money(Unapplied) + a.paymentAmount));
            touched(*payment);
            refreshComputed(*payment, Grid::Payments);
        }
    }
    // Only lines already in the database are kept for the save. An unsaved line just disappears.
    if (saved > 0 && !EntryNumbers::isTemporary(saved))
        m_sets.deletedCharges.append(charge);

    const auto code = TransactionLookup::findCode(m_c, charge.text(Code));
    const QString type = charge.text(Type);
    // The window's taxable total drops by the amount of a taxable charge, except for type G.
    if (code && code->flag(QStringLiteral("Taxable")) && isCharge(type) && type != u"G") {
        m_boxes.inform(Posting::TaxAmountChangedMessage);
        m_taxable -= charge.money(Amount);
    }
    m_sets.charges.removeAt(i);
    // Focus stays on the same index, or moves to the last row. It is -1 when the grid is now
    // empty.
    m_focus = {Grid::Charges, std::min(i, int(m_sets.charges.size()) - 1)};
    return true;
}

bool TransactionEntry::deletePayment(int i)
{
    if (m_viewOnly || !validRow(Grid::Payments, i))
        return false;
    if (m_edit && m_edit->grid == Grid::Payments && m_edit->row == i && m_edit->inserting) {
        cancel();
        return true;
    }
    post();
    const RowData payment = m_sets.payments[i];
    const QString type = payment.text(Type);
    // Comment lines get their own question.
    if (m_boxes.askYesNo(isComment(type) ? DeleteCommentQuestion : DeletePaymentQuestion) != MessageBoxes::Yes)
        return false;
    const std::int64_t entry = entryOf(payment);
    const std::int64_t saved = payment.integer(QStringLiteral("Entry Number"));
    const bool isSaved = saved > 0 && !EntryNumbers::isTemporary(saved);
    // Live applications of the payment are marked deleted.
    for (ApplicationRow& a : m_sets.applications) {
        if (a.deleted || a.paymentReference != entry)
            continue;
        a.deleted = true;
        // A saved payment's applications come off its charges when the save removes them; an
        // unsaved one never reaches the database, so its charges are put back here.
        if (!isSaved)
            if (RowData* charge = chargeByEntry(a.chargeReference)) {
                Applications::takeBack(*charge, a, type, false);
                touched(*charge);
                refreshComputed(*charge, Grid::Charges);
            }
    }
    // As with charges, only saved payments are kept for the save to remove.
    if (isSaved)
        m_sets.deletedPayments.append(payment);
    m_sets.payments.removeAt(i);
    m_focus = {Grid::Payments, std::min(i, int(m_sets.payments.size()) - 1)};
    return true;
}

// Rebuilds unapplied as the amount minus the live applications of the payment. Deductible types
// get zero. Example: an amount of -100.00 with applications of -30.00 and -50.00 leaves -20.00.
void TransactionEntry::recalculateUnapplied(int i)
{
    if (m_viewOnly || !validRow(Grid::Payments, i))
        return;
    post();
    RowData& p = m_sets.payments[i];
    const std::int64_t entry = entryOf(p);
    Currency unapplied;
    if (!isDeductible(p.text(Type))) {
        unapplied = p.money(Amount);
        for (const ApplicationRow& a : m_sets.applications)
            if (!a.deleted && a.paymentReference == entry)
                unapplied -= a.paymentAmount;
    }
    p.set(Unapplied, roundMoney(unapplied));
    touched(p);
    refreshComputed(p, Grid::Payments);
}

bool TransactionEntry::addTaxLine(int chargeRow)
{
    if (m_viewOnly || !hasCase())
        return false;
    post();
    RowData current;
    // A valid row serves as the template. Otherwise the last dates and the document number are
    // used.
    if (validRow(Grid::Charges, chargeRow)) {
        current = m_sets.charges[chargeRow];
    } else {
        current.set(DateFrom, m_lastDateFrom.isValid() ? m_lastDateFrom : programDate());
        current.set(DateTo, m_lastDateTo.isValid() ? m_lastDateTo : programDate());
        current.set(QStringLiteral("Document Number"), documentNumber());
    }
    const auto tax = Posting::makeTaxLine(m_c, m_boxes, m_options.posting, current, m_taxable);
    if (!tax)
        return false;
    appendTaxLine(*tax);
    // The taxable total is reset once a tax line has been added for it.
    m_taxable = Currency();
    return true;
}

// ---------------------------------------------------------------- details and documentation

const QStringList& TransactionEntry::drugUnitChoices()
{
    // The first two characters of each choice are the unit code stored on the line.
    static const QStringList choices = {QStringLiteral("F2 International Unit"), QStringLiteral("GR Gram"),
                                        QStringLiteral("ML Milliliter"), QStringLiteral("UN Unit")};
    return choices;
}

TransactionEntry::DrugDetails TransactionEntry::drugDetails(int i) const
{
    DrugDetails d;
    // An invalid row gives default details.
    if (!validRow(Grid::Charges, i))
        return d;
    const RowData& r = m_sets.charges[i];
    d.code = r.text(QStringLiteral("NDCCode"));
    d.unitPrice = r.money(QStringLiteral("NDCUnitPrice"));
    d.unitCount = r.number(QStringLiteral("NDCUnitCount"));
    d.unitMeasurement = r.text(QStringLiteral("NDCUnitMeasurement"));
    d.prescriptionNumber = r.text(QStringLiteral("NDCPrescriptionNumber"));
    return d;
}

bool TransactionEntry::setDrugDetails(int i, const DrugDetails& d)
{
    if (m_viewOnly || !validRow(Grid::Charges, i))
        return false;
    // The unit is cut to two upper-case characters and must match the start of one choice; an
    // empty unit is allowed. Example: " ml milliliter" becomes "ML".
    const QString unit = d.unitMeasurement.trimmed().left(2).toUpper();
    if (!unit.isEmpty()
        && std::none_of(drugUnitChoices().cbegin(), drugUnitChoices().cend(), [&](const QString& c) { return c.left(2) == unit; }))
        return false;
    // Unchanged details return true without opening an edit or marking the line.
    if (d == drugDetails(i))
        return true;
    // An edit is opened so cancel can restore the row.
    beginEdit(Grid::Charges, i);
    RowData& r = m_sets.charges[i];
    r.set(QStringLiteral("NDCCode"), d.code.trimmed());
    r.set(QStringLiteral("NDCUnitPrice"), d.unitPrice);
    r.set(QStringLiteral("NDCUnitCount"), d.unitCount);
    r.set(QStringLiteral("NDCUnitMeasurement"), unit);
    r.set(QStringLiteral("NDCPrescriptionNumber"), d.prescriptionNumber.trimmed());
    touched(r);
    return true;
}

bool TransactionEntry::openDocumentation()
{
    // An editable window returns true. A view-only window without a chart returns false silently.
    // With a chart, the user is told the window is view-only when the patient record's lock has a
    // holder.
    if (!m_viewOnly || !hasChart())
        return !m_viewOnly;
    if (RecordLocks::holder(m_c, QStringLiteral("KVPAT"), m_patientRowid))
        m_boxes.inform(viewOnlyMessage(m_chart));
    return false;
}
