#pragma once

#include "Currency.h"

#include <QDate>
#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

class BatchProgress;
class Connection;
class Session;

// The small-balance write-off: the guarantors whose remainder is positive and not above a maximum
// are listed one row per statement; for each one picked, every charge that still has a remainder
// gets a write-off adjustment through the shared posting routine (ApplyPosting), applied to it.
//
// Each guarantor's write-off (the adjustments, their applications, the charges' amounts, the
// statements' completion and the patient's balances) commits as one unit of a batch run, so an
// abort or an error never leaves an adjustment without its application or a balance that does not
// match the charges.
namespace SmallBalanceWriteOff {

// ---- the charge write-off options dialog

struct ChargeOptions {
    QDate from, to;                  // "Entry Date Range: "
    bool onlyApplied = false;        // "Only charges with applied payments"
    bool useCutoff = false;          // "Use Cutoff Date as ending date range"

    // The dialog's checks on OK; the refusal's text, or empty.
    QString check() const;
    // The filter text the dialog hands back, the parts joined with " and " (shown, and kept as the
    // description of the filter; the charges are matched by the fields themselves).
    QString filterText(const QDate& cutoff) const;
    // Whether a charge passes: its Date From and the sum of what payers paid on it.
    bool matches(const QDate& dateFrom, Currency payments, const QDate& cutoff) const;
};

// ---- the preview list

struct Criteria {
    QString code;                     // "Write-off Code: "
    QString maximum;                  // "Maximum Amount: "; blank lists nobody
    QDate cutoff;                     // "Cutoff Date: "; empty for none
    QString submissionCount;          // "Stmt Submission Count +:"; blank for none
    bool delinquentOnly = false;      // " Patient Selection  ": "Delinquent Patients"
};

struct Row {
    QString chart, lastName, firstName;
    Currency writeOff;                // Patient_Remainder_Balance
    bool followedPlan = false;
    QDate lastPatientPayment;
    int submissionCount = 0;
    std::int64_t statement = 0;
};

enum class Column { Chart, LastName, FirstName, WriteOff, FollowedPlan, LastPayment, SubmissionCount };

struct Sort {
    Column column = Column::Chart;
    bool descending = false;
};
// Whether the list can be ordered by the column ("You cannot sort the grid by this field." if not).
bool sortable(Column column);
// A click on a column title: the same column again turns the order round.
Sort clicked(const Sort& current, Column column);

// The checks of the criteria before the list is built; the refusal's text, or empty.
QString checkCriteria(const Criteria& criteria);
// The list: KVPAT joined with KVSTA, one row per statement, in the order asked.
QList<Row> preview(Connection& c, const Criteria& criteria, const Sort& sort = {});

// "Delinquent Patients" needs payment plans: false when no patient has one.
bool paymentPlansAssigned(Connection& c);

// ---- the balance freshness question

// Whether the stored remainder balances may be stale: never recalculated on this workstation, the
// practice's option is neither 0 nor 1, or the cutoff is not later than the last recalculation.
bool balancesMayBeStale(Session& session, const QString& practice, const QDate& cutoff);
// Recalculates the remainders of the patients whose last patient payment is on or before the
// cutoff (any date when empty) or whose remainder is empty, one patient per unit, and records the
// day on this workstation. Answers whether it ran to the end.
bool recalculateRemainders(Session& session, const QString& practice, const QDate& cutoff, BatchProgress& progress);

// ---- the write-off

struct Request {
    Criteria criteria;
    std::optional<ChargeOptions> options;   // what the options dialog returned; none: by cutoff
    bool createNote = false;                // "Create a statement note"
    QStringList charts;                     // the selected rows' charts, in list order (repeats allowed)
    bool showMessages = true;
};

struct Outcome {
    bool started = false;
    std::int64_t adjustments = 0;
    Currency total;                         // the adjustments' sum (negative)
    std::int64_t guarantors = 0;            // units committed
    std::int64_t failed = 0;                // units rolled back
    bool aborted = false;
    QString failure;
    QString message;                        // the empty-result message when nothing was written off
};

Outcome writeOff(Session& session, const Request& request, BatchProgress& progress);

// The write-off code, checked once before anything is written: not set or not on file refuses
// (`refusal` says why), an inactive code asks once (No: `declined`). Callers that post many
// write-offs give `answered` to the routine below so the question is not asked per charge.
struct CheckedCode {
    QString code;          // the code's Code 1
    QString answered;      // the inactive-code question already answered Yes; empty for an active code
    QString refusal;
    bool declined = false;
    bool ok() const { return refusal.isEmpty() && !declined; }
};
CheckedCode checkCode(Session& session, const QString& code);

// One guarantor's write-off, inside the caller's database transaction: every remainder charge of
// the chart (restricted by `options`, else by `cutoff` when valid) gets its write-off adjustment,
// applied, and its statement's completion checked. The patient's balance fields are left to the
// caller, which may have more to post in the same unit.
struct Written {
    std::int64_t adjustments = 0;
    Currency total;                          // the adjustments' sum (negative)
    QList<std::int64_t> statementsDone;      // statements the write-off finished
};
Written writeOffCharges(Session& session, const CheckedCode& code, const QString& chart,
                        const std::optional<ChargeOptions>& options, const QDate& cutoff, bool createNote);

// "Write off Balance Now" of payment application: the patient's remainder, recomputed from the
// rows, written off when it is above 0 and not above `maximum` (a zero maximum writes off nothing).
// Runs inside the caller's transaction.
Written writeOffSmallBalance(Session& session, const CheckedCode& code, const QString& chart, Currency maximum);

inline const QString Caption = QStringLiteral("Creating and Applying Write-off Adjustments.");
inline const QString Description = QStringLiteral("Small Balance Write-off ");
inline const QString NoCodeMessage = QStringLiteral(
    "The adjustment transaction can NOT be saved.\r\rThe Patient Write-off Code has not been set up.\rTo enter the code, go "
    "to Option Entry and enter the code in \rthe Payment Application tab.");
inline const QString NothingWrittenOff =
    QStringLiteral("There are no entries to write-off for the charge write-off options you selected.");
inline const QString NoSortMessage = QStringLiteral("You cannot sort the grid by this field.");
inline const QString NoPlansMessage = QStringLiteral(
    "Payment plans have not been assigned to patients. Your selection has been changed back to \"All\".");
inline const QString StaleQuestion = QStringLiteral(
    "Changes may have been made to the patient's accounts since\r     the patient remainder balances were last "
    "calculated.\r\rRecalculating patient remainder balances may take a long time.\r   Indicate your calculation choice in "
    "Program Options or\r Recalculate Patient Remainder Balances in File Maintenance.\r\rIf you select OK to continue, the "
    "Patient Remainder Balances\r        are recalculated now. Select Cancel to exit.\r\r                   Do you want to "
    "continue?");
inline const QString MissingEndDate =
    QStringLiteral("Invalid date range. The ending date must be entered if the beginning date is entered.");
QString reversedRangeMessage(const QDate& from, const QDate& to);
// The message for a carrier without a default payment code (party "1" to "3").
QString noCarrierCodeMessage(const QString& party);
QString badMaximumMessage(const QString& text);

} // namespace SmallBalanceWriteOff
