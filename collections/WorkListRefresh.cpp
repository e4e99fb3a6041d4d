/*
 * Refreshes the figures on open collection items after charges have changed. It takes the server
 * time first and reads the last refresh stamp from KVOPT, then tests whether any transaction of
 * type A to H was modified since that stamp. If one was, each chart that has open items and such
 * changes gets a batch unit. The unit rewrites the patient remainder on the chart's open guarantor
 * items and the carrier's outstanding amount on its open insurance items. The stamp is advanced to
 * the server time taken at the start only when every unit completed.
 */
#include "WorkListRefresh.h"

#include "CollectionChallenge.h"
#include "CollectionItemStatus.h"
#include "Connection.h"
#include "MessageBoxes.h"
#include "RowQueries.h"
#include "Session.h"
#include "TcpQuery.h"

namespace WorkListRefresh {

Result run(Session& session, BatchProgress& progress, bool report)
{
    Connection& c = session.connection();
    Result result;
    // Server time first: a charge changed while the refresh runs is taken up by the next one.
    const QDateTime serverNow = c.serverTime();
    // Read from the table, not the session's cached options: other workstations refresh too.
    const auto opt = RowQueries::selectOne(c, QStringLiteral("SELECT [WL_Last_Update] FROM KVOPT"));
    const QDateTime last = opt ? opt->value(QStringLiteral("WL_Last_Update")).toDateTime() : QDateTime();
    // Without a stored stamp, the refresh starts from 1900-01-01, so every charge counts as
    // changed.
    const QDateTime since = last.isValid() ? last : QDateTime(QDate(1900, 1, 1), QTime(0, 0));

    const QString chargesSince = QStringLiteral("[Transaction Type] >= ? AND [Transaction Type] <= ? AND [Date Modified] >= ?");
    const QList<Value> chargeParams{QStringLiteral("A"), QStringLiteral("H"), since};
    // Any single matching transaction is enough to set changes.
    result.changes = RowQueries::selectOne(c, QStringLiteral("SELECT [Entry Number] FROM KVTRN WHERE ") + chargesSince,
                                           chargeParams).has_value();

    BatchRun batch(c, progress);
    batch.start(ProgressCaption, 0);
    if (result.changes) {
        // Only people with open items have balances to refresh.
        const QString open = CollectionItemStatuses::code(CollectionItemStatus::Open);
        QList<Value> params{open};
        // The open status fills the first placeholder, and the three charge parameters fill the
        // EXISTS condition in the order of chargesSince.
        params << chargeParams;
        const QList<RowData> charts = RowQueries::selectRows(
            c, QStringLiteral("SELECT DISTINCT [Patient] FROM KVWRK WHERE [Status] = ? AND EXISTS (SELECT 1 FROM KVTRN "
                              "WHERE %1 = UPPER(KVWRK.[Patient]) AND %2)")
                   .arg(RowQueries::keyColumn(c, QStringLiteral("KVTRN"), QStringLiteral("Chart Number"), true), chargesSince),
            params);
        const QString patient = ResponsibleTypes::code(ResponsibleType::Patient);
        const QString insurance = ResponsibleTypes::code(ResponsibleType::Insurance);
        for (const RowData& row : charts) {
            const QString chart = row.text(QStringLiteral("Patient")).trimmed();
            const bool goOn = batch.unit(QStringLiteral("Chart %1").arg(chart), [&] {
                const auto pat = RowQueries::selectOne(
                    c, QStringLiteral("SELECT [Patient_Remainder_Balance] FROM KVPAT WHERE %1 = ?")
                           .arg(RowQueries::keyColumn(c, QStringLiteral("KVPAT"), QStringLiteral("Chart Number"), true)),
                    {chart.toUpper()});
                // When no patient row is found, the default Currency is written. Every open
                // guarantor item of the chart is updated by this one statement.
                TcpQuery::exec(c, QStringLiteral("UPDATE KVWRK SET [Balance] = ?, [Date Modified] = ? WHERE [Patient] = ? "
                                                 "AND [Responsible Type] = ? AND [Status] = ?"),
                               {pat ? pat->money(QStringLiteral("Patient_Remainder_Balance")) : Currency(), c.stampNow(),
                                chart, patient, open});
                const QList<RowData> items = RowQueries::selectRows(
                    c, QStringLiteral("SELECT w.[Item Number], w.[Claim], w.[Carrier], k.[Insurance Carrier 1], "
                                      "k.[Insurance Carrier 2], k.[Insurance Carrier 3] FROM KVWRK w JOIN KVCLA k "
                                      "ON k.[Claim Number] = w.[Claim] WHERE w.[Patient] = ? AND w.[Responsible Type] = ? "
                                      "AND w.[Status] = ?"),
                    {chart, insurance, open});
                for (const RowData& item : items) {
                    const QString carrier = item.text(QStringLiteral("Carrier")).trimmed().toUpper();
                    for (int p = 1; p <= 3; ++p) {
                        // The item's position is the first claim carrier column equal to its
                        // Carrier, ignoring case. For example, "x1" against Insurance Carrier 2
                        // "X1" gives p=2. When no column matches, the estimate is left unchanged.
                        if (item.text(QStringLiteral("Insurance Carrier %1").arg(p)).trimmed().toUpper() != carrier)
                            continue;
                        TcpQuery::exec(c, QStringLiteral("UPDATE KVWRK SET [Insurance_Estimate] = ?, [Date Modified] = ? "
                                                         "WHERE [Item Number] = ?"),
                                       {CollectionChallenge::claimOutstanding(c, item.integer(QStringLiteral("Claim")), p),
                                        c.stampNow(), item.integer(QStringLiteral("Item Number"))});
                        break;
                    }
                }
                // A chart is counted only when its unit body runs to the end.
                ++result.charts;
            });
            if (!goOn)
                break;
        }
    }
    result.outcome = batch.outcome();
    // After an incomplete run, neither the stamp nor the message is given. The next refresh then
    // starts from the old stamp.
    if (!result.outcome.complete())
        return result;
    // The stamp gets its own unit, so a failure to write it also leaves Result.stamp unset.
    batch.unit(QStringLiteral("WL_Last_Update"), [&] {
        TcpQuery::exec(c, QStringLiteral("UPDATE KVOPT SET [WL_Last_Update] = ?"), {serverNow});
    });
    result.outcome = batch.outcome();
    if (result.outcome.complete())
        result.stamp = serverNow;
    // The message is shown once the chart units completed, even when the stamp write itself did
    // not.
    if (report)
        session.boxes().inform(result.changes ? UpdatedMessage : NothingMessage);
    return result;
}

} // namespace WorkListRefresh
