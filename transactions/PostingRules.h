#pragma once

#include "Applications.h"
#include "Currency.h"
#include "PostingOptions.h"
#include "RowData.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringView>
#include <optional>
#include <span>

class Connection;
class MessageBoxes;

// The rules by which a transaction line is filled when a code is entered and when it is posted:
// fees, signs, code defaults, responsibility and paid flags, the global surgical period and the
// automatic tax line. Lines are RowData with the KVTRN column names; the entry window keeps its rows
// that way and hands them in.
namespace Posting {

// ---- amounts

// The remainder of a charge: Amount plus the five amounts paid and Adjustment Amount (which carry
// the payments' negative sign).
Currency remainder(const RowData& charge);

// Fee of a code for a price code letter. A blank price code is "A"; the letter used is what the
// line's Price Indicator gets; a letter outside "A" to "Z" prices at 0.
struct Fee {
    Currency amount;
    QString priceIndicator;
};
Fee fee(const RowData& code, const QString& priceCode);

enum class Grid { Charge, Payment };
// A line's amount from a unit fee: times Units for a charge when "Multiply Units Times Amt." is on;
// on the payment grid a payment, or a code with Adjustment Amount Negativ, is made negative (a
// take-back "V" stays positive). Rounded by the money rule, once, from the exact product.
Currency lineAmount(Currency unitFee, Factor units, QStringView type, bool adjustmentNegative, Grid grid,
                    const PostingOptions& options);
// An amount typed by hand on a payment-grid line, signed the same way ("V" forced positive; a
// deductible "P" is always 0).
Currency typedPaymentAmount(Currency typed, QStringView type, bool adjustmentNegative);
// The unit amount shown for a charge: the exact quotient, rounded by the money rule.
Currency unitAmount(Currency amount, Factor units, const PostingOptions& options);
// Unapplied Amount of a saved payment whose amount changes from oldAmount to newAmount.
Currency unappliedAfterAmountChange(Currency oldUnapplied, Currency oldAmount, Currency newAmount);

// A charge that requires a copay counts as copay-paid when its remainder is 0 or less or when its
// expected copay plus the copay paid is 0 or less; one that requires none never does.
bool copaySettled(const RowData& charge);

// ---- global surgical period

// The global period held by the entry window for the open case (from the case's
// Global_Coverage_Start_Date / Global_Coverage_End_Date, written back when a line is saved).
struct GlobalPeriod {
    QDate start, end;
    bool isHeld() const { return end.isValid(); }
    // A date after the start and on or before the end.
    bool covers(const QDate& d) const { return isHeld() && d.isValid() && d > start && d <= end; }
    static GlobalPeriod ofCase(const RowData& caseRow);
};

// ---- code defaults

// A case whose Price Code is blank gets "A", posted to KVCAS, before a fee is taken from it.
void ensureCasePriceCode(Connection& c, RowData& caseRow);

struct ChargeContext {
    RowData& caseRow;
    const PostingOptions& options;
    GlobalPeriod& heldPeriod;   // extended by a global surgical code
    bool isNew;                 // the line is being inserted (else an existing line is edited)
};
// Fills a charge line from its procedure code row (type, units, descriptions, modifiers, place of
// service, global period or fee, allowed amount and coverage from KVALL, copay), in that order.
void applyChargeDefaults(Connection& c, RowData& line, const RowData& code, ChargeContext& context);
// The same for a code text; false, and the line untouched, when the code is not in KVPRO.
bool applyChargeCode(Connection& c, RowData& line, const QString& code, ChargeContext& context);

struct PaymentContext {
    RowData& caseRow;
    const PostingOptions& options;
    bool isNew;                 // a new line: an empty Amount is priced from the code
};
void applyPaymentDefaults(Connection& c, RowData& line, const RowData& code, PaymentContext& context);
bool applyPaymentCode(Connection& c, RowData& line, const QString& code, PaymentContext& context);

// ---- responsibility

struct ResponsibilityContext {
    const RowData& caseRow;
    const RowData* code = nullptr;     // the line's code; nullptr reads as a code with no flags or lists
    bool isNew = false;                // being inserted, or appended by the save
    // The window's application rows (saved and unsaved); searched before KVPAX. Rows marked
    // deleted count as gone, and keep their stored twins from counting too.
    std::span<const ApplicationRow> windowApplications = {};
    const GlobalPeriod* heldPeriod = nullptr;
};
// Sets the responsible, paid and accept-assignment flags of a line (and clears the diagnosis
// pointers of a line that is no charge).
void applyResponsibility(Connection& c, RowData& line, const ResponsibilityContext& context);

// ---- tax line

inline const QString TaxAmountChangedMessage = QStringLiteral(
    "The amount for this taxable procedure has been changed.\rUpdate the tax transaction amount if one exists.");
inline const QString NoDefaultTaxCodeMessage = QStringLiteral("The default tax code has not been selected.");

// A tax line for a taxable amount (above 0), as the columns to give a new charge line: dates and
// document number of `current`, the default tax code and its description, the default location,
// the amount at the code's Tax Rate, type "G". Without a default tax code the user is told so and
// nothing is made.
std::optional<RowData> makeTaxLine(Connection& c, MessageBoxes& boxes, const PostingOptions& options,
                                   const RowData& current, Currency taxable);

struct TaxContext {
    const PostingOptions& options;
    Currency& runningTaxableTotal;     // the window's taxable total, for its "&Tax" command
};
// After a charge line is posted in the grid: a tax line when one is due automatically; otherwise the
// running taxable total is kept. An edited taxable charge whose amount changed is reported.
std::optional<RowData> afterChargePosted(Connection& c, MessageBoxes& boxes, const RowData& charge,
                                         const RowData* code, bool inserted, Currency amountBefore,
                                         TaxContext& context);

} // namespace Posting
