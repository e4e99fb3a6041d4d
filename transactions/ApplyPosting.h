#pragma once

#include "Currency.h"
#include "RowData.h"
#include "StatementCompletion.h"

#include <QDate>
#include <QString>
#include <cstdint>
#include <memory>

class Session;

// The one routine that posts a payment or adjustment applied to one saved charge, as payment
// application, the small-balance write-off and billing runs do: the new KVTRN row through the
// posting rules, its KVPAX application, the charge's amounts paid and paid flags, the new row's
// unapplied amount, and the completion check of the charge's statement. It writes in one unit
// (inside the caller's database transaction when there is one); the caller decides which amounts
// to post and what to tell the user about claims and statements.
namespace ApplyPosting {

struct Request {
    std::int64_t chargeEntry = 0;   // the saved charge the posting is applied to
    QString code;                   // the payment or adjustment code (KVPRO)
    // As stored, with the sign of the posting rules (a payment negative, a take-back positive).
    // A deductible ("P") records it on its application only: the row's own Amount is 0.
    Currency amount;
    // Who Paid of the new row: "1".."3", "G" or "A". The application row carries it for a
    // payment and is blank for an adjustment, as the recomputation of amounts paid reads them.
    QString payer;
    QDate date;                     // Date From and Date To of the new row
    // The payer has finished with the charge: a carrier's or the attorney's paid flag.
    bool complete = false;
    std::int64_t depositId = 0;
    QString checkNumber;            // a payment's Check Number
    QString description;            // empty: "Adjustment"
    bool keepClaimNumber = true;    // the new row carries the charge's Claim Number
    QString documentationType;      // empty: "T"
    QString documentation;
};

struct Result {
    std::int64_t entry = 0;                  // the new row; 0 when nothing was posted
    RowData charge;                          // the charge as stored afterwards
    StatementCompletion::Result statement;   // the check of the charge's statement (not shown)
};

// Asks first about an inactive code (No posts nothing) and refuses an unknown code with its
// message. A charge that is not on file posts nothing.
Result post(Session& session, const Request& request);

// Posts many requests on one session with the tables opened once, for saves and runs that post
// hundreds (opening the tables costs more than a posting). Each post() is the routine above.
class Poster
{
public:
    enum class Unit {
        Own,        // each posting is a unit of its own (a savepoint inside the caller's transaction)
        Callers,    // the caller's database transaction is the unit: a failed posting fails it whole
    };
    explicit Poster(Session& session, Unit unit = Unit::Own);
    ~Poster();
    Poster(const Poster&) = delete;
    Poster& operator=(const Poster&) = delete;
    Result post(const Request& request);

private:
    struct Tables;
    Session& m_s;
    Unit m_unit;
    std::unique_ptr<Tables> m_t;
};

// "#" + check number + " " (at most 15 characters of the number) + payor name: a payment's
// Description.
QString paymentDescription(const QString& checkNumber, const QString& payorName);

// "Code \"" + code + "\" cannot be found. No transaction can be saved"
QString unknownCodeMessage(const QString& code);
// "Procedure code " + code + " is inactive.  " + "Do you wish to use it anyway?"
QString inactiveCodeQuestion(const QString& code);

} // namespace ApplyPosting
