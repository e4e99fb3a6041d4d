// Transaction entry: applying a payment, multilink codes, sorting and leaving the chart.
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

// ---------------------------------------------------------------- applying a payment

QString TransactionEntry::payorName(const RowData& payment) const
{
    // Answers the display name of who paid: for a carrier payer, the KVINS name of the case's
    // carrier code; for the guarantor, that person's name; for the attorney, the case's attorney
    // text; otherwise an empty string.
    const QString who = payment.text(WhoPaid).trimmed();
    // A nonzero number picks the case column "Insurance Carrier #n" that holds the carrier code.
    if (const int n = Payers::carrierNumber(who)) {
        const QString carrier = m_case.text(QStringLiteral("Insurance Carrier #%1").arg(n)).trimmed();
        // With a blank code, or with no KVINS table, the code itself is answered in place of a
        // name.
        if (carrier.isEmpty() || !m_c.hasTable(QStringLiteral("KVINS")))
            return carrier;
        const auto row = RowQueries::selectOne(
            m_c, QStringLiteral("SELECT [Name] FROM KVINS WHERE %1 = ?")
                     .arg(keyColumn(m_c, QStringLiteral("KVINS"), QStringLiteral("Code"), true)),
            {carrier.toUpper()});
        // The lookup matches the upper-cased code, and the code stands as the name when no KVINS
        // row is found.
        return row ? row->text(QStringLiteral("Name")) : carrier;
    }
    if (who == Payers::Guarantor) {
        const QString guarantor = m_case.text(QStringLiteral("Guarantor")).trimmed();
        // A blank guarantor means the open chart's own patient is looked up as guarantor.
        const auto row = TransactionLookup::findPatient(m_c, guarantor.isEmpty() ? m_chart : guarantor);
        return row ? personName(*row) : guarantor;
    }
    if (who == Payers::Attorney)
        return m_case.text(QStringLiteral("Attorney")).trimmed();
    return QString();
}

// Any pending edit is posted first, so the dialog works on posted rows, and the earlier choice
// from leave() is cleared.
std::unique_ptr<PayCharges> TransactionEntry::startApply(int i)
{
    if (m_viewOnly)
        return nullptr;
    post();
    m_paymentToApply = -1;
    // A row index out of range yields an empty type, which leads to the warning below.
    const QString type = validRow(Grid::Payments, i) ? m_sets.payments[i].text(Type) : QString();
    if (type.isEmpty() || !(isPayment(type) || isRemovableAdjustment(type))) {
        m_boxes.warning(NoValidPaymentMessage);
        return nullptr;
    }
    if (m_sets.charges.isEmpty()) {
        m_boxes.warning(NoChargesToApplyMessage);
        return nullptr;
    }
    const RowData& p = m_sets.payments[i];
    PayCharges::Input in;
    in.patientName = personName(m_patient);
    in.payorName = payorName(p);
    // Every line that is not a payment (so a removable adjustment) is handled as an adjustment.
    in.isAdjustment = !isPayment(type);
    in.type = type;
    in.whoPaid = p.text(WhoPaid).trimmed();
    in.amount = p.money(Amount);
    in.paymentEntry = entryOf(p);
    in.depositId = p.integer(QStringLiteral("Deposit ID"));
    const auto code = TransactionLookup::findCode(m_c, p.text(Code));
    // Negation applies only to adjustments that are not take-backs and whose code carries the
    // "Adjustment Amount Negativ" flag.
    in.negateAdjustment = in.isAdjustment && !isTakeBack(type) && code && code->flag(QStringLiteral("Adjustment Amount Negativ"));
    // The dialog gets copies; the window's row sets change only in finishApply().
    in.charges = m_sets.charges;
    in.applications = m_sets.applications;
    m_focus = {Grid::Payments, i};
    return std::make_unique<PayCharges>(m_boxes, std::move(in));
}

void TransactionEntry::finishApply(int i, PayCharges& dialog)
{
    const PayCharges::Result result = dialog.close();
    // The dialog is closed in every case, but its result is dropped when row i no longer holds the
    // same payment entry, for instance after rows were added, removed or sorted meanwhile.
    if (!validRow(Grid::Payments, i) || entryOf(m_sets.payments[i]) != result.paymentEntry)
        return;
    RowData& payment = m_sets.payments[i];
    const bool wasEdited = payment.flag(EntryColumns::DidEdit);
    PayCharges::writeBack(result, m_sets.charges, payment, m_sets.applications);
    // touched() runs only when writeBack() newly marked the payment as edited, not when it was
    // edited already.
    if (payment.flag(EntryColumns::DidEdit) && !wasEdited)
        touched(payment);
    // Every edited charge gets the current user code and fresh computed columns, including charges
    // edited before the dialog opened.
    for (RowData& c : m_sets.charges)
        if (c.flag(EntryColumns::DidEdit)) {
            c.set(QStringLiteral("User Code"), m_s.userCode());
            refreshComputed(c, Grid::Charges);
        }
    refreshComputed(payment, Grid::Payments);
}

// ---------------------------------------------------------------- multilink

std::unique_ptr<MultiLinkSelect> TransactionEntry::startMultiLink()
{
    if (m_viewOnly || !hasCase())
        return nullptr;
    post();
    // The pending edit is posted even when permission is then refused, and no message is shown
    // here.
    if (!m_s.allowed(PermissionItems::UseMultiLink))
        return nullptr;
    // The preset date is the last Date From entered, or the program date when none is valid.
    return std::make_unique<MultiLinkSelect>(m_c, m_lastDateFrom.isValid() ? m_lastDateFrom : programDate());
}

int TransactionEntry::createFromMultiLink(const MultiLinkSelect& choice)
{
    if (m_viewOnly || !hasCase() || !choice.canCreate())
        return 0;
    post();
    int added = 0;
    for (const QString& link : choice.linkCodes()) {
        // Each link code becomes a new charge being inserted.
        const int at = newCharge();
        RowData& r = m_sets.charges[at];
        r.set(Code, link);
        r.set(DateFrom, choice.date());
        r.set(DateTo, choice.date());
        const auto code = TransactionLookup::findCode(m_c, link);
        const QString codeType = code ? code->text(QStringLiteral("Type")).trimmed() : QString();
        // A blank code type counts as "A". An unknown code or a non-charge code removes its own
        // line and ends the loop. Example: for links X, Y and Z where Y is not a charge, X stays,
        // Y's line is cancelled, Z is never tried, and 1 is answered.
        if (!code || !isCharge(codeType.isEmpty() ? QStringLiteral("A") : codeType)) {
            m_boxes.inform(notAChargeMessage(link));
            cancel();
            break;
        }
        Posting::ChargeContext ctx{m_case, m_options.posting, m_global, true};
        Posting::applyChargeDefaults(m_c, r, *code, ctx);
        touched(r);
        refreshComputed(r, Grid::Charges);
        // Each line is posted before the next newCharge(), which would otherwise post it.
        post();
        ++added;
    }
    return added;
}

// ---------------------------------------------------------------- sorting

bool TransactionEntry::sortBy(Grid grid, const QString& column, bool descending)
{
    const TableDef& def = m_c.tableDef(QStringLiteral("KVTRN"));
    const FieldDef* field = def.field(column);
    // Only columns defined in KVTRN can be sorted, and not memo or binary ones.
    if (!field || field->type == FieldType::Memo || field->type == FieldType::Binary) {
        m_boxes.inform(CannotSortMessage);
        return false;
    }
    post();
    // The field's own name is stored, and sortIndex() later builds on it.
    m_sortColumn[int(grid)] = field->name;
    m_sortDescending[int(grid)] = descending;
    sortRows(list(grid), field->name, descending);
    return true;
}

QString TransactionEntry::sortIndex(Grid grid) const
{
    // Entry Number breaks ties. Example: Amount descending gives "Amount:D;Entry Number".
    return m_sortColumn[int(grid)] + (m_sortDescending[int(grid)] ? QStringLiteral(":D") : QString())
           + QStringLiteral(";Entry Number");
}

// ---------------------------------------------------------------- leaving

bool TransactionEntry::leave()
{
    m_paymentToApply = -1;
    if (m_viewOnly || !hasCase())
        return true;
    post();
    // Only the first payment that still has an unapplied amount and is not a prepayment is
    // considered. If application is forced, leaving is refused; Yes remembers it for Apply and
    // refuses; No stops the search.
    for (int i = 0; i < m_sets.payments.size(); ++i) {
        const RowData& p = m_sets.payments[i];
        if (p.money(Unapplied).isZero())
            continue;
        const auto code = TransactionLookup::findCode(m_c, p.text(Code));
        if (code && code->flag(QStringLiteral("PrePayment")))
            continue;
        m_focus = {Grid::Payments, i};
        if (m_options.posting.forcePaymentApplication) {
            m_boxes.warning(MustApplyMessage);
            return false;
        }
        if (m_boxes.askYesNo(ApplyNowQuestion) == MessageBoxes::Yes) {
            m_paymentToApply = i;
            return false;
        }
        break;
    }
    bool edited = false;
    for (Grid g : {Grid::Charges, Grid::Payments})
        for (const RowData& r : list(g))
            edited = edited || r.flag(EntryColumns::DidEdit);
    const bool deleted = !m_sets.deletedCharges.isEmpty() || !m_sets.deletedPayments.isEmpty();
    if (!deleted && !edited)
        return true;
    // The question about deletions takes precedence. On Yes the save's result is answered, so a
    // failed save keeps the chart open.
    if (m_boxes.askYesNo(deleted ? DeletedSaveQuestion : NotSavedQuestion) == MessageBoxes::Yes)
        return save();
    // Reloading drops every edit and every deletion made in the window.
    loadRows();   // discarded
    return true;
}
