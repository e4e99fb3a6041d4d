#pragma once

#include "Currency.h"
#include "StatementStatus.h"

#include <QDate>
#include <QList>
#include <QString>
#include <cstdint>

class BatchProgress;
class Connection;
class Value;
class RowData;
class Session;

// The statement-creation run: binds the unbilled guarantor-responsible charges to new KVSTA
// statements, one per guarantor per pass, in three passes ("Previously Billed and Paid",
// "Previously Billed and Unpaid", "Unbilled").
//
// Each statement is one unit of a batch run: its row, the binding of its charges and its finished
// status commit together, so an abort or a failure never leaves a half-built statement behind and
// the user's abort is honoured between statements. A charge is bound only while its Statement
// Number is still 0 or null, so a charge that another workstation bound after this run selected
// it stays where it is; a statement left without charges that way is not kept.
namespace StatementCreation {

// The selection of the full dialog. Empty fields select everything.
struct Criteria {
    QDate fromDate, toDate;                 // Date From
    QString fromChart, toChart;             // the transaction's Chart Number
    QString billingCodes;                   // comma list of KVCAS Billing Code, used as typed
    QString caseIndicators;                 // comma list of KVCAS Indicator 1, used as typed
    QString location;                       // Place of Service
    QString provider;                       // Attending Provider
};

struct Request {
    StatementType type = StatementType::Standard;
    // The text of the minimum-total box: empty means every guarantor group gets a statement.
    QString amountText;
    // true: the full dialog with `criteria`; false: a per-chart run for `chart`.
    bool useCriteria = true;
    Criteria criteria;
    QString chart;
    bool showMessages = true;
};

struct Outcome {
    // The last Statement Number created; when none was: 0 after messages were shown or when the run
    // was refused, -1 after a Standard run, -2 after a Remainder run.
    std::int64_t result = 0;
    std::int64_t created = 0;
    std::int64_t batchNumber = 0;
    bool aborted = false;
    QString failure;        // the engine's text when a statement could not be written
    QString message;        // the closing message (shown only when the request asks for messages)
};

// The checks of the dialog's "&Create", in order; the first failure's text, or empty.
QString validate(const Criteria& criteria);

// The run. Asks the permission and the first-time question through the session, reports progress
// per pass ("Creating ... Statements", "n of 3"), and tells the outcome when the request asks.
// A minimum that is not a number writes nothing: the outcome's failure tells why.
Outcome run(Session& session, const Request& request, BatchProgress& progress);

// What a charge adds to a statement's total: the copayment still owed when the practice bills
// copayments as remainders and the carriers have not all paid, otherwise the charge's balance.
// The run, the remainder recalculation and the printed statement all count this way.
Currency statementAmount(const RowData& charge, bool copayRemainder);

// The remainder condition in SQL over the KVTRN rows of `alias`: the one patient-due rule (with or
// without Enforce Accept Assignment), widened by an unpaid required copayment under Copay_Remainder.
// Its values are appended to `params`.
QString remainderCondition(Connection& c, bool copayRemainder, bool enforce, const QString& alias, QList<Value>& params);

// The texts of the run.
QString passName(int pass);                              // 1..3
QString typeName(StatementType type);                    // "Standard", "Remainder"
QString createdMessage(std::int64_t count, StatementType type);
QString noneCreatedMessage(StatementType type);
inline const QString FirstTimeQuestion = QStringLiteral(
    "This is the first time you have created statements in Statement Management.\rIt may take several minutes.  "
    "Do you want to continue?");
inline const QString DateRangeError = QStringLiteral(
    "A date entered is not correct.  Enter a valid date\nand make sure that the TO date is on or after the FROM date.");
inline const QString ChartRangeError = QStringLiteral(
    "The TO Chart Number is not correct.  Enter a number that\nis \"alphabetically greater\" than the FROM Chart Number.");

} // namespace StatementCreation
