/*
 * Implements the small-balance write-off: checking criteria and charge options, building the
 * preview list of guarantors with a positive remainder up to the maximum, keeping stored remainder
 * balances fresh, and posting the write-offs. writeOff checks the code once through checkCode and
 * then runs one batch unit per selected chart. Each unit calls writeOffCharges, which posts a
 * negative adjustment through ApplyPosting for each remainder charge passing the options or
 * cutoff, and then recomputes the patient's balances. AnsweredBoxes and RunSession wrap the
 * caller's session so the inactive-code question answered once is not asked per charge.
 * recalculateRemainders records the day in the workstation settings, and balancesMayBeStale later
 * reads it.
 */
#include "SmallBalanceWriteOff.h"

#include "ApplyPosting.h"
#include "Balances.h"
#include "BatchProgress.h"
#include "BatchRun.h"
#include "Clock.h"
#include "Connection.h"
#include "DataError.h"
#include "Dates.h"
#include "FilterExpression.h"
#include "MessageBoxes.h"
#include "PatientDue.h"
#include "PostingRules.h"
#include "PracticeOptions.h"
#include "RowQueries.h"
#include "RowStream.h"
#include "Session.h"
#include "Settings.h"
#include "StatementStatus.h"
#include "TcpQuery.h"
#include "TransactionLookup.h"
#include "TransactionTypes.h"

#include <QStringList>

namespace SmallBalanceWriteOff {

namespace {

QString mdy(const QDate& d) { return formatMmDdYyyy(d); }

// The user's "Yes" to an inactive write-off code, given once for the whole run: the shared posting
// routine asks for every charge, and these boxes answer that question without asking again.
class AnsweredBoxes final : public MessageBoxes
{
public:
    // Passes an empty string to the base; every call it does not answer itself goes to the wrapped
    // boxes, so warnings and errors still reach the user.
    AnsweredBoxes(MessageBoxes& inner, QString answered) : MessageBoxes(QString()), m_inner(inner), m_answered(std::move(answered)) {}
    void inform(const QString& text, const QString& title) override { m_inner.inform(text, title); }
    void warning(const QString& text, const QString& title) override { m_inner.warning(text, title); }
    void error(const QString& text, const QString& title) override { m_inner.error(text, title); }
    Button ask(const QString& text, const QString& title, Buttons buttons, Button defaultButton) override
    {
        // Only the exact question text kept in answered is answered Yes; an empty answered string,
        // as for an active code, never applies, so every other question still goes to the user.
        if (!m_answered.isEmpty() && text == m_answered)
            return Yes;
        return m_inner.ask(text, title, buttons, defaultButton);
    }
    int choose(const QString& text, const QString& title, const QStringList& captions, int defaultIndex) override
    {
        return m_inner.choose(text, title, captions, defaultIndex);
    }

protected:
    // dontShowAgain is reset to false and the question is handed to the inner boxes' confirm under
    // the same id, so this wrapper itself never sets the flag.
    Button askSilenceable(int id, const QString& text, const QString& title, Buttons buttons, Button defaultButton,
                          bool& dontShowAgain) override
    {
        dontShowAgain = false;
        return m_inner.confirm(id, text, title, buttons, defaultButton);
    }

private:
    // Held by reference: the wrapped boxes must outlive this object, which writeOffCharges ensures
    // by keeping both on its own stack.
    MessageBoxes& m_inner;
    QString m_answered;
};

// The session of the run with those boxes.
class RunSession final : public Session
{
public:
    // Every member but boxes() forwards to the caller's session, so posting uses the same
    // connection, clock, settings and options while its questions pass through AnsweredBoxes.
    RunSession(Session& inner, MessageBoxes& boxes) : m_inner(inner), m_boxes(boxes) {}
    Connection& connection() override { return m_inner.connection(); }
    MessageBoxes& boxes() override { return m_boxes; }
    const Clock& clock() const override { return m_inner.clock(); }
    Settings& settings() override { return m_inner.settings(); }
    QString userCode() const override { return m_inner.userCode(); }
    QDate programDate() const override { return m_inner.programDate(); }
    bool allowed(int item) override { return m_inner.allowed(item); }
    const PracticeOptions& options() override { return m_inner.options(); }
    void reloadOptions() override { m_inner.reloadOptions(); }

private:
    Session& m_inner;
    MessageBoxes& m_boxes;
};

// Summed per charge to get what all payers paid, the amount ChargeOptions::matches tests for "Only
// charges with applied payments".
const QString PaidColumns[] = {QStringLiteral("Insurance 1 Amount Paid"), QStringLiteral("Insurance 2 Amount Paid"),
                               QStringLiteral("Insurance 3 Amount Paid"), QStringLiteral("Guarantor Amount Paid"),
                               QStringLiteral("Attorney Amount Paid")};

// The guarantor's remainder charges, as the write-off selects them.
QList<RowData> remainderCharges(Connection& c, const QString& chart, bool enforce)
{
    const QList<FieldDef>& fields = PatientDue::fields();
    // The PatientDue filter is rendered as SQL against the transaction alias t; its own parameters
    // must follow the three fixed ones so the placeholders line up.
    const FilterExpression::Sql due =
        PatientDue::expression(enforce).toSql(c.kind(), [&](int i) { return QStringLiteral("t.[%1]").arg(fields[i].name); });
    // Only charges of the chart whose guarantor is responsible and not yet paid up, and that have
    // a matching case row (inner join), ordered by entry so adjustments are posted in entry order.
    const QString sql = QStringLiteral(
                            "SELECT t.* FROM KVTRN t JOIN KVCAS c ON c.[Case Number] = t.[Case Number] "
                            "WHERE t.[Chart Number] = ? AND %1 AND t.[Guarantor Responsible] = ? AND t.[Guarantor Paid] = ? "
                            "AND (%2) ORDER BY t.[Entry Number]")
                            .arg(TransactionTypes::sqlCharge(QStringLiteral("t.[Transaction Type]")), due.text);
    // Order matches the placeholders: chart, Guarantor Responsible true, Guarantor Paid false,
    // then the due expression's parameters.
    QList<Value> params{chart, true, false};
    params += due.params;
    return RowQueries::selectRows(c, sql, params);
}

QString settingsKey(const QString& practice)
{
    // Keyed per practice under the Calculate Balances dialog key, so each practice's last
    // recalculation date is stored separately.
    return Settings::dialogKey(QStringLiteral("Calculate Balances\\") + practice);
}
const QString CalculatedName = QStringLiteral("Calculate Patient Remainder Balances");

} // namespace

// ---- options dialog

QString ChargeOptions::check() const
{
    // With the cutoff as the ending date the typed range is ignored, so nothing about it is
    // checked.
    if (useCutoff)
        return {};
    // Example: a start later than the end refuses with the reversed-range message; an end without
    // a start is accepted.
    if (from.isValid() && to.isValid() && to < from)
        return reversedRangeMessage(from, to);
    if (from.isValid() && !to.isValid())
        return MissingEndDate;
    return {};
}

QString ChargeOptions::filterText(const QDate& cutoff) const
{
    QStringList parts;
    if (useCutoff) {
        // Example: useCutoff with onlyApplied gives "(Date From <= 'mm/dd/yyyy') and (Payments <>
        // 0)" with the cutoff's date filled in.
        parts << QStringLiteral("(Date From <= '%1')").arg(mdy(cutoff));
    } else {
        if (from.isValid())
            parts << QStringLiteral("(Date From >= '%1')").arg(mdy(from));
        if (to.isValid())
            parts << QStringLiteral("(Date From <= '%1')").arg(mdy(to));
    }
    if (onlyApplied)
        parts << QStringLiteral("(Payments <> 0)");
    return parts.join(QStringLiteral(" and "));
}

bool ChargeOptions::matches(const QDate& dateFrom, Currency payments, const QDate& cutoff) const
{
    if (useCutoff) {
        // A charge without a Date From fails any date bound in force; with useCutoff and an
        // invalid cutoff no date bound applies at all.
        if (cutoff.isValid() && (!dateFrom.isValid() || dateFrom > cutoff))
            return false;
    } else {
        if (from.isValid() && (!dateFrom.isValid() || dateFrom < from))
            return false;
        if (to.isValid() && (!dateFrom.isValid() || dateFrom > to))
            return false;
    }
    // With onlyApplied a charge nobody has paid on fails; otherwise payments do not matter.
    return !onlyApplied || !payments.isZero();
}

QString reversedRangeMessage(const QDate& from, const QDate& to)
{
    // The end date is named first, as the earlier of the two.
    return QStringLiteral("Invalid date range. ") + formatMdy(to) + QStringLiteral(" is earlier than ") + formatMdy(from);
}

QString noCarrierCodeMessage(const QString& party)
{
    return QStringLiteral("The adjustment transaction can NOT be saved.\r\rInsurance carrier #") + party
           + QStringLiteral(" does not have a Default Payment Code set up. ") + QStringLiteral("\r")
           + QStringLiteral("To enter the code, go to Insurance Entry for this carrier and ") + QStringLiteral("\r")
           + QStringLiteral("enter the default payment code in the EMC/Codes tab.");
}

QString badMaximumMessage(const QString& text) { return QStringLiteral("\"%1\" is not a valid amount.").arg(text.trimmed()); }

// ---- the list

bool sortable(Column column) { return column != Column::FollowedPlan; }

Sort clicked(const Sort& current, Column column)
{
    // Example: sorted by Chart ascending, a click on Chart gives Chart descending; a click on Last
    // Name gives Last Name ascending.
    if (current.column == column)
        return {column, !current.descending};
    return {column, false};
}

QString checkCriteria(const Criteria& k)
{
    // A blank maximum passes this check; preview then adds a condition that no row meets.
    if (!k.maximum.trimmed().isEmpty()) {
        const auto max = Currency::parse(k.maximum.trimmed());
        if (!max)
            return badMaximumMessage(k.maximum);
    }
    if (!k.submissionCount.trimmed().isEmpty()) {
        bool ok = false;
        // The parsed number is discarded; only whether the trimmed text is an integer matters, so
        // " 3 " passes and "3.5" refuses.
        k.submissionCount.trimmed().toInt(&ok);
        if (!ok)
            return QStringLiteral("\"%1\" is not a valid submission count.").arg(k.submissionCount.trimmed());
    }
    return {};
}

QList<Row> preview(Connection& c, const Criteria& k, const Sort& sort)
{
    QString sql = QStringLiteral(
        "SELECT p.[Chart Number], p.[Last Name], p.[First Name], p.[Patient_Remainder_Balance], p.[Followed Plan], "
        "p.[Last Patient Payment Date], s.[Submission Count], s.[Statement Number] "
        "FROM KVPAT p JOIN KVSTA s ON s.[Chart Number] = p.[Chart Number] WHERE p.[Patient_Remainder_Balance] > 0");
    QList<Value> params;
    if (!k.submissionCount.trimmed().isEmpty()) {
        sql += QStringLiteral(" AND s.[Submission Count] >= ?");
        // The count is a lower bound: "2" keeps statements submitted two or more times.
        params << std::int64_t(k.submissionCount.trimmed().toInt());
    }
    if (k.delinquentOnly) {
        sql += QStringLiteral(" AND p.[Followed Plan] = ?");
        // Delinquent here means the patient's Followed Plan is false.
        params << false;
    }
    if (k.cutoff.isValid()) {
        // A patient who never made a payment also counts as past the cutoff.
        sql += QStringLiteral(" AND (p.[Last Patient Payment Date] <= ? OR p.[Last Patient Payment Date] IS NULL)");
        params << k.cutoff;
    }
    // Without a maximum nobody is listed.
    const std::optional<Currency> max = k.maximum.trimmed().isEmpty() ? std::nullopt : Currency::parse(k.maximum.trimmed());
    if (max) {
        sql += QStringLiteral(" AND p.[Patient_Remainder_Balance] <= ?");
        params << *max;
    } else {
        // Together with the "> 0" condition above, "< 0" matches no row, so a blank maximum yields
        // an empty list.
        sql += QStringLiteral(" AND p.[Patient_Remainder_Balance] < 0");
    }
    QString order;
    switch (sort.column) {
    case Column::Chart: order = QStringLiteral("p.[Chart Number]"); break;
    case Column::LastName: order = QStringLiteral("p.[Last Name]"); break;
    case Column::FirstName: order = QStringLiteral("p.[First Name]"); break;
    case Column::WriteOff: order = QStringLiteral("p.[Patient_Remainder_Balance]"); break;
    case Column::LastPayment: order = QStringLiteral("p.[Last Patient Payment Date]"); break;
    case Column::SubmissionCount: order = QStringLiteral("s.[Submission Count]"); break;
    // Followed Plan falls back to chart order; sortable() refuses this column at the grid anyway.
    case Column::FollowedPlan: order = QStringLiteral("p.[Chart Number]"); break;
    }
    // Chart and statement number always follow in ascending order as tiebreakers; DESC applies
    // only to the chosen column.
    sql += QStringLiteral(" ORDER BY %1%2, p.[Chart Number], s.[Statement Number]")
               .arg(order, sort.descending ? QStringLiteral(" DESC") : QString());

    QList<Row> rows;
    TcpQuery q(c);
    q.setSql(sql);
    q.setParams(params);
    q.open();
    // Values are read by position and must match the SELECT column order.
    while (!q.eof()) {
        Row r;
        r.chart = q.value(0).toString().trimmed();
        r.lastName = q.value(1).toString().trimmed();
        r.firstName = q.value(2).toString().trimmed();
        r.writeOff = roundMoney(q.value(3).toCurrency());
        r.followedPlan = q.value(4).toBool();
        r.lastPatientPayment = q.value(5).toDate();
        r.submissionCount = int(q.value(6).toInt());
        r.statement = q.value(7).toInt();
        rows << r;
        q.next();
    }
    return rows;
}

bool paymentPlansAssigned(Connection& c)
{
    // LIMIT 1 in the subquery stops at the first patient with a non-empty plan, so the count is 0
    // or 1.
    return TcpQuery::scalar(c, QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM KVPAT WHERE [Payment Plan] IS NOT NULL "
                                              "AND [Payment Plan] <> '' LIMIT 1) x"))
               .toInt()
           > 0;
}

// ---- balance freshness

bool balancesMayBeStale(Session& s, const QString& practice, const QDate& cutoff)
{
    const QString stored = s.settings().readString(settingsKey(practice), CalculatedName);
    // Empty when this workstation has never recorded a recalculation for the practice.
    if (stored.isEmpty())
        return true;
    // The default of -1 covers a missing option; any value other than 0 or 1 reports stale.
    const int option = s.options().number(QStringLiteral("Calculate_Patient_Remainder"), -1);
    if (option != 0 && option != 1)
        return true;
    const QDate last = QDate::fromString(stored, Qt::ISODate);
    // Example: last recalculated on the 10th, a cutoff on the 10th or earlier reports stale and
    // the 11th does not; an unreadable stored date or an invalid cutoff also reports stale.
    return !last.isValid() || !cutoff.isValid() || cutoff <= last;
}

bool recalculateRemainders(Session& s, const QString& practice, const QDate& cutoff, BatchProgress& progress)
{
    Connection& c = s.connection();
    const bool enforce = s.options().flag(QStringLiteral("Enforce Accept Assignment"));
    // Patients with no stored remainder are always included; a cutoff adds those last paid on or
    // before it, and no cutoff adds every patient who has ever paid.
    QString where = QStringLiteral("[Patient_Remainder_Balance] IS NULL");
    QList<Value> params;
    if (cutoff.isValid()) {
        where += QStringLiteral(" OR [Last Patient Payment Date] <= ?");
        params << cutoff;
    } else {
        where += QStringLiteral(" OR [Last Patient Payment Date] IS NOT NULL");
    }
    const std::int64_t total = TcpQuery::scalar(c, QStringLiteral("SELECT COUNT(*) FROM KVPAT WHERE ") + where, params).toInt();
    BatchRun run(c, progress, BatchRun::OnFailure::NextUnit);
    run.start(QStringLiteral("Recalculating Patient Remainder Balances"), total);
    RowStream patients(c, QStringLiteral("KVPAT"), QStringLiteral("[Chart Number]"), QStringLiteral("Chart Number"), where, params);
    while (patients.next()) {
        const QString chart = patients.row().text(QStringLiteral("Chart Number"));
        // Each patient is its own unit; when unit answers false the loop stops.
        if (!run.unit(chart, [&] {
                const Currency remainder = Balances::patientRemainder(c, chart, enforce);
                // The row is found through the key column RowQueries reports and the upper-cased
                // chart, and Date Modified is stamped by the connection.
                TcpQuery::exec(c,
                               QStringLiteral("UPDATE KVPAT SET [Patient_Remainder_Balance] = ?, [Date Modified] = ? WHERE %1 = ?")
                                   .arg(RowQueries::keyColumn(c, QStringLiteral("KVPAT"), QStringLiteral("Chart Number"), true)),
                               {remainder, c.stampNow(), chart.toUpper()});
            }))
            break;
    }
    // When the run did not complete, no date is written and the previously recorded day stays.
    if (!run.outcome().complete())
        return false;
    // Records today's date from the session clock, not the cutoff, in ISO form, which
    // balancesMayBeStale parses back.
    s.settings().writeString(settingsKey(practice), CalculatedName, formatIsoDate(s.clock().today()));
    return true;
}

// ---- the write-off

CheckedCode checkCode(Session& session, const QString& typed)
{
    CheckedCode out;
    const QString code = typed.trimmed();
    // A blank code refuses with NoCodeMessage before any lookup.
    if (code.isEmpty()) {
        out.refusal = NoCodeMessage;
        return out;
    }
    const std::optional<RowData> row = TransactionLookup::findCode(session.connection(), code);
    if (!row) {
        out.refusal = ApplyPosting::unknownCodeMessage(code);
        return out;
    }
    // Posting uses the row's Code 1, not the text as typed.
    out.code = row->text(QStringLiteral("Code 1"));
    if (row->flag(QStringLiteral("Inactive"))) {
        out.answered = ApplyPosting::inactiveCodeQuestion(code);
        // Asked once here with No as the default; the question text is kept in answered so
        // AnsweredBoxes can reply Yes to the same text during posting.
        out.declined = session.boxes().askYesNo(out.answered, {}, MessageBoxes::No) != MessageBoxes::Yes;
    }
    return out;
}

Written writeOffCharges(Session& session, const CheckedCode& code, const QString& chart,
                        const std::optional<ChargeOptions>& options, const QDate& cutoff, bool createNote)
{
    Written out;
    // Both wrappers live on this stack frame, so only the posts below see the pre-answered
    // question.
    AnsweredBoxes runBoxes(session.boxes(), code.answered);
    RunSession s(session, runBoxes);
    Connection& c = session.connection();
    const bool enforce = session.options().flag(QStringLiteral("Enforce Accept Assignment"));
    const QDate today = session.clock().today();
    for (const RowData& charge : remainderCharges(c, chart, enforce)) {
        const Currency remainder = Posting::remainder(charge);
        // Charges whose remainder is zero or negative get no adjustment.
        if (remainder <= Currency())
            continue;
        Currency payments;
        for (const QString& column : PaidColumns)
            payments = payments + charge.money(column);
        const QDate dateFrom = charge.date(QStringLiteral("Date From"));
        // With options, the dialog's rules decide; without them, only a valid cutoff restricts,
        // and a charge lacking Date From is then skipped.
        if (options) {
            if (!options->matches(dateFrom, payments, cutoff))
                continue;
        } else if (cutoff.isValid() && (!dateFrom.isValid() || dateFrom > cutoff)) {
            continue;
        }
        ApplyPosting::Request r;
        r.chargeEntry = charge.integer(QStringLiteral("Entry Number"));
        r.code = code.code;
        // The adjustment is the negative of the remainder, posted for the guarantor ("G") and
        // applied to the charge by its entry number. Example: a remainder of 4.25 posts -4.25.
        r.amount = -remainder;
        r.payer = QStringLiteral("G");
        r.date = today;
        r.description = Description;
        r.keepClaimNumber = false;
        // Documentation type "S" only when a statement note was asked for.
        r.documentationType = createNote ? QStringLiteral("S") : QString();
        r.documentation = Description;
        const ApplyPosting::Result posted = ApplyPosting::post(s, r);
        // Entry 0 means nothing was posted for this charge; it is skipped without being counted.
        if (posted.entry == 0)
            continue;
        ++out.adjustments;
        // Rounded after each addition, so the running total stays in money precision.
        out.total = roundMoney(out.total + r.amount);
        // The note becomes the description followed by two spaces and the statement message from
        // the post.
        if (createNote && !posted.statement.message.isEmpty())
            TcpQuery::exec(c, QStringLiteral("UPDATE KVTRN SET [Documentation] = ? WHERE [Entry Number] = ?"),
                           {Description + QStringLiteral("  ") + posted.statement.message, posted.entry});
        // A statement is listed once, however many of its charges turned it to Done.
        if (posted.statement.changed && posted.statement.newStatus == StatementStatuses::code(StatementStatus::Done)) {
            const std::int64_t statement = posted.charge.integer(QStringLiteral("Statement Number"));
            if (!out.statementsDone.contains(statement))
                out.statementsDone.append(statement);
        }
    }
    return out;
}

Written writeOffSmallBalance(Session& session, const CheckedCode& code, const QString& chart, Currency maximum)
{
    // A refused or declined code, or a maximum of zero or less, writes nothing.
    if (!code.ok() || maximum <= Currency())
        return {};
    const bool enforce = session.options().flag(QStringLiteral("Enforce Accept Assignment"));
    // Recomputed from the rows rather than read from KVPAT, so a stale stored balance does not
    // decide.
    const Currency remainder = roundMoney(Balances::patientRemainder(session.connection(), chart, enforce));
    // Example: with a maximum of 5.00, a remainder of 4.99 or 5.00 is written off, while 5.01 or 0
    // is not.
    if (remainder <= Currency() || remainder > maximum)
        return {};
    // No options and no cutoff: every remainder charge of the chart is taken, and no note is made.
    return writeOffCharges(session, code, chart, std::nullopt, QDate(), false);
}

Outcome writeOff(Session& session, const Request& request, BatchProgress& progress)
{
    Outcome out;
    MessageBoxes& boxes = session.boxes();
    const Criteria& k = request.criteria;
    // Records the failure and shows it only when showMessages is set; the declined code below sets
    // a failure without a warning, since the user has just answered No.
    auto refuse = [&](const QString& text) {
        out.failure = text;
        if (request.showMessages)
            boxes.warning(text);
        return out;
    };
    const CheckedCode code = checkCode(session, k.code);
    if (!code.refusal.isEmpty())
        return refuse(code.refusal);
    if (code.declined) {
        out.failure = QStringLiteral("Procedure code %1 is inactive; nothing was written off.").arg(k.code.trimmed());
        return out;
    }
    // Checked before anything starts, so a bad range refuses with started still false.
    if (request.options) {
        if (const QString bad = request.options->check(); !bad.isEmpty())
            return refuse(bad);
    }
    out.started = true;

    Connection& c = session.connection();
    const bool enforce = session.options().flag(QStringLiteral("Enforce Accept Assignment"));
    BatchRun run(c, progress, BatchRun::OnFailure::NextUnit);
    // One unit per selected chart, repeats included.
    run.start(Caption, request.charts.size());
    for (const QString& chart : request.charts) {
        Written written;
        const bool goOn = run.unit(QStringLiteral("Chart %1").arg(chart), [&] {
            written = writeOffCharges(session, code, chart, request.options, k.cutoff, request.createNote);
            // The balances from the rows themselves, so they match the charges whatever was posted.
            Balances::updatePatientBalances(c, chart, enforce);
        });
        // done plus failed rises only when this unit finished one way or the other. If failed
        // rose, the unit was rolled back and its counts are dropped; otherwise they are added.
        // Example: guarantors 2, failed 0, and the run now shows done 3, failed 0, so guarantors
        // becomes 3.
        if (run.outcome().done + run.outcome().failed > out.guarantors + out.failed) {
            if (run.outcome().failed > out.failed) {
                out.failed = run.outcome().failed;
            } else {
                ++out.guarantors;
                out.adjustments += written.adjustments;
                out.total = roundMoney(out.total + written.total);
            }
        }
        // A false from unit stops the loop only after this unit's result has been counted.
        if (!goOn)
            break;
    }
    out.aborted = run.outcome().aborted;
    // A unit failure's text becomes the outcome's failure and is shown as an error below when
    // messages are on.
    out.failure = run.outcome().lastFailure;
    // Reported whenever no adjustment was posted, even if some charts failed.
    if (out.adjustments == 0) {
        out.message = NothingWrittenOff;
        if (request.showMessages)
            boxes.inform(out.message);
    }
    if (!out.failure.isEmpty() && request.showMessages)
        boxes.error(out.failure);
    return out;
}

} // namespace SmallBalanceWriteOff
