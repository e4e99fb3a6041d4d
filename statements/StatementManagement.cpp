/*
 * Carries out the Statement Management commands that change statements in KVSTA and the charges
 * bound to them in KVTRN: deleting statements, the bulk change of status and billing method, the
 * rebill helpers, the comment, and the recalculation of stored remainder balances. The bulk
 * commands run through a BatchRun, where each statement (or, in the recalculation, each page of
 * statements) is one unit. A statement appears in a result only if its unit's work happened and
 * the run's done count rose across that unit, so a rolled-back unit is never reported. trnKey
 * supplies the KVTRN column that binds a charge to a statement for both the delete and the
 * remainder sum.
 */
#include "StatementManagement.h"

#include "CollectionChallenge.h"
#include "Connection.h"
#include "EventRules.h"
#include "PracticeOptions.h"
#include "RowQueries.h"
#include "RowStream.h"
#include "Session.h"
#include "StatementCreation.h"
#include "TcpQuery.h"

namespace StatementManagement {

namespace {

const QString Number = QStringLiteral("Statement Number");

// Answers the KVTRN column that RowQueries::keyColumn gives for "Statement Number". remove() and
// remainderOf() put it into their WHERE clauses, and each call asks again.
QString trnKey(Connection& c) { return RowQueries::keyColumn(c, QStringLiteral("KVTRN"), Number); }


// The columns statementAmount() reads.
const QString AmountColumns = QStringLiteral(
    "[Amount], [Insurance 1 Amount Paid], [Insurance 2 Amount Paid], [Insurance 3 Amount Paid], [Guarantor Amount Paid], "
    "[Attorney Amount Paid], [Adjustment Amount], [Insurance 1 Paid], [Insurance 2 Paid], [Insurance 3 Paid], "
    "[Copayment_Required], [Copayment_Paid], [Copayment_Expected_Amount], [Copayment_Amount_Paid]");

} // namespace

// Only a count above one gets the plural wording, so 0 and 1 both get the singular question.
QString deleteQuestion(qsizetype count)
{
    if (count > 1)
        return QStringLiteral("Deleting these Statements will release the transactions\nthat are bound to them. They can then be "
                              "placed\non another Statement.\n\nAre you sure you want to delete these Statements?");
    return QStringLiteral("Deleting this Statement will release the transactions\nthat are bound to it. They can then be placed\n"
                          "on another Statement.\n\nAre you sure you want to delete this Statement?");
}

// Each statement is its own unit, and its row is read again inside that unit. In this order the
// unit releases the bound charges, hands the deletion event the row as it stood, and then deletes
// the row. A statement already gone adds nothing to the result, and the loop stops once the run
// answers that it should not go on.
DeleteResult remove(Session& session, const QList<std::int64_t>& statements, BatchProgress& progress)
{
    Connection& c = session.connection();
    const bool editTask = session.options().flag(QStringLiteral("Edit_Task"));
    const QString key = trnKey(c);
    DeleteResult result;
    BatchRun run(c, progress);
    run.start(QStringLiteral("Deleting Statements"), statements.size());
    for (const std::int64_t n : statements) {
        std::int64_t released = 0;
        bool deleted = false;
        // Comparing with the done count after the unit tells whether this unit was counted as
        // done.
        const std::int64_t doneBefore = run.outcome().done;
        const bool goOn = run.unit(QStringLiteral("Statement %1").arg(n), [&] {
            released = 0;
            deleted = false;
            const auto record = RowQueries::selectOne(c, QStringLiteral("SELECT * FROM KVSTA WHERE [Statement Number] = ?"), {n});
            if (!record)
                return;   // deleted elsewhere meanwhile
            // The number TcpQuery::exec answers for this update becomes the statement's released
            // count, which is added to the total only if the unit is counted.
            released = TcpQuery::exec(
                c, QStringLiteral("UPDATE KVTRN SET [Statement Number] = 0, [Date Modified] = ? WHERE %1 = ?").arg(key),
                {c.stampNow(), n});
            // The event rules get the record read before the delete, so they see the statement's
            // last values, and Edit_Task is passed as read once for the whole run.
            EventRules::handOver(c, QStringLiteral("Statement:"), *record, EventRules::Event::Deleted, editTask);
            TcpQuery::exec(c, QStringLiteral("DELETE FROM KVSTA WHERE [Statement Number] = ?"), {n});
            deleted = true;
        });
        // A unit that failed after setting deleted does not raise the done count, so its statement
        // is left out of the result and its released charges are not added.
        if (deleted && run.outcome().done > doneBefore) {
            result.deleted << n;
            result.released += released;
        }
        // The statement just handled is recorded before the loop stops.
        if (!goOn)
            break;
    }
    result.outcome = run.outcome();
    return result;
}

// A status side counts as chosen through either "Any Status Type" or a from status, and it must
// match whether a to status is set. For example, anyFromStatus with no toStatus is refused with
// StatusPairRefusal. The status pair is checked before the method pair, so when both are
// incomplete only the status refusal is answered.
std::optional<QString> StatusChange::check() const
{
    if ((anyFromStatus || fromStatus.has_value()) != toStatus.has_value())
        return StatusPairRefusal;
    if (fromMethod.has_value() != toMethod.has_value())
        return MethodPairRefusal;
    return std::nullopt;
}

// Assumes check() has passed: the method and status tests dereference toMethod and fromStatus
// without testing them. Both changes go into one UPDATE per statement, and that UPDATE runs only
// if at least one of them moved.
StatusChange::Result StatusChange::apply(Session& session, BatchProgress& progress) const
{
    Connection& c = session.connection();
    Result result;
    QList<std::int64_t> scope = selected;
    // With Scope::Batch the selection is ignored and replaced by every statement of the batch in
    // number order.
    if (this->scope == Scope::Batch) {
        scope.clear();
        for (const RowData& r : RowQueries::selectRows(
                 c, QStringLiteral("SELECT [Statement Number] FROM KVSTA WHERE [Batch Number] = ? ORDER BY [Statement Number]"),
                 {batch}))
            scope << r.integer(Number);
    }
    const bool statusPair = toStatus.has_value();
    // Left empty when no status pair is chosen; it is used only behind statusPair.
    const QString toCode = statusPair ? StatementStatuses::code(*toStatus) : QString();
    // Asked to go on to the next unit on failure, so one bad statement does not end the change for
    // the rest.
    BatchRun run(c, progress, BatchRun::OnFailure::NextUnit);
    run.start(QStringLiteral("Change Statement Status/Billing Method"), scope.size());
    for (const std::int64_t n : scope) {
        bool changed = false, challenged = false;
        const std::int64_t doneBefore = run.outcome().done;
        const bool goOn = run.unit(QStringLiteral("Statement %1").arg(n), [&] {
            changed = challenged = false;
            const auto st = RowQueries::selectOne(
                c, QStringLiteral("SELECT [Status], [Billing Method] FROM KVSTA WHERE [Statement Number] = ?"), {n});
            if (!st)
                return;
            QString status = st->text(QStringLiteral("Status")).trimmed();
            QString method = st->text(QStringLiteral("Billing Method")).trimmed();
            // An empty method is never "from" anything: only the chosen letter moves.
            if (fromMethod && method == *fromMethod && method != *toMethod) {
                method = *toMethod;
                changed = true;
            }
            // A statement already at the target code is left alone. This also stops a statement
            // already at Challenge from being challenged again.
            if (statusPair && (anyFromStatus || status == StatementStatuses::code(*fromStatus)) && status != toCode) {
                status = toCode;
                changed = true;
                // Only a real move to Challenge sends the statement to the collection list. The
                // answer from challengeStatement then decides, by being non-zero, whether it
                // counts as challenged.
                challenged = *toStatus == StatementStatus::Challenge;
            }
            if (changed)
                TcpQuery::exec(c,
                               QStringLiteral("UPDATE KVSTA SET [Status] = ?, [Billing Method] = ?, [Date Modified] = ? "
                                              "WHERE [Statement Number] = ?"),
                               {status, method, c.stampNow(), n});
            // The new status and the collection item commit together.
            if (challenged)
                challenged = CollectionChallenge::challengeStatement(session, n) != 0;
        });
        // A unit that failed was rolled back: its statement is as it was.
        if (changed && run.outcome().done > doneBefore) {
            // Statements whose UPDATE ran in a unit that was counted as done.
            result.changed << n;
            if (challenged)
                result.challenged << n;
        }
        if (!goOn)
            break;
    }
    result.outcome = run.outcome();
    return result;
}

// Answers the trimmed status. It is empty both for a missing statement and for a blank status, and
// the caller cannot tell those apart.
QString statusOf(Connection& c, std::int64_t statement)
{
    const auto st = RowQueries::selectOne(c, QStringLiteral("SELECT [Status] FROM KVSTA WHERE [Statement Number] = ?"), {statement});
    return st ? st->text(QStringLiteral("Status")).trimmed() : QString();
}

// Refuses when the statement is gone or its Last Billing Date is null or not a valid date.
std::optional<QString> rebillRefusal(Connection& c, std::int64_t statement)
{
    const auto st = RowQueries::selectOne(c, QStringLiteral("SELECT [Last Billing Date] FROM KVSTA WHERE [Statement Number] = ?"),
                                          {statement});
    if (!st || !st->date(QStringLiteral("Last Billing Date")).isValid())
        return NotBilledRefusal;
    return std::nullopt;
}

// Writes statusBefore back as given, without touching Date Modified. If the status before was
// Ready to Send, the row is left as the rebill set it.
void restoreAfterRebill(Connection& c, std::int64_t statement, const QString& statusBefore)
{
    if (statusBefore == StatementStatuses::code(StatementStatus::ReadyToSend))
        return;
    TcpQuery::exec(c, QStringLiteral("UPDATE KVSTA SET [Status] = ? WHERE [Statement Number] = ?"), {statusBefore, statement});
}

// nullopt only when the statement does not exist. An existing statement answers its comment
// untrimmed, possibly empty.
std::optional<QString> comment(Connection& c, std::int64_t statement)
{
    const auto st = RowQueries::selectOne(c, QStringLiteral("SELECT [Comment] FROM KVSTA WHERE [Statement Number] = ?"), {statement});
    if (!st)
        return std::nullopt;
    return st->text(QStringLiteral("Comment"));
}

// Stamps Date Modified along with the text. For a missing statement the UPDATE matches no row and
// nothing changes.
void setComment(Connection& c, std::int64_t statement, const QString& text)
{
    TcpQuery::exec(c, QStringLiteral("UPDATE KVSTA SET [Comment] = ?, [Date Modified] = ? WHERE [Statement Number] = ?"),
                   {text, c.stampNow(), statement});
}

// Adds statementAmount for every charge bound to the statement and rounds after each addition, so
// the total is a sum of rounded steps. A statement with no bound charges answers a
// default-constructed Currency.
Currency remainderOf(Connection& c, std::int64_t statement, bool copayRemainder)
{
    Currency total;
    for (const RowData& row :
         RowQueries::selectRows(c, QStringLiteral("SELECT %1 FROM KVTRN WHERE %2 = ?").arg(AmountColumns, trnKey(c)), {statement}))
        total = roundMoney(total + StatementCreation::statementAmount(row, copayRemainder));
    return total;
}

// Walks every statement whose status is not Done, a page at a time, and rewrites the Remainder
// Balance where it differs from remainderOf. It answers how many rows were rewritten in pages that
// were counted as done.
std::int64_t recalculateRemainders(Session& session, BatchProgress& progress, BatchRun::Outcome* outcome)
{
    Connection& c = session.connection();
    const bool copayRemainder = session.options().flag(QStringLiteral("Copay_Remainder"));
    // The progress total uses the same filter as the stream. A NULL status is named on its own
    // because [Status] <> ? is not true for NULL.
    const std::int64_t count =
        TcpQuery::scalar(c, QStringLiteral("SELECT COUNT(*) FROM KVSTA WHERE [Status] IS NULL OR [Status] <> ?"),
                         {StatementStatuses::code(StatementStatus::Done)})
            .toInt();
    BatchRun run(c, progress);
    run.start(RecalculationCaption, count);
    std::int64_t changed = 0;
    RowStream statements(c, QStringLiteral("KVSTA"), QStringLiteral("[Statement Number], [Remainder Balance]"), Number,
                         QStringLiteral("[Status] IS NULL OR [Status] <> ?"), {StatementStatuses::code(StatementStatus::Done)});
    // A page of statements is one unit: an abort keeps the pages already stored.
    while (statements.nextPage()) {
        const QList<RowData> page = statements.page();
        std::int64_t pageChanged = 0;
        const std::int64_t doneBefore = run.outcome().done;
        // The unit is labelled by the first and last statement numbers of the page, and
        // page.size() is passed with it, in the same count of statements the run was started with.
        const bool goOn = run.unit(
            QStringLiteral("Statements %1 to %2").arg(page.front().integer(Number)).arg(page.back().integer(Number)),
            [&] {
                pageChanged = 0;
                for (const RowData& st : page) {
                    const std::int64_t n = st.integer(Number);
                    const Currency now = remainderOf(c, n, copayRemainder);
                    // A NULL stored balance is always written, even when the new value is zero. An
                    // equal stored value is skipped, so it is not counted as changed.
                    if (!st.value(QStringLiteral("Remainder Balance")).isNull() && st.money(QStringLiteral("Remainder Balance")) == now)
                        continue;
                    TcpQuery::exec(c, QStringLiteral("UPDATE KVSTA SET [Remainder Balance] = ? WHERE [Statement Number] = ?"),
                                   {now, n});
                    ++pageChanged;
                }
            },
            page.size());
        // A page whose unit failed was rolled back, so its rewritten rows are not counted.
        if (run.outcome().done > doneBefore)
            changed += pageChanged;
        if (!goOn)
            break;
    }
    // The outcome is copied out only when the caller asked for it.
    if (outcome)
        *outcome = run.outcome();
    return changed;
}

} // namespace StatementManagement
