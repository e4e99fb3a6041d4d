/*
 * Adds collection list items in bulk, one per statement or one per claim and carrier position. run
 * checks the assignee once, before anything is written, then opens a BatchRun over the session's
 * connection and hands it to statements or claims. Each of these builds a WHERE clause list and a
 * parameter list side by side, then streams the matching rows. Each row is handled inside its own
 * batch unit, which filters by balance, skips open duplicates, fills a CollectionChallenge::Item
 * and adds it. The added and duplicate counts and the batch outcome end up in Result.
 */
#include "WorkListAddItems.h"

#include "Balances.h"
#include "Clock.h"
#include "CollectionChallenge.h"
#include "Connection.h"
#include "Dates.h"
#include "PracticeOptions.h"
#include "RowQueries.h"
#include "RangeConditions.h"
#include "RowStream.h"
#include "Session.h"
#include "WorkListItems.h"

namespace {

using RangeConditions::upperText;
// Each call is given both the where list and the params list, so a column's bounds and their
// values are added together and stay in step.
const auto range = RangeConditions::add;

// Builds an item's Office Notes. For example, origin "statement 12" and comment "  late " give the
// dated "Added from statement 12" sentence, then "\r\n" and "late". A blank or whitespace-only
// comment adds no second line.
QString notes(const QString& origin, const QDate& today, const QString& comment)
{
    QString text = QStringLiteral("Added from %1 on %2.").arg(origin, formatMmDdYyyy(today));
    if (!comment.trimmed().isEmpty())
        text += QStringLiteral("\r\n") + comment.trimmed();
    return text;
}

// These three tables are indexed by carrier position minus one (0 to 2). The last two are used
// verbatim as column names, so each must match its column exactly as spelled in the table.
const char* const PositionNames[] = {"primary", "secondary", "tertiary"};
const char* const BillingDates[] = {"Primary Billing Date", "Secondary Billing Date", "Tertiary Billing Date"};
const char* const SubmissionCounts[] = {"Primary Submission Count", "Secondary Submission Cnt", "Tertiary Submission Count"};

// Behind on a payment plan: the rule of delinquentOnly.
bool delinquent(const RowData& patient)
{
    // A blank or whitespace-only plan never counts as delinquent, whatever Followed Plan holds.
    return !patient.text(QStringLiteral("Payment Plan")).trimmed().isEmpty()
           && !patient.flag(QStringLiteral("Followed Plan"));
}

} // namespace

// When the assignee is refused, only refused is set: the counts stay 0 and no batch is started. An
// empty assignee string is accepted and means nobody.
WorkListAddItems::Result WorkListAddItems::run(Session& session, BatchProgress& progress) const
{
    Result result;
    const std::optional<QString> assignee = WorkListItems::checkedAssignee(session, assignTo, WorkListItems::NotAdded);
    if (!assignee) {
        result.refused = true;
        return result;
    }
    // The batch shares the session's connection, so each unit's writes go through the same
    // connection as the reads.
    BatchRun batch(session.connection(), progress);
    if (source == Source::Statements)
        statements(session, batch, *assignee, result);
    else
        claims(session, batch, *assignee, result);
    // The outcome is read after the branch, so it records an abort as well as a full run.
    result.outcome = batch.outcome();
    return result;
}

void WorkListAddItems::statements(Session& session, BatchRun& run, const QString& assignee, Result& result) const
{
    Connection& c = session.connection();
    // COALESCE makes a NULL status compare as '', so statements with no status are kept. Without
    // it, NULL <> ? would be unknown and would drop those rows.
    QStringList where{QStringLiteral("COALESCE([Status], '') <> ?")};
    QList<Value> params{QStringLiteral("4")};
    if (statementStatus != StatementStatusChoice::All) {
        where << QStringLiteral("[Status] = ?");
        // Failed maps to one status code and Challenge to another. All adds no condition at all.
        params << (statementStatus == StatementStatusChoice::Failed ? QStringLiteral("3") : QStringLiteral("5"));
    }
    range(where, params, QStringLiteral("[Initial Billing Date]"), initialFrom, initialTo);
    range(where, params, QStringLiteral("[Last Billing Date]"), billingFrom, billingTo);
    if (submissionsAbove) {
        where << QStringLiteral("COALESCE([Submission Count], 0) > ?");
        params << *submissionsAbove;
    }
    const bool enforce = session.options().flag(QStringLiteral("Enforce Accept Assignment"));
    const QDate today = session.clock().today();
    run.start(ProgressCaption, 0);
    // The clauses are joined with AND. The ? placeholders are filled in the order the params were
    // appended.
    RowStream rows(c, QStringLiteral("KVSTA"), QStringLiteral("[Statement Number], [Chart Number], [Comment]"),
                   QStringLiteral("Statement Number"), where.join(QStringLiteral(" AND ")), params);
    while (rows.next()) {
        const RowData& st = rows.row();
        const std::int64_t number = st.integer(QStringLiteral("Statement Number"));
        const QString chart = st.text(QStringLiteral("Chart Number")).trimmed();
        // Returning from the lambda only skips this statement. The loop stops only when unit
        // answers false.
        const bool goOn = run.unit(QStringLiteral("Statement %1").arg(number), [&] {
            const auto pat = RowQueries::cachedOne(
                c, QStringLiteral("SELECT [Patient_Remainder_Balance], [Payment Plan], [Followed Plan] FROM KVPAT WHERE %1 = ?")
                       .arg(RowQueries::keyColumn(c, QStringLiteral("KVPAT"), QStringLiteral("Chart Number"), true)),
                {chart.toUpper()});
            // With delinquentOnly set, a chart that has no patient row is skipped.
            if (delinquentOnly && !(pat && delinquent(*pat)))
                return;
            // The stored remainder is used when the column is non-empty. Otherwise it is computed
            // by Balances::patientRemainder, honouring the Enforce Accept Assignment option.
            const Currency balance = pat && !pat->value(QStringLiteral("Patient_Remainder_Balance")).isEmpty()
                                         ? pat->money(QStringLiteral("Patient_Remainder_Balance"))
                                         : Balances::patientRemainder(c, chart, enforce);
            // The comparison is strict: with balanceAbove 100, a balance of exactly 100 is
            // skipped.
            if (balanceAbove && !(balance > *balanceAbove))
                return;
            // For a statement, the chart is the responsible party, the guarantor and the patient;
            // the claim is 0 and the statement number is passed.
            if (CollectionChallenge::openDuplicate(c, chart, chart, chart, 0, number)) {
                ++result.duplicates;
                return;
            }
            CollectionChallenge::Item item;
            item.type = ResponsibleType::Patient;
            item.responsibleParty = item.guarantor = item.patient = chart;
            item.statement = number;
            item.balance = balance;
            item.assignedUser = assignee;
            item.notes = notes(QStringLiteral("statement %1").arg(number), today,
                               billingComment ? st.text(QStringLiteral("Comment")) : QString());
            // A zero answer from add is counted neither as added nor as a duplicate.
            if (CollectionChallenge::add(session, item) != 0)
                ++result.added;
        });
        // Returning here ends the whole method, not just this row.
        if (!goOn)
            return;
    }
}

void WorkListAddItems::claims(Session& session, BatchRun& run, const QString& assignee, Result& result) const
{
    Connection& c = session.connection();
    const QDate today = session.clock().today();
    run.start(ProgressCaption, 0);
    for (int p = 1; p <= 3; ++p) {
        // A carrier of 0 runs all three positions. Any other value runs only that position.
        if (carrier != 0 && carrier != p)
            continue;
        const QString carrierColumn = QStringLiteral("[Insurance Carrier %1]").arg(p);
        // Only claims that have a carrier in this position qualify. The claim status for the
        // position is compared with NULL read as '', as for statements.
        QStringList where{QStringLiteral("COALESCE(%1, '') <> ''").arg(carrierColumn),
                          QStringLiteral("COALESCE([Claim Status %1], '') <> ?").arg(p)};
        QList<Value> params{QStringLiteral("6")};
        // Both the column and the bounds are upper-cased, so carrier codes compare without regard
        // to letter case.
        range(where, params, QStringLiteral("UPPER(%1)").arg(carrierColumn), upperText(insuranceFrom), upperText(insuranceTo));
        range(where, params, QStringLiteral("[Initial Billing Date %1]").arg(p), initialFrom, initialTo);
        range(where, params, QStringLiteral("[%1]").arg(QString::fromLatin1(BillingDates[p - 1])), billingFrom, billingTo);
        if (submissionsAbove) {
            where << QStringLiteral("COALESCE([%1], 0) > ?").arg(QString::fromLatin1(SubmissionCounts[p - 1]));
            params << *submissionsAbove;
        }
        // The carrier column of this position is selected so that the unit below can read its
        // code.
        RowStream rows(c, QStringLiteral("KVCLA"),
                       QStringLiteral("[Claim Number], [Chart Number], [Case Number], [Amount], [Comment], %1").arg(carrierColumn),
                       QStringLiteral("Claim Number"), where.join(QStringLiteral(" AND ")), params);
        while (rows.next()) {
            const RowData& cl = rows.row();
            const std::int64_t number = cl.integer(QStringLiteral("Claim Number"));
            const bool goOn = run.unit(QStringLiteral("Claim %1").arg(number), [&] {
                // What the carrier still owes is computed per claim and position before the
                // lookups below, so claims under the threshold cost no further queries.
                const Currency owed = CollectionChallenge::claimOutstanding(c, number, p);
                if (balanceAbove && !(owed > *balanceAbove))
                    return;
                const QString chart = cl.text(QStringLiteral("Chart Number")).trimmed();
                const QString carrierCode = cl.text(QStringLiteral("Insurance Carrier %1").arg(p)).trimmed();
                CollectionChallenge::Item item;
                item.type = ResponsibleType::Insurance;
                item.responsibleParty = item.carrier = carrierCode;
                item.patient = item.guarantor = chart;
                item.claim = number;
                item.claimTotal = cl.money(QStringLiteral("Amount"));
                item.insuranceEstimate = owed;
                item.assignedUser = assignee;
                // The case can replace the guarantor, and it supplies the group and policy numbers
                // for this position. Without a case row, the chart stays the guarantor.
                const auto cs = RowQueries::cachedOne(
                    c, QStringLiteral("SELECT [Guarantor], [Group Number #%1], [Policy Number #%1] FROM KVCAS "
                                      "WHERE [Case Number] = ?").arg(p),
                    {cl.integer(QStringLiteral("Case Number"))});
                if (cs) {
                    if (!cs->isBlank(QStringLiteral("Guarantor")))
                        item.guarantor = cs->text(QStringLiteral("Guarantor")).trimmed();
                    item.groupNumber = cs->text(QStringLiteral("Group Number #%1").arg(p)).trimmed();
                    item.policyNumber = cs->text(QStringLiteral("Policy Number #%1").arg(p)).trimmed();
                }
                // This check must come after the case lookup, because the duplicate test uses the
                // final guarantor.
                if (CollectionChallenge::openDuplicate(c, item.responsibleParty, item.guarantor, item.patient, number, 0)) {
                    ++result.duplicates;
                    return;
                }
                // For example, claim 57 at position 2 with carrier X1 gives "claim 57 (secondary
                // carrier X1)". The first arg fills %1, and the next fills the remaining %2 and
                // %3.
                item.notes = notes(QStringLiteral("claim %1 (%2 carrier %3)")
                                       .arg(number).arg(QString::fromLatin1(PositionNames[p - 1]), carrierCode),
                                   today, billingComment ? cl.text(QStringLiteral("Comment")) : QString());
                if (CollectionChallenge::add(session, item) != 0)
                    ++result.added;
            });
            if (!goOn)
                return;
        }
    }
}
