#pragma once

#include "Currency.h"

#include <QDate>
#include <QString>
#include <cstdint>

class BatchProgress;
class Session;

// The billing-charge run: a finance charge on every case whose patient-owed balance has been past
// due for a number of days, one charge transaction per case with the practice's billing-charge
// procedure code, every posted charge logged to "Billing Charges LOG.REP" in the practice's folder.
//
// Each case's charge (its KVTRN row and the patient's balances) commits as one unit, and its log
// line is written once the unit has committed; an abort stops between cases. The log is opened
// before anything is posted: a log that cannot be written stops the run with nothing posted.
namespace BillingCharges {

// The window's fields as typed. Blank fields limit nothing, except the required ones.
struct Criteria {
    QString fromChart, toChart;              // blank "to": up to the last chart
    QString fromBillingCode, toBillingCode;  // the case's Billing Code
    QString caseIndicator;                   // the case's Indicator 1
    QDate creationDate;                      // the date of the new charges (required)
    QString days;                            // "Transaction charges N days old." (required)
    QString minimumPastDue;                  // "Minimum Past Due Balance:"; blank is 0
    QString minimumCharge, maximumCharge;    // "Minimum/Maximum Billing Charge:"
    QString rate;                            // "Monthly Billing Charge %:" (required)
    QString procedure;                       // "Billing Charge Procedure:" (required)
    bool excludePaid = false;                // the exclusion box
};

// The field a refusal puts the focus on.
enum class Field { None, CreationDate, Days, Rate, Procedure, MinimumPastDue, MinimumCharge, MaximumCharge, ChartRange,
                   BillingCodeRange };

struct Refusal {
    QString message;    // empty: accepted
    Field field = Field::None;
    bool refused() const { return !message.isEmpty(); }
};

// The criteria as numbers, once accepted.
struct Terms {
    QDate creationDate, cutoff;              // cutoff = creation date - days
    int days = 0;
    Factor rate;                             // a percentage
    Currency minimumPastDue;
    bool hasMinimumCharge = false, hasMaximumCharge = false;
    Currency minimumCharge, maximumCharge;
};

// The required fields, in order: the first blank one.
Refusal required(const Criteria& criteria);
// The checks of "&Start" that need no database, in order: the required fields, the numbers, then
// the ranges. The first refusal, or none.
Refusal check(const Criteria& criteria);
// The numbers of accepted criteria.
Terms terms(const Criteria& criteria);

// What a case's past-due balance makes: the rate's charge within the minimum and the maximum. 0 or
// less posts nothing.
Currency chargeFor(Currency pastDue, const Terms& terms);

struct Request {
    Criteria criteria;
    QString logFolder;          // the practice's data folder, where the log is kept
    // The window asks whether a creation date other than today should be changed; the command
    // line takes the date it was given.
    bool askAboutDate = true;
    // Post again for a creation date that already has billing charges of the procedure without
    // asking (the command line's --again); otherwise the user is asked, and No (the default of a
    // console) stops the run.
    bool repeatConfirmed = false;
    bool showMessages = true;   // the refusals and the closing message through the session's boxes
};

struct Outcome {
    bool started = false;       // the checks passed and the log was opened
    Field focus = Field::None;  // where a refusal puts the focus
    std::int64_t created = 0;
    Currency total;
    std::int64_t chartsLocked = 0;
    bool aborted = false;
    QString failure;            // why the run stopped or did not start: a refusal, the log, the engine
    QString message;            // the closing message
};

// The whole of "&Start": the checks, the questions, the run with its progress ("Calculating
// billing charges..."), the log and the closing message.
Outcome run(Session& session, const Request& request, BatchProgress& progress);

// The log's file name and the lines of a run.
inline const QString LogFileName = QStringLiteral("Billing Charges LOG.REP");
inline const QString LogColumns = QStringLiteral("Chart   Case   Prov   Date   Charge   Procedure   Code   Type ");
QString logStamp(const QString& what, const QDateTime& when);   // "Started: " / "Ended: " + date and time
QString logLine(const QString& chart, std::int64_t caseNumber, const QString& provider, const QDate& date, Currency amount,
                const QString& code, const QString& description, const QString& type, bool chartLocked);

QString completeMessage(std::int64_t count);
QString repeatQuestion(const QDate& date, const QString& code);
QString logFailureMessage(const QString& path, const QString& error);

inline const QString Caption = QStringLiteral("Calculating billing charges...");
inline const QString PleaseWait = QStringLiteral("Please wait while the transactions are being processed.");
inline const QString NoCreationDate = QStringLiteral("You must have a creation date for billing charges!");
inline const QString NoDays = QStringLiteral("You must enter an amount of days for the past due period!");
inline const QString NoRate = QStringLiteral("You must have a percentage for billing charges!");
inline const QString NoProcedure = QStringLiteral("You must have selected a procedure for billing charges!");
inline const QString DateQuestion =
    QStringLiteral("The Charges Creation Date is not today's date.\nDo you want to change it?");
inline const QString RangeRefusal = QStringLiteral("The beginning value is greater than the ending value!");
inline const QString BadDays = QStringLiteral("The number of days must be a whole number greater than 0.");
inline const QString BadRate = QStringLiteral("The billing charge percentage must be a number of 0 or more.");
QString badAmountMessage(const QString& label, const QString& text);
QString inactiveProcedureMessage(const QString& code);

} // namespace BillingCharges
