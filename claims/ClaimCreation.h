#pragma once

#include "BatchRun.h"
#include "Currency.h"

#include <QDate>
#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

class BatchProgress;
class Session;
class Settings;

// What the user asks claims to be made for: the fields of the Create Claims dialog as typed.
struct ClaimCriteria {
    QDate fromDate, toDate;           // Date From of the transactions; each optional
    QString fromChart, toChart;       // chart range; each optional
    QString carriers;                 // comma list matched against the case's first carrier
    QString billingCodes;             // comma list of case billing codes
    QString caseIndicators;           // comma list of the cases' Indicator 1
    QString location;                 // one Place of Service, compared whole
    bool attending = false;           // the provider radio: Attending (true) or Assigned
    QString provider;                 // Assigned: comma list; Attending: one code
    QString minimum;                  // the claim total a claim must exceed; blank is 0

    // The field a refusal puts the focus on.
    enum class Field { ToDate, ToChart, Carriers, Minimum };
    struct Refusal {
        Field field;
        QString message;
    };
    // The dialog's checks in their order; the first that fails.
    std::optional<Refusal> check() const;
    // The minimum as an amount (blank is 0); nullopt when it is not a number.
    std::optional<Currency> minimumAmount() const;

    // The provider radio is kept per workstation under "Defaults\Claim Create".
    static bool attendingDefault(const Settings& settings);
    static void saveAttendingDefault(Settings& settings, bool attending);
};

// The claim creation run: unbilled charges with a carrier responsible become claims, grouped by
// chart, case, (attending provider), diagnosis codes with their present-on-admission indicators
// and facility, split where the primary carrier's receiver takes fewer transactions per claim.
//
// Each claim, its row (with its amount and first date of service) and the stamping of its
// transactions, is one unit of a batch run: an error, an abort or a killed program never leaves
// half a claim. A transaction another workstation placed on a claim
// meanwhile is left alone, and a claim that ends up with none of its transactions is not kept.
// Charges are read one slice of charts at a time, so the run holds a slice in memory whatever the
// practice's size.
class ClaimCreation
{
public:
    enum class Mode { Claims, Estimates };   // KVTRN/KVCLA, or the estimate tables KVTRNE/KVCLAE

    struct Result {
        QList<std::int64_t> claims;      // the claims made, in the order they were made
        std::int64_t transactions = 0;   // charges placed on them
        Currency total;                  // the sum of their amounts
        BatchRun::Outcome outcome;       // aborted, or the failure that ended the run
    };

    explicit ClaimCreation(Session& session, Mode mode = Mode::Claims);

    QString transactionTable() const;
    QString claimTable() const;

    // The whole command: the permission, the criteria (nullopt from `askCriteria` is Cancel), the
    // run, the "Information" when nothing was placed, and always the filling of empty claim amounts
    // and first dates of service. nullopt when the permission was refused or the user cancelled.
    std::optional<Result> create(const std::function<std::optional<ClaimCriteria>()>& askCriteria,
                                 BatchProgress& progress);

    // The run alone, for criteria already checked; `onlyChart` restricts it to one chart (the
    // transaction entry window's claims). Engine errors end the run and are in the outcome.
    Result run(const ClaimCriteria& criteria, BatchProgress& progress, const QString& onlyChart = {});

    // Empty Amount and First Date of Service of the mode's claims filled from their transactions.
    void fillMissingAmounts();
    // One claim's Amount and First Date of Service recomputed from its transactions
    // ("EXECUTE PROCEDURE SP_SETAMOUNTANDFDOS(n, 0)"), on the mode's tables.
    void setAmountAndFirstDate(std::int64_t claim);

    static const QString InformationText;

private:
    Session& m_s;
    Mode m_mode;
};
