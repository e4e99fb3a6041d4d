/*
 * Rules that transaction entry applies to each line it posts. They cover the amount arithmetic
 * (balance, fee by price letter, sign of typed amounts), the defaults a procedure code puts on a
 * charge or payment line, the responsible and paid flags taken from the case and code, and the
 * optional tax line. The apply*Code functions look a code up and hand its row to the matching
 * apply*Defaults; applyResponsibility then sets the flags, and afterChargePosted runs once a
 * charge is posted. State carried between lines lives in the callers' contexts: the held global
 * period in ChargeContext and the running taxable total in TaxContext.
 */
#include "PostingRules.h"

#include "Connection.h"
#include "MessageBoxes.h"
#include "RowQueries.h"
#include "TcpTable.h"
#include "TransactionLookup.h"
#include "TransactionTypes.h"

#include <algorithm>
#include <cmath>

using namespace TransactionTypes;
using RowQueries::keyColumn;

namespace Posting {

namespace {

const QString Amount = QStringLiteral("Amount");
const QString Type = QStringLiteral("Transaction Type");

// The per-position column names, built once: the rules run for every line a save or run posts.
template <std::size_t N>
const QString& positionName(const QString (&names)[N], int n)
{
    // Only three-element tables are accepted, and n is clamped into 1..3: 0 reads the first name
    // and 5 the third.
    static_assert(N == 3);
    return names[std::clamp(n, 1, 3) - 1];
}
const QString CarrierColumns[] = {QStringLiteral("Insurance Carrier #1"), QStringLiteral("Insurance Carrier #2"),
                                  QStringLiteral("Insurance Carrier #3")};
const QString ResponsibleColumns[] = {QStringLiteral("Insurance 1 Responsible"), QStringLiteral("Insurance 2 Responsible"),
                                      QStringLiteral("Insurance 3 Responsible")};
const QString PaidColumns[] = {QStringLiteral("Insurance 1 Paid"), QStringLiteral("Insurance 2 Paid"), QStringLiteral("Insurance 3 Paid")};
const QString AcceptColumns[] = {QStringLiteral("Accept Assignment 1"), QStringLiteral("Accept Assignment 2"),
                                 QStringLiteral("Accept Assignment 3")};
const QString CaseAcceptColumns[] = {QStringLiteral("Accept Assignment #1"), QStringLiteral("Accept Assignment #2"),
                                     QStringLiteral("Accept Assignment #3")};
const QString DiagnosisFlags[] = {QStringLiteral("Diagnosis 1"), QStringLiteral("Diagnosis 2"), QStringLiteral("Diagnosis 3"),
                                  QStringLiteral("Diagnosis 4"), QStringLiteral("Diagnosis_5"), QStringLiteral("Diagnosis_6"),
                                  QStringLiteral("Diagnosis_7"), QStringLiteral("Diagnosis_8")};

const QString& carrierColumn(int n) { return positionName(CarrierColumns, n); }
const QString& responsibleColumn(int n) { return positionName(ResponsibleColumns, n); }
const QString& paidColumn(int n) { return positionName(PaidColumns, n); }

// ","+code+"," within ","+list+"," — the carrier lists of a code are comma-separated.
bool listNames(const QString& list, const QString& code)
{
    // Both sides are wrapped in commas so only whole entries match. With list "BC,CBS", code "BC"
    // finds ",BC," but code "CB" does not. Entries are compared exactly, so a blank after a comma
    // makes that entry miss.
    return (u',' + list + u',').contains(u',' + code + u',');
}

// The four modifiers as KVALL keys them: two characters each, joined, trailing blanks dropped.
QString joinedModifiers(const RowData& line)
{
    // Each modifier is padded or cut to exactly two characters, so positions line up.
    // "25","","","" gives "25"; "5","TC","","" gives "5 TC", keeping the inner blank.
    QString s;
    for (int i = 1; i <= 4; ++i)
        s += line.text(QStringLiteral("Modifier %1").arg(i)).leftJustified(2, u' ', true);
    while (s.endsWith(u' '))
        s.chop(1);
    return s;
}

struct Allowed {
    Currency amount;
    bool nonCovered = false;
};
// The result is empty when the carrier or procedure is blank, when KVALL does not exist, or when
// no row matches. The carrier is upper-cased before the lookup.
std::optional<Allowed> allowedAmount(Connection& c, const QString& carrier, const QString& procedure,
                                     const QString& modifiers)
{
    // The table check comes before the query is built, so a practice without KVALL gets no allowed
    // amount instead of a failing select.
    if (carrier.isEmpty() || procedure.isEmpty() || !c.hasTable(QStringLiteral("KVALL")))
        return std::nullopt;
    const QString table = QStringLiteral("KVALL");
    const QString sql = QStringLiteral("SELECT [Amount], [Non_Covered] FROM KVALL WHERE %1 = ? AND %2 = ? AND %3 = ?")
                            .arg(keyColumn(c, table, QStringLiteral("Insurance Code"), true),
                                 keyColumn(c, table, QStringLiteral("Procedure")),
                                 keyColumn(c, table, QStringLiteral("Modifiers")));
    auto row = RowQueries::selectOne(c, sql, {carrier.toUpper(), procedure, modifiers});
    if (!row)
        return std::nullopt;
    return Allowed{row->money(QStringLiteral("Amount")), row->flag(QStringLiteral("Non_Covered"))};
}

QString placeOfService(const RowData& code, const PostingOptions& options)
{
    const QString pos = code.text(QStringLiteral("Default Place Service 1"));
    // The code's own place of service wins unless it is blank after trimming; the untrimmed value
    // is what is returned.
    return pos.trimmed().isEmpty() ? options.defaultLocationCode : pos;
}

} // namespace

// ---- amounts

Currency remainder(const RowData& t)
{
    // Sums the charge with every payer's paid amount and the adjustment. With paid amounts kept
    // negative (see typedPaymentAmount), this is what is still owed: 100.00 charged, -80.00 from
    // insurance 1 and -20.00 adjusted gives 0.00.
    return t.money(Amount) + t.money(QStringLiteral("Insurance 1 Amount Paid"))
           + t.money(QStringLiteral("Insurance 2 Amount Paid")) + t.money(QStringLiteral("Insurance 3 Amount Paid"))
           + t.money(QStringLiteral("Guarantor Amount Paid")) + t.money(QStringLiteral("Attorney Amount Paid"))
           + t.money(QStringLiteral("Adjustment Amount"));
}

Fee fee(const RowData& code, const QString& priceCode)
{
    Fee f;
    // A blank price code means "A"; otherwise only the first character counts, so "C2" reads
    // column "Amount C".
    f.priceIndicator = priceCode.trimmed().isEmpty() ? QStringLiteral("A") : priceCode.trimmed().left(1);
    const QChar letter = f.priceIndicator.front();
    // Only capital letters name a fee column. A lowercase or other indicator is still recorded,
    // but the amount stays at Fee's default.
    if (letter >= u'A' && letter <= u'Z')
        f.amount = code.money(QStringLiteral("Amount ") + letter);
    return f;
}

Currency lineAmount(Currency unitFee, Factor units, QStringView type, bool adjustmentNegative, Grid grid,
                    const PostingOptions& options)
{
    // The order of the checks matters. A deductible on the payment grid is zero before anything
    // else, and the units multiplication is tried before the payment sign rules.
    if (grid == Grid::Payment && isDeductible(type))
        return {};
    if (options.multiplyUnitsTimesAmount && isCharge(type))
        return unitFee.times(units);
    if (grid == Grid::Payment)
        return typedPaymentAmount(unitFee, type, adjustmentNegative);
    return roundMoney(unitFee);
}

Currency typedPaymentAmount(Currency typed, QStringView type, bool adjustmentNegative)
{
    if (isDeductible(type))
        return {};
    Currency a = typed;
    if ((adjustmentNegative || isPayment(type)) && a >= Currency())
        a = -a;
    a = roundMoney(a);
    // A take-back gives money back to the payer: always positive.
    if (isTakeBack(type) && a < Currency())
        a = -a;
    return a;
}

Currency unitAmount(Currency amount, Factor units, const PostingOptions& options)
{
    // Undoes lineAmount's multiplication: 90.00 over 3 units gives 30.00. Zero units leave the
    // amount as it is, which also avoids dividing by zero.
    if (!units.isZero() && options.multiplyUnitsTimesAmount)
        return amount.dividedBy(units);
    return amount;
}

Currency unappliedAfterAmountChange(Currency oldUnapplied, Currency oldAmount, Currency newAmount)
{
    // The unapplied part moves by the change in amount. Unapplied 40.00, amount 100.00 changed to
    // 120.00 gives 40.00 - (-20.00) = 60.00.
    return oldUnapplied - (oldAmount - newAmount);
}

// False whenever the charge needs no copay. Otherwise the copay counts as settled once the charge
// has no balance left, or once expected plus paid reaches zero. Expected 20.00 with -20.00 paid is
// settled; with -15.00 paid it is not.
bool copaySettled(const RowData& charge)
{
    if (!charge.flag(QStringLiteral("Copayment_Required")))
        return false;
    if (remainder(charge) <= Currency())
        return true;
    return charge.money(QStringLiteral("Copayment_Expected_Amount")) + charge.money(QStringLiteral("Copayment_Amount_Paid"))
           <= Currency();
}

GlobalPeriod GlobalPeriod::ofCase(const RowData& caseRow)
{
    GlobalPeriod p;
    p.end = caseRow.date(QStringLiteral("Global_Coverage_End_Date"));
    // The start date is read only when there is a valid end, so a case without an end date yields
    // a period with neither date.
    if (p.end.isValid())
        p.start = caseRow.date(QStringLiteral("Global_Coverage_Start_Date"));
    return p;
}

// ---- code defaults

void ensureCasePriceCode(Connection& c, RowData& caseRow)
{
    // Only a blank Price Code is filled. The case record is updated through the case-number index,
    // and the in-memory row gets "A" even when the record is not found, so the fee lookup that
    // follows never sees a blank.
    if (!caseRow.isBlank(QStringLiteral("Price Code")))
        return;
    const std::int64_t caseNumber = caseRow.integer(QStringLiteral("Case Number"));
    TcpTable t(c);
    t.setTableName(QStringLiteral("KVCAS"));
    t.setIndexName(QStringLiteral("IDXCASENUMBER"));
    t.open();
    if (t.findKey({caseNumber})) {
        t.edit();
        t.setValue(QStringLiteral("Price Code"), QStringLiteral("A"));
        t.post();
    }
    caseRow.set(QStringLiteral("Price Code"), QStringLiteral("A"));
}

void applyChargeDefaults(Connection& c, RowData& line, const RowData& code, ChargeContext& ctx)
{
    RowData& caseRow = ctx.caseRow;

    const QString codeType = code.text(QStringLiteral("Type"));
    // A code with no type posts as type "A", but the raw code type is still what the global-period
    // check below tests.
    const QString type = codeType.trimmed().isEmpty() ? QStringLiteral("A") : codeType;
    line.set(Type, type);

    // Units change only when the code gives a non-zero default; otherwise the line keeps the units
    // already on it.
    const std::int64_t defaultUnits = code.integer(QStringLiteral("Default Units"));
    if (defaultUnits != 0)
        line.set(QStringLiteral("Units"), double(defaultUnits));

    line.set(QStringLiteral("Procedure Description"), code.value(QStringLiteral("Description")));
    line.set(QStringLiteral("Insurance Category"), code.value(QStringLiteral("Insurance Category")));
    line.set(QStringLiteral("Type of Service"), code.value(QStringLiteral("Type of Service")));
    line.set(QStringLiteral("Revenue_Code"), code.value(QStringLiteral("Revenue Code")));

    // Modifiers already typed stay.
    for (int i = 4; i >= 1; --i) {
        const QString m = QStringLiteral("Modifier %1").arg(i);
        if (line.isBlank(m))
            line.set(m, code.value(QStringLiteral("Default Modifier %1").arg(i)));
    }

    line.set(QStringLiteral("Place of Service"), placeOfService(code, ctx.options));

    // Must run before the fee lookup, which reads the case's Price Code.
    ensureCasePriceCode(c, caseRow);

    // A global surgical code opens (or lengthens) the case's global period; charges that fall
    // inside it are follow-ups at no charge.
    const QDate from = line.date(QStringLiteral("Date From"));
    const std::int64_t days = code.integer(QStringLiteral("Global_Period_Days"));
    // Only a type "E" code with a positive day count, a valid Date From and the same case as the
    // context opens a period. The period is moved only when it ends later. A held period ending
    // Mar 30 meets a surgery on Mar 1 with 90 days: the new end, May 30, is later, so the period
    // becomes Mar 1 to May 30.
    if (codeType == u"E" && days > 0 && type == u"E" && from.isValid()
        && line.integer(QStringLiteral("Case Number")) == caseRow.integer(QStringLiteral("Case Number"))) {
        const QDate candidate = from.addDays(days);
        if (!ctx.heldPeriod.end.isValid() || candidate > ctx.heldPeriod.end) {
            ctx.heldPeriod.end = candidate;
            ctx.heldPeriod.start = from;
        }
    }
    // A follow-up charge costs nothing and is owed by nobody. No carrier is responsible, and the
    // guarantor is not responsible but is marked paid.
    const bool followUp = ctx.heldPeriod.covers(from) && isCharge(type);
    if (followUp) {
        line.set(Amount, Currency());
        for (int n = 1; n <= 3; ++n) {
            line.set(responsibleColumn(n), false);
            line.set(paidColumn(n), false);
        }
        line.set(QStringLiteral("Guarantor Responsible"), false);
        line.set(QStringLiteral("Guarantor Paid"), true);
    } else {
        // The fee comes from the case's price letter, and lineAmount multiplies by units when that
        // option is on.
        const Fee f = fee(code, caseRow.text(QStringLiteral("Price Code")));
        line.set(QStringLiteral("Price Indicator"), f.priceIndicator);
        line.set(Amount, lineAmount(f.amount, line.value(QStringLiteral("Units")).toFactor(), type,
                                    code.flag(QStringLiteral("Adjustment Amount Negativ")), Grid::Charge, ctx.options));

        const QString procedure = code.text(QStringLiteral("Code 1"));
        const QString modifiers = joinedModifiers(line);
        // Each carrier position gets its own not-covered flag from KVALL. A blank carrier or
        // missing allowed row clears the flag. Only the primary carrier's row feeds Allowed
        // Amount.
        static const char* const notCovered[] = {"Primary_UB_Not_Covered", "Secondary_UB_Not_Covered",
                                                 "Tertiary_UB_Not_Covered"};
        std::optional<Allowed> primary;
        for (int n = 1; n <= 3; ++n) {
            const auto allowed = allowedAmount(c, caseRow.text(carrierColumn(n)).trimmed(), procedure, modifiers);
            line.set(QString::fromLatin1(notCovered[n - 1]), allowed ? allowed->nonCovered : false);
            if (n == 1)
                primary = allowed;
        }
        // A cash case's allowed amount is the line amount itself. Without a cash case or a primary
        // allowed row, Allowed Amount is left as it was.
        if (caseRow.flag(QStringLiteral("Cash Case")))
            line.set(QStringLiteral("Allowed Amount"), line.money(Amount));
        else if (primary)
            line.set(QStringLiteral("Allowed Amount"), primary->amount);
    }

    const bool requiresCopay = code.flag(QStringLiteral("Require_Copayment"));
    const Currency casCopay = caseRow.money(QStringLiteral("Copayment Amount"));
    // On an existing line, the copay is re-derived from the new code only while nothing has been
    // paid toward it, and its paid flag is reset. A new line gets the case copay only when the
    // code requires one, but always gets the Required flag.
    if (!ctx.isNew) {
        // A copay already (partly) paid is not re-priced by a change of code.
        if (line.money(QStringLiteral("Copayment_Amount_Paid")).isZero()) {
            line.set(QStringLiteral("Copayment_Expected_Amount"), requiresCopay ? casCopay : Currency());
            line.set(QStringLiteral("Copayment_Required"), requiresCopay);
            line.set(QStringLiteral("Copayment_Paid"), false);
        }
    } else {
        if (requiresCopay)
            line.set(QStringLiteral("Copayment_Expected_Amount"), casCopay);
        line.set(QStringLiteral("Copayment_Required"), requiresCopay);
    }
}

// An unknown code returns false and leaves the line untouched.
bool applyChargeCode(Connection& c, RowData& line, const QString& code, ChargeContext& ctx)
{
    const auto row = TransactionLookup::findCode(c, code);
    if (!row)
        return false;
    applyChargeDefaults(c, line, *row, ctx);
    return true;
}

void applyPaymentDefaults(Connection& c, RowData& line, const RowData& code, PaymentContext& ctx)
{
    const QString codeType = code.text(QStringLiteral("Type"));
    // A payment code with no type posts as "I".
    const QString type = codeType.trimmed().isEmpty() ? QStringLiteral("I") : codeType;
    line.set(Type, type);
    line.set(QStringLiteral("Procedure Description"), code.value(QStringLiteral("Description")));
    line.set(QStringLiteral("Units"), 1.0);
    line.set(QStringLiteral("Insurance Category"), code.value(QStringLiteral("Insurance Category")));
    line.set(QStringLiteral("Attending Provider"), ctx.caseRow.value(QStringLiteral("Assigned Provider")));
    line.set(QStringLiteral("Place of Service"), placeOfService(code, ctx.options));

    ensureCasePriceCode(c, ctx.caseRow);

    // The fee fills only a new line whose Amount is still empty, so a typed amount is never
    // overwritten. The whole amount starts as unapplied.
    if (ctx.isNew && line.value(Amount).isEmpty()) {
        const Fee f = fee(code, ctx.caseRow.text(QStringLiteral("Price Code")));
        line.set(QStringLiteral("Price Indicator"), f.priceIndicator);
        const Currency amount = lineAmount(f.amount, Factor::fromInt(1), type, code.flag(QStringLiteral("Adjustment Amount Negativ")),
                                           Grid::Payment, ctx.options);
        line.set(Amount, amount);
        line.set(QStringLiteral("Unapplied Amount"), amount);
    }

    const QString who = QStringLiteral("Who Paid");
    // Guarantor payment types always get "G". An "I" line with no payer defaults to "1", and a
    // payer already chosen stays.
    if (isGuarantorPayment(type))
        line.set(who, QStringLiteral("G"));
    else if (type == u"I" && line.isBlank(who))
        line.set(who, QStringLiteral("1"));

    // Runs last so a deductible line is zero even when it already carried a typed amount.
    if (isDeductible(type)) {
        line.set(Amount, Currency());
        line.set(QStringLiteral("Unapplied Amount"), Currency());
    }
}

bool applyPaymentCode(Connection& c, RowData& line, const QString& code, PaymentContext& ctx)
{
    const auto row = TransactionLookup::findCode(c, code);
    if (!row)
        return false;
    applyPaymentDefaults(c, line, *row, ctx);
    return true;
}

// ---- responsibility

void applyResponsibility(Connection& c, RowData& line, const ResponsibilityContext& ctx)
{
    const QString type = line.text(Type);
    // A line with no type gets no flags at all.
    if (isBlank(type))
        return;
    const RowData noCode;
    // Without a code, an empty row stands in, so every code flag reads false and every list reads
    // blank.
    const RowData& code = ctx.code ? *ctx.code : noCode;
    const RowData& cas = ctx.caseRow;

    // Only charges keep their diagnosis pointers.
    if (!isCharge(type))
        for (const QString& flag : DiagnosisFlags)
            line.set(flag, false);

    // Everyone starts out responsible. Each position's accept-assignment flag is copied from the
    // case's matching column.
    for (int n = 1; n <= 3; ++n) {
        line.set(responsibleColumn(n), true);
        line.set(positionName(AcceptColumns, n), cas.flag(positionName(CaseAcceptColumns, n)));
    }
    line.set(QStringLiteral("Guarantor Responsible"), true);

    const bool patientOnly = code.flag(QStringLiteral("Patient Only Responsible"));
    const QString onlyPrint = code.text(QStringLiteral("Only Print on Insurance")).trimmed();
    const QString dontPrint = code.text(QStringLiteral("Don't Print on Insurance")).trimmed();
    // Patient-only codes and cash cases exclude all carriers. Otherwise a non-empty "Only Print"
    // list takes precedence and keeps just the carriers it names; only when it is empty does
    // "Don't Print" remove the carriers it names.
    if (patientOnly || cas.flag(QStringLiteral("Cash Case"))) {
        for (int n = 1; n <= 3; ++n)
            line.set(responsibleColumn(n), false);
    } else if (onlyPrint.isEmpty()) {
        for (int n = 1; n <= 3; ++n)
            if (listNames(dontPrint, cas.text(carrierColumn(n))))
                line.set(responsibleColumn(n), false);
    } else {
        for (int n = 1; n <= 3; ++n)
            line.set(responsibleColumn(n), listNames(onlyPrint, cas.text(carrierColumn(n))));
    }

    // A position with no carrier on the case is never responsible, whatever the lists said.
    for (int n = 1; n <= 3; ++n)
        if (cas.isBlank(carrierColumn(n)))
            line.set(responsibleColumn(n), false);

    // A carrier's paid flag stays set on an existing charge only while an application of that
    // carrier is still there: in the window first, then in KVPAX.
    std::int64_t entry = line.integer(QStringLiteral("Entry Number"));
    // An unsaved line has only its temporary New Entry Number, which still matches the window's
    // applications.
    if (entry == 0)
        entry = line.integer(QStringLiteral("New Entry Number"));
    if (entry != 0 && !ctx.isNew && isCharge(type) && !patientOnly) {
        std::optional<QList<ApplicationRow>> stored;
        // Window applications are checked first. A temporary entry has nothing stored, and stored
        // applications are read at most once across the three payers. A stored application still
        // counts unless the window marks that same payment-to-charge pair deleted.
        auto applied = [&](const QString& payer) {
            for (const ApplicationRow& a : ctx.windowApplications)
                if (!a.deleted && a.chargeReference == entry && a.whoPaid == payer)
                    return true;
            if (EntryNumbers::isTemporary(entry))
                return false;
            if (!stored)
                stored = Applications::ofCharge(c, entry);
            for (const ApplicationRow& s : *stored) {
                if (s.whoPaid != payer)
                    continue;
                const bool goneInWindow = std::any_of(
                    ctx.windowApplications.begin(), ctx.windowApplications.end(), [&](const ApplicationRow& a) {
                        return a.deleted && a.paymentReference == s.paymentReference
                               && a.chargeReference == s.chargeReference;
                    });
                if (!goneInWindow)
                    return true;
            }
            return false;
        };
        // This can only clear a paid flag that is already set; it never sets one.
        for (int n = 1; n <= 3; ++n)
            if (!cas.isBlank(carrierColumn(n)) && line.flag(paidColumn(n)))
                line.set(paidColumn(n), applied(QString::number(n)));
    }

    // Comes after the recheck so a position nobody is responsible for ends up paid, meaning it is
    // not waiting on anyone.
    for (int n = 1; n <= 3; ++n)
        if (!line.flag(responsibleColumn(n)))
            line.set(paidColumn(n), true);
    if (!line.flag(QStringLiteral("Guarantor Responsible")))
        line.set(QStringLiteral("Guarantor Paid"), true);

    auto clearAll = [&] {
        for (int n = 1; n <= 3; ++n) {
            line.set(responsibleColumn(n), false);
            line.set(paidColumn(n), false);
        }
        line.set(QStringLiteral("Guarantor Responsible"), false);
        line.set(QStringLiteral("Guarantor Paid"), false);
    };

    // A comment that went out on a claim is nobody's to pay.
    if (isComment(type) && line.integer(QStringLiteral("Claim Number")) != 0)
        clearAll();

    const bool zeroCharge = isCharge(type) && line.money(Amount).isZero();
    // A zero charge leaves the guarantor nothing to pay.
    if (zeroCharge)
        line.set(QStringLiteral("Guarantor Paid"), true);

    // A no-charge follow-up inside the global period goes on no claim.
    if (zeroCharge && ctx.heldPeriod && ctx.heldPeriod->covers(line.date(QStringLiteral("Date From")))) {
        line.set(QStringLiteral("Claim Number"), 0);
        clearAll();
    }
}

// ---- tax line

std::optional<RowData> makeTaxLine(Connection& c, MessageBoxes& boxes, const PostingOptions& options,
                                   const RowData& current, Currency taxable)
{
    // Zero or negative taxable amounts give no line and no message. A missing default tax code is
    // reported to the user instead.
    if (taxable <= Currency())
        return std::nullopt;
    if (options.defaultTaxCode.isEmpty()) {
        boxes.inform(NoDefaultTaxCodeMessage);
        return std::nullopt;
    }
    // An unknown tax code still makes the line; the save's code check then names the code.
    const RowData code = TransactionLookup::findCode(c, options.defaultTaxCode).value_or(RowData());
    RowData tax;
    tax.set(QStringLiteral("Date From"), current.value(QStringLiteral("Date From")));
    tax.set(QStringLiteral("Date To"), current.value(QStringLiteral("Date To")));
    tax.set(QStringLiteral("Document Number"), current.value(QStringLiteral("Document Number")));
    tax.set(QStringLiteral("Procedure Code"), options.defaultTaxCode);
    tax.set(QStringLiteral("Description"), code.value(QStringLiteral("Description")));
    tax.set(QStringLiteral("Procedure Description"), code.value(QStringLiteral("Description")));
    tax.set(QStringLiteral("Place of Service"), options.defaultLocationCode);
    tax.set(Amount, taxable.percent(code.value(QStringLiteral("Tax Rate")).toFactor()));
    // The tax line is type "G", which afterChargePosted skips, so posting it never triggers
    // another tax line.
    tax.set(Type, QStringLiteral("G"));
    return tax;
}

std::optional<RowData> afterChargePosted(Connection& c, MessageBoxes& boxes, const RowData& charge,
                                         const RowData* code, bool inserted, Currency amountBefore,
                                         TaxContext& ctx)
{
    const QString type = charge.text(Type);
    // Only charge types other than "G" can be taxed, and only when their code is marked Taxable.
    if (!isCharge(type) || type == u"G")
        return std::nullopt;
    const bool taxable = code && code->flag(QStringLiteral("Taxable"));
    if (!taxable)
        return std::nullopt;
    const Currency amount = charge.money(Amount);
    std::optional<RowData> line;
    // A new taxable charge gets its own tax line when automatic tax is on with a default code.
    // Otherwise its amount is added to the running taxable total, so the missing-code message in
    // makeTaxLine is not shown from here.
    if (inserted) {
        if (ctx.options.autoCalculateTax && !ctx.options.defaultTaxCode.isEmpty())
            line = makeTaxLine(c, boxes, ctx.options, charge, amount);
        else
            ctx.runningTaxableTotal += amount;
    } else if (amount != amountBefore) {
        boxes.inform(TaxAmountChangedMessage);
        ctx.runningTaxableTotal += amount - amountBefore;
    }
    return line;
}

} // namespace Posting
