/*
 * Bills the claims at one insurance position (1 primary, 2 secondary, 3 tertiary) that are Ready
 * To Send with the requested billing method and, optionally, receiver. Each claim is read,
 * scrubbed and staged into a ClaimOutput, then its row gets a new batch number, billing dates, a
 * higher submission count and the Sent status, and its charges are flagged as billed to that
 * insured. The same WHERE condition drives candidates(), receivers() and, through candidates(),
 * both ready() and run(). run() keeps each billed claim's previous values so that, when
 * output.finish() fails, it can abandon the output and put them back in one transaction.
 */
#include "ClaimBilling.h"

#include "ClaimReader.h"
#include "ClaimScrubber.h"
#include "ClaimStatus.h"
#include "Clock.h"
#include "Connection.h"
#include "DataError.h"
#include "RowQueries.h"
#include "RowStream.h"
#include "Session.h"
#include "TcpQuery.h"
#include "TcpTable.h"

namespace ClaimBillingColumns {

// Position must be 1, 2 or 3 and indexes names[position - 1]; position 2 gives "Secondary Billing
// Method".
QString method(int position)
{
    static const char* const names[] = {"Primary Billing Method", "Secondary Billing Method", "Tertiary Billing Method"};
    return QString::fromLatin1(names[position - 1]);
}
QString billingDate(int position)
{
    static const char* const names[] = {"Primary Billing Date", "Secondary Billing Date", "Tertiary Billing Date"};
    return QString::fromLatin1(names[position - 1]);
}
// Column names are used as they stand, including the shortened secondary one.
QString submissions(int position)
{
    static const char* const names[] = {"Primary Submission Count", "Secondary Submission Cnt", "Tertiary Submission Count"};
    return QString::fromLatin1(names[position - 1]);
}

QString sent(int position)
{
    static const char* const names[] = {"Primary Sent", "Secondary Sent", "Tertiary Sent"};
    return QString::fromLatin1(names[position - 1]);
}

} // namespace ClaimBillingColumns

using namespace ClaimBillingColumns;

namespace {

// What a claim's billing changed, to put back when the output could not be finished.
struct Before {
    std::int64_t claim;
    // Values read just before the edit; an empty initialDate means the claim had never been billed
    // at this position.
    Value status, batch, billingDate, initialDate, submissions;
};

// Estimates keep their claims and transactions in separate tables with the same columns.
QString claimTable(const ClaimBillingRequest& r) { return r.estimates ? QStringLiteral("KVCLAE") : QStringLiteral("KVCLA"); }
QString transactionTable(const ClaimBillingRequest& r) { return r.estimates ? QStringLiteral("KVTRNE") : QStringLiteral("KVTRN"); }

// Appends the parameters in placeholder order. For example, position 2, method "E" and receiver "
// abc " give the Ready To Send code, "E" and "ABC", and they require a non-empty Insurance Carrier
// 2.
QString condition(const ClaimBillingRequest& r, QList<Value>& params)
{
    QString where = QStringLiteral("[%1] = ? AND [%2] = ? AND COALESCE([Insurance Carrier %3], '') <> ''")
                        .arg(ClaimStatuses::column(r.position), method(r.position))
                        .arg(r.position);
    params << ClaimStatuses::code(ClaimStatus::ReadyToSend) << r.method;
    // A blank receiver leaves out the receiver test, so claims for every receiver match.
    if (!r.receiver.trimmed().isEmpty()) {
        where += QStringLiteral(" AND UPPER([EMC Receiver %1]) = ?").arg(r.position);
        params << r.receiver.trimmed().toUpper();
    }
    return where;
}

} // namespace

// Streams matching claim numbers ordered by Claim Number; an empty request.only keeps them all,
// otherwise numbers not in it are dropped after the query.
QList<std::int64_t> ClaimBilling::candidates(const ClaimBillingRequest& request)
{
    QList<Value> params;
    const QString where = condition(request, params);
    QList<std::int64_t> claims;
    RowStream rows(m_session.connection(), claimTable(request), QStringLiteral("[Claim Number]"),
                   QStringLiteral("Claim Number"), where, params);
    while (rows.next()) {
        const std::int64_t n = rows.row().integer(QStringLiteral("Claim Number"));
        if (request.only.isEmpty() || request.only.contains(n))
            claims << n;
    }
    return claims;
}

// Previews a run without changing any row: claims that can no longer be read are skipped silently,
// and those the scrubber rejects go to heldBack with their chart and reason.
QList<ClaimOut::Claim> ClaimBilling::ready(const ClaimBillingRequest& request, QList<HeldBackClaim>& heldBack)
{
    ClaimReader reader(m_session.connection(), request.estimates);
    const ClaimScrubber scrubber(m_session.clock().now().date(), request.method == QLatin1String("E"));
    QList<ClaimOut::Claim> out;
    for (const std::int64_t number : candidates(request)) {
        auto claim = reader.read(number, request.position);
        if (!claim)
            continue;
        if (const auto reason = scrubber.check(*claim))
            heldBack << HeldBackClaim{number, claim->patient.chart, *reason};
        else
            out << std::move(*claim);
    }
    return out;
}

// Receiver codes are compared and returned upper-cased, blanks are dropped, and the list is
// sorted.
QStringList ClaimBilling::receivers(const ClaimBillingRequest& request)
{
    QList<Value> params;
    const QString where = condition(request, params);
    QStringList codes;
    for (const RowData& r : RowQueries::selectRows(
             m_session.connection(),
             QStringLiteral("SELECT DISTINCT UPPER([EMC Receiver %1]) AS [Receiver] FROM %3 WHERE %2")
                 .arg(request.position)
                 .arg(where, claimTable(request)),
             params)) {
        const QString code = r.text(QStringLiteral("Receiver")).trimmed();
        if (!code.isEmpty())
            codes << code;
    }
    codes.sort();
    return codes;
}

// One line per held-back claim, each ending in a newline.
QString ClaimBilling::heldBackText(const QList<HeldBackClaim>& list)
{
    QString text;
    for (const HeldBackClaim& h : list)
        text += QStringLiteral("Claim %1 (%2): %3\n").arg(h.claim).arg(h.chart, h.reason);
    return text;
}

ClaimBillingResult ClaimBilling::run(const ClaimBillingRequest& request, ClaimOutput& output, BatchProgress& progress)
{
    Connection& c = m_session.connection();
    const int n = request.position;
    ClaimBillingResult result;
    const QList<std::int64_t> claims = candidates(request);

    // The new batch is the highest existing batch number at this position plus one, so a maximum
    // of 41 gives 42, and a table with none gives 1.
    const Value highest = RowQueries::cachedScalar(c, QStringLiteral("SELECT MAX([Batch Number %1]) FROM %2").arg(n).arg(claimTable(request)), {});
    result.batch = (highest.isEmpty() ? 0 : highest.toInt()) + 1;
    const QDateTime at = m_session.clock().now();
    const QDate today = at.date();

    // When the output cannot open, the run returns with only the failure and batch set, before any
    // claim is touched.
    try {
        output.open({n, result.batch, at});
    } catch (const ClaimOutputError& e) {
        result.failure = e.message();
        return result;
    }

    ClaimReader reader(c, request.estimates);
    const ClaimScrubber scrubber(today, request.method == QLatin1String("E"));
    QList<Before> before;
    // Kept open for the whole run so that each claim, and the restore after a failed finish, can
    // be found by exact primary key.
    TcpTable t(c);
    t.setTableName(claimTable(request));
    t.setIndexName(QStringLiteral("PRIMARY"));
    t.setExactMatch(true);
    t.open();

    // The claim's charges billed (or not) to the position's insured.
    const QString markSql = QStringLiteral("UPDATE %3 SET [Billed to Insured %1] = ? WHERE %2 = ?")
                                .arg(n)
                                .arg(RowQueries::keyColumn(c, transactionTable(request), QStringLiteral("Claim Number")),
                                     transactionTable(request));
    // Sets Billed to Insured n on every transaction row carrying the claim's number.
    const auto markCharges = [&](std::int64_t claim, bool billed) { TcpQuery::exec(c, markSql, {billed, claim}); };

    BatchRun run(c, progress, BatchRun::OnFailure::NextUnit);
    run.start(request.method == QLatin1String("E") ? QStringLiteral("Sending Claims") : QStringLiteral("Printing Claims"),
              claims.size());
    for (const std::int64_t number : claims) {
        // Also reset at the start of the lambda so that each call of it starts clean.
        bool staged = false;
        std::optional<HeldBackClaim> held;
        Before was{number, {}, {}, {}, {}, {}};
        // A unit counts as committed only when outcome().done grows across it.
        const std::int64_t doneBefore = run.outcome().done;
        const bool goOn = run.unit(QStringLiteral("Claim %1").arg(number), [&] {
            staged = false;
            held.reset();
            const auto claim = reader.read(number, n);
            if (!claim)
                return;   // deleted since the list was taken
            if (const auto reason = scrubber.check(*claim)) {
                held = HeldBackClaim{number, claim->patient.chart, *reason};
                return;
            }
            try {
                // A staging error holds back this claim alone; output.fatal() decides after the
                // unit whether the run stops.
                output.stage(*claim);
            } catch (const ClaimOutputError& e) {
                held = HeldBackClaim{number, claim->patient.chart, e.message()};
                return;
            }
            // Set only once staging succeeded, so that after the unit the staged claim is either
            // kept or dropped.
            staged = true;
            // Throwing makes the unit fail, and the claim already staged is then dropped.
            if (!t.findKey({number}))
                throw DataError(DataError::NotPositioned, QStringLiteral("Claim key %1 not found").arg(number));
            // Another run or window may have moved the claim since it was listed.
            if (t.value(ClaimStatuses::column(n)).toString().trimmed() != ClaimStatuses::code(ClaimStatus::ReadyToSend)) {
                held = HeldBackClaim{number, claim->patient.chart, QStringLiteral("The claim is no longer Ready To Send")};
                return;
            }
            // Read before edit() so that a failed finish can restore exactly these values.
            was.status = t.value(ClaimStatuses::column(n));
            was.batch = t.value(QStringLiteral("Batch Number %1").arg(n));
            was.billingDate = t.value(billingDate(n));
            was.initialDate = t.value(QStringLiteral("Initial Billing Date %1").arg(n));
            was.submissions = t.value(submissions(n));
            t.edit();
            // cancel() leaves the table out of edit mode before the rethrow fails the unit.
            try {
                t.setValue(QStringLiteral("Batch Number %1").arg(n), result.batch);
                t.setValue(billingDate(n), today);
                // The initial billing date is written only on the first billing at this position.
                if (was.initialDate.isEmpty())
                    t.setValue(QStringLiteral("Initial Billing Date %1").arg(n), today);
                t.setValue(submissions(n), was.submissions.toInt() + 1);
                t.setValue(ClaimStatuses::column(n), ClaimStatuses::code(ClaimStatus::Sent));
                t.post();
            } catch (...) {
                t.cancel();
                throw;
            }
            markCharges(number, true);
        });
        const bool committed = run.outcome().done > doneBefore;
        if (staged) {
            // A claim held back after staging, such as one whose status moved, is dropped from the
            // output, not kept.
            if (committed && !held) {
                output.keep();
                result.billed << number;
                before << was;
            } else {
                output.drop();
            }
        }
        // The unit failed without a held-back reason, so the run's last failure becomes the
        // reason; the chart stays empty because the claim may never have been read.
        if (!committed && !held) {
            QString chart;
            held = HeldBackClaim{number, chart, run.outcome().lastFailure};
        }
        if (held) {
            result.heldBack << *held;
            run.note(QStringLiteral("Claim %1 held back: %2").arg(number).arg(held->reason));
            // After an output failure reported as fatal, no further claim is attempted.
            if (staged && output.fatal())
                break;
        }
        if (!goOn)
            break;
    }
    result.outcome = run.outcome();

    // When finish fails, nothing is delivered, so every change recorded in before is undone in one
    // transaction.
    try {
        result.files = output.finish();
    } catch (const ClaimOutputError& e) {
        output.abandon();
        result.failure = e.message();
        // Nothing went out: the claims marked in this run are as they were before it.
        Transaction tx(c);
        for (const Before& b : before) {
            // Claims deleted since they were billed are skipped.
            if (!t.findKey({b.claim}))
                continue;
            t.edit();
            t.setValue(ClaimStatuses::column(n), b.status);
            t.setValue(QStringLiteral("Batch Number %1").arg(n), b.batch);
            t.setValue(billingDate(n), b.billingDate);
            t.setValue(QStringLiteral("Initial Billing Date %1").arg(n), b.initialDate);
            t.setValue(submissions(n), b.submissions);
            t.post();
            // Charges of a claim billed for the first time were marked by this run; a claim billed
            // before had them marked already.
            if (b.submissions.toInt() == 0)
                markCharges(b.claim, false);
        }
        tx.commit();
        // Emptied because none of the claims went out.
        result.billed.clear();
    }
    return result;
}
