#pragma once

#include "BatchRun.h"
#include "ClaimOutput.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

class BatchProgress;
class Session;

// The claim billing run: the claims Ready To Send for a payer position and billing method go to an
// output (paper forms or an electronic file). Each claim is scrubbed first; one that fails is held
// back with its reason and stays Ready To Send. The others are staged into the output and, in a
// unit of their own, get the run's batch number for that position, the billing date (and the
// initial billing date when it is empty), one more submission and status Sent. A claim whose output
// or update failed stays Ready To Send. When the output cannot be finished, the claims this run
// marked Sent are put back as they were.
struct ClaimBillingRequest {
    int position = 1;                  // 1..3
    QString method = QStringLiteral("P");   // "P" paper or "E" electronic
    QString receiver;                  // electronic: only claims for this receiver (blank: all)
    QList<std::int64_t> only;          // when not empty: only these claims (reprint, print from entry)
    bool estimates = false;            // the estimate claims (KVCLAE over KVTRNE)
};

struct HeldBackClaim {
    std::int64_t claim = 0;
    QString chart;
    QString reason;
};

struct ClaimBillingResult {
    std::int64_t batch = 0;
    QList<std::int64_t> billed;
    QList<HeldBackClaim> heldBack;
    QStringList files;                 // what the output wrote
    QString failure;                   // the output could not be opened or finished: nothing billed
    BatchRun::Outcome outcome;
    bool complete() const { return failure.isEmpty() && heldBack.isEmpty() && outcome.complete(); }
};

class ClaimBilling
{
public:
    explicit ClaimBilling(Session& session) : m_session(session) {}

    ClaimBillingResult run(const ClaimBillingRequest& request, ClaimOutput& output, BatchProgress& progress);

    // The claims the run would take, in claim-number order.
    QList<std::int64_t> candidates(const ClaimBillingRequest& request);
    // Those claims read as the run reads them and scrubbed as it does, with nothing written: the
    // ones it would bill, and the ones it would hold back with their reasons.
    QList<ClaimOut::Claim> ready(const ClaimBillingRequest& request, QList<HeldBackClaim>& heldBack);
    // The EMC receivers of those claims (upper case, blank left out), for the electronic files.
    QStringList receivers(const ClaimBillingRequest& request);
    // The held-back list as text: one line per claim ("Claim 12 (SMITHJO0): reason").
    static QString heldBackText(const QList<HeldBackClaim>& list);

private:
    Session& m_session;
};

namespace ClaimBillingColumns {
QString method(int position);        // "Primary Billing Method", ...
QString billingDate(int position);   // "Primary Billing Date", ...
QString submissions(int position);   // "Primary Submission Count", "Secondary Submission Cnt", ...
QString sent(int position);          // "Primary Sent", ...: sent through the claims-manager service
} // namespace ClaimBillingColumns
