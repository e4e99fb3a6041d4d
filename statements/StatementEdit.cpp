/*
 * Holds the logic behind the statement edit window for one KVSTA row. open() and reload() cache
 * the statement's row and its guarantor's name. save() writes the general fields. add(), split()
 * and remove() change which KVTRN charges carry this Statement Number. Each change first runs its
 * refusals and a Yes/No question, so nothing is written until all of them pass. It then rebinds
 * the charges and calls settle() inside one Transaction, so the rebinding, the recomputed
 * Remainder Balance and the completion check commit together. Every write ends with reload(),
 * which refreshes the cached record.
 */
#include "StatementEdit.h"

#include "CollectionChallenge.h"
#include "Connection.h"
#include "MessageBoxes.h"
#include "PracticeOptions.h"
#include "RowQueries.h"
#include "Session.h"
#include "Clock.h"
#include "StatementCompletion.h"
#include "StatementCreation.h"
#include "StatementManagement.h"
#include "StatementStatus.h"
#include "TcpQuery.h"
#include "TcpTable.h"
#include "TransactionTypes.h"

#include <QSet>
#include <QStringList>
#include <algorithm>

namespace {

// The statement key's column name, used for KVSTA directly and passed to RowQueries::keyColumn for
// KVTRN queries.
const QString Number = QStringLiteral("Statement Number");

// Builds n comma-separated placeholders for an IN list, e.g. n = 3 gives "?, ?, ?"; n = 0 gives an
// empty string, so callers check for an empty selection before using it.
QString marks(qsizetype n)
{
    QStringList m;
    for (qsizetype i = 0; i < n; ++i)
        m << QStringLiteral("?");
    return m.join(QStringLiteral(", "));
}

// Wraps the entry numbers as Values in the same order as the placeholders from marks(), so each ?
// binds the matching entry.
QList<Value> values(const QList<std::int64_t>& entries)
{
    QList<Value> v;
    for (const std::int64_t e : entries)
        v << Value(e);
    return v;
}

// No is the default button, so the caller goes ahead only on an explicit Yes.
bool yes(MessageBoxes& boxes, const QString& question) { return boxes.askYesNo(question, QString(), MessageBoxes::No) == MessageBoxes::Yes; }

} // namespace

// A count of 1 or less gets the singular wording; the same holds for the split and remove
// questions.
QString StatementEdit::addQuestion(qsizetype count)
{
    return count > 1 ? QStringLiteral("Are you sure you want to add these transactions to this statement?")
                     : QStringLiteral("Are you sure you want to add this transaction to this statement?");
}

QString StatementEdit::splitQuestion(qsizetype count)
{
    return count > 1 ? QStringLiteral("Are you sure you want to move these transactions to a new Statement?")
                     : QStringLiteral("Are you sure you want to move this transaction to a new Statement?");
}

QString StatementEdit::removeQuestion(qsizetype count)
{
    return count > 1 ? QStringLiteral("Are you sure you want to remove these transactions?")
                     : QStringLiteral("Are you sure you want to remove this transaction?");
}

// reload() fills m_record; an empty record means no KVSTA row has this number, so the caller gets
// nullopt instead of an editor.
std::optional<StatementEdit> StatementEdit::open(Session& session, std::int64_t statement)
{
    StatementEdit e(session, statement);
    e.reload();
    if (e.m_record.isEmpty())
        return std::nullopt;
    return e;
}

// The name is cleared first, so a statement that has vanished or a guarantor with no KVPAT row
// leaves guarantorName() empty instead of stale.
void StatementEdit::reload()
{
    Connection& c = m_session->connection();
    m_record = RowQueries::selectOne(c, QStringLiteral("SELECT * FROM KVSTA WHERE [Statement Number] = ?"), {m_number})
                   .value_or(RowData());
    m_name.clear();
    if (m_record.isEmpty())
        return;
    if (const auto p = RowQueries::selectOne(
            c, QStringLiteral("SELECT [First Name], [Middle Initial], [Last Name] FROM KVPAT WHERE [Chart Number] = ?"),
            {guarantor()})) {
        // Blank name parts are skipped, so "Ann", "" and "Lee" join as "Ann Lee" with no double
        // space.
        QStringList parts;
        for (const char* f : {"First Name", "Middle Initial", "Last Name"})
            if (const QString t = p->text(QString::fromLatin1(f)).trimmed(); !t.isEmpty())
                parts << t;
        m_name = parts.join(u' ');
    }
}

QString StatementEdit::typeText() const
{
    // Any code other than Remainder, including one fromCode does not recognise, is shown as
    // Standard.
    return StatementTypes::fromCode(m_record.text(QStringLiteral("Statement Type")).trimmed()) == StatementType::Remainder
               ? QStringLiteral("- Remainder")
               : QStringLiteral("- Standard");
}

StatementEdit::General StatementEdit::general() const
{
    General g;
    g.status = m_record.text(QStringLiteral("Status")).trimmed();
    g.method = m_record.text(QStringLiteral("Billing Method")).trimmed();
    g.lastBillingDate = m_record.date(QStringLiteral("Last Billing Date"));
    g.batch = m_record.integer(QStringLiteral("Batch Number"));
    g.submissionCount = int(m_record.integer(QStringLiteral("Submission Count")));
    g.initialBillingDate = m_record.date(QStringLiteral("Initial Billing Date"));
    return g;
}

void StatementEdit::save(const General& g)
{
    Connection& c = m_session->connection();
    // The status is read from the cached record before the update, so the Challenge test compares
    // the new status with the one stored until now.
    const QString before = m_record.text(QStringLiteral("Status")).trimmed();
    {
        Transaction tx(c);
        TcpQuery::exec(c,
                       QStringLiteral("UPDATE KVSTA SET [Status] = ?, [Billing Method] = ?, [Last Billing Date] = ?, "
                                      "[Batch Number] = ?, [Submission Count] = ?, [Initial Billing Date] = ?, "
                                      "[Date Modified] = ? WHERE [Statement Number] = ?"),
                       {g.status, g.method, g.lastBillingDate, g.batch, g.submissionCount, g.initialBillingDate,
                        c.stampNow(), m_number});
        // A new status Challenge puts the guarantor on the collection list with the change.
        if (g.status != before && StatementStatuses::fromCode(g.status) == StatementStatus::Challenge)
            CollectionChallenge::challengeStatement(*m_session, m_number);
        tx.commit();
    }
    // Runs after the transaction's scope has closed, so the cached record shows the committed
    // values.
    reload();
}

QList<RowData> StatementEdit::transactions() const
{
    Connection& c = m_session->connection();
    QList<RowData> rows = RowQueries::selectRows(
        c,
        QStringLiteral("SELECT [Entry Number], [Chart Number], [Date From], [Procedure Code], [Transaction Type], [Amount], "
                       "[Insurance 1 Amount Paid], [Insurance 2 Amount Paid], [Insurance 3 Amount Paid], "
                       "[Guarantor Amount Paid], [Attorney Amount Paid], [Adjustment Amount], [Date of First Statement], "
                       "[Date of Last Statement], [Copayment_Required], [Copayment_Paid] FROM KVTRN WHERE %1 = ? "
                       "ORDER BY [Entry Number]")
            .arg(RowQueries::keyColumn(c, QStringLiteral("KVTRN"), Number)),
        {m_number});
    // With no bound charges there is nothing to look up, and the payment query would otherwise get
    // an empty IN ().
    if (rows.isEmpty())
        return rows;
    // The payments applied to each charge, in one query.
    QList<std::int64_t> entries;
    for (const RowData& r : rows)
        entries << r.integer(QStringLiteral("Entry Number"));
    QHash<std::int64_t, QStringList> refs;
    // Payments are grouped per charge entry; the ORDER BY keeps each list ascending, e.g. payments
    // 12 and 7 on one charge give "7, 12".
    for (const RowData& p : RowQueries::selectRows(
             c,
             QStringLiteral("SELECT [Charge Reference], [Payment Reference] FROM KVPAX WHERE [Charge Reference] IN (%1) "
                            "ORDER BY [Payment Reference]")
                 .arg(marks(entries.size())),
             values(entries)))
        refs[p.integer(QStringLiteral("Charge Reference"))] << QString::number(p.integer(QStringLiteral("Payment Reference")));
    for (RowData& r : rows) {
        // A charge with no applied payment gets an empty Payment Reference, because refs.value
        // returns an empty list for it.
        r.set(QStringLiteral("Payment Reference"), refs.value(r.integer(QStringLiteral("Entry Number"))).join(QStringLiteral(", ")));
        const bool missed = r.flag(QStringLiteral("Copayment_Required")) && !r.flag(QStringLiteral("Copayment_Paid"));
        r.set(QStringLiteral("Missed Copay"), missed ? QStringLiteral("Y") : QString());
    }
    return rows;
}

std::optional<QString> StatementEdit::addRefusal() const
{
    // A statement that already has an Initial Billing Date must be Sent to take charges; one not
    // yet billed must be Ready To Send.
    const QString status = m_record.text(QStringLiteral("Status")).trimmed();
    if (m_record.date(QStringLiteral("Initial Billing Date")).isValid()) {
        if (status != StatementStatuses::code(StatementStatus::Sent))
            return AddNotSent;
    } else if (status != StatementStatuses::code(StatementStatus::ReadyToSend)) {
        return AddNotReady;
    }
    return std::nullopt;
}

QList<RowData> StatementEdit::addCandidates() const
{
    Connection& c = m_session->connection();
    // Keeps candidates in step with the statement: a billed statement takes only charges that
    // already carry a Date of Last Statement, an unbilled one only charges that carry none.
    const bool billed = m_record.date(QStringLiteral("Initial Billing Date")).isValid();
    // The guarantor is the first parameter; remainderCondition appends its own values after it, in
    // the order its SQL text follows the guarantor placeholder.
    QList<Value> params{guarantor()};
    QString sql = QStringLiteral(
        "SELECT t.[Entry Number], t.[Chart Number], t.[Date From], t.[Procedure Code], t.[Amount] FROM KVTRN t "
        "JOIN KVCAS c ON c.[Case Number] = t.[Case Number] WHERE c.[Guarantor] = ? "
        "AND (t.[Statement Number] = 0 OR t.[Statement Number] IS NULL) AND ");
    sql += TransactionTypes::sqlCharge(QStringLiteral("t.[Transaction Type]"));
    sql += billed ? QStringLiteral(" AND t.[Date of Last Statement] IS NOT NULL") : QStringLiteral(" AND t.[Date of Last Statement] IS NULL");
    // Only a Remainder statement narrows the candidates further, using the same remainder rule as
    // the creation run and with the practice's Copay_Remainder and Enforce Accept Assignment
    // options.
    if (StatementTypes::fromCode(m_record.text(QStringLiteral("Statement Type")).trimmed()) == StatementType::Remainder) {
        const PracticeOptions& o = m_session->options();
        sql += QStringLiteral(" AND ")
               + StatementCreation::remainderCondition(c, o.flag(QStringLiteral("Copay_Remainder")),
                                                       o.flag(QStringLiteral("Enforce Accept Assignment")), QStringLiteral("t"),
                                                       params);
    }
    sql += QStringLiteral(" ORDER BY t.[Entry Number]");
    return RowQueries::selectRows(c, sql, params);
}

// Counts the charges bound now in the database, not in a cached list, so split and remove judge
// against the current state.
std::int64_t StatementEdit::boundCount() const
{
    Connection& c = m_session->connection();
    return TcpQuery::scalar(c,
                            QStringLiteral("SELECT COUNT(*) FROM KVTRN WHERE %1 = ?")
                                .arg(RowQueries::keyColumn(c, QStringLiteral("KVTRN"), Number)),
                            {m_number})
        .toInt();
}

// For each statement, stores the remainder from StatementManagement::remainderOf, then runs the
// completion check with today's date. add, split and remove call it before their commit, so these
// writes join their transaction.
void StatementEdit::settle(const QList<std::int64_t>& statements)
{
    Connection& c = m_session->connection();
    const bool copayRemainder = m_session->options().flag(QStringLiteral("Copay_Remainder"));
    for (const std::int64_t n : statements) {
        TcpQuery::exec(c, QStringLiteral("UPDATE KVSTA SET [Remainder Balance] = ?, [Date Modified] = ? WHERE [Statement Number] = ?"),
                       {StatementManagement::remainderOf(c, n, copayRemainder), c.stampNow(), n});
        StatementCompletion::check(c, n, false, m_session->boxes(), m_session->clock().today());
    }
    reload();
}

bool StatementEdit::add(const QList<std::int64_t>& entries)
{
    MessageBoxes& boxes = m_session->boxes();
    // The checks run in a fixed order: the status refusal, then an empty selection, then the
    // question.
    if (const auto refusal = addRefusal()) {
        boxes.error(*refusal);
        return false;
    }
    if (entries.isEmpty()) {
        boxes.error(AddNoneSelected);
        return false;
    }
    if (!yes(boxes, addQuestion(entries.size())))
        return false;
    Connection& c = m_session->connection();
    // The binding and settle() share this transaction, so the new charges and the recomputed
    // remainder commit together.
    Transaction tx(c);
    // Only charges still free: one another workstation bound meanwhile stays where it is.
    TcpQuery::exec(c,
                   QStringLiteral("UPDATE KVTRN SET [Statement Number] = ?, [Date Modified] = ? WHERE [Entry Number] IN (%1) "
                                  "AND ([Statement Number] = 0 OR [Statement Number] IS NULL)")
                       .arg(marks(entries.size())),
                   QList<Value>{m_number, c.stampNow()} + values(entries));
    settle({m_number});
    tx.commit();
    return true;
}

std::int64_t StatementEdit::split(const QList<std::int64_t>& entries)
{
    MessageBoxes& boxes = m_session->boxes();
    if (entries.isEmpty()) {
        boxes.error(SplitNoneSelected);
        return 0;
    }
    // Worked case: with 3 bound charges, selecting 3 gives SplitAll and selecting 2 goes ahead,
    // leaving 1. A statement holding a single charge is refused outright, because every statement
    // keeps at least one charge.
    const std::int64_t bound = boundCount();
    if (bound <= 1) {
        boxes.error(SplitOnlyOne);
        return 0;
    }
    if (entries.size() >= bound) {
        boxes.error(SplitAll);
        return 0;
    }
    if (!yes(boxes, splitQuestion(entries.size())))
        return 0;
    Connection& c = m_session->connection();
    Transaction tx(c);
    // The new KVSTA row copies the listed fields from this statement; Date Created is today, and
    // User Code is set only when the session has one.
    TcpTable sta(c);
    sta.setTableName(QStringLiteral("KVSTA"));
    sta.open();
    sta.append();
    for (const char* f : {"Chart Number", "Batch Number", "Status", "Billing Method", "Statement Type", "Phone Number",
                          "Submission Count", "Comment"}) {
        const QString field = QString::fromLatin1(f);
        sta.setValue(field, m_record.value(field));
    }
    sta.setValue(QStringLiteral("Date Created"), m_session->clock().today());
    if (!m_session->userCode().isEmpty())
        sta.setValue(QStringLiteral("User Code"), m_session->userCode());
    sta.post();
    // The new statement's number is read back from the posted row and is then used to rebind the
    // charges.
    const std::int64_t fresh = sta.field(Number).asInteger();
    // The WHERE clause binds m_number before the entries, so only selected charges still on this
    // statement move.
    const QList<Value> bind = QList<Value>{m_number} + values(entries);
    TcpQuery::exec(c,
                   QStringLiteral("UPDATE KVTRN SET [Statement Number] = ?, [Date Modified] = ? WHERE [Statement Number] = ? "
                                  "AND [Entry Number] IN (%1)")
                       .arg(marks(entries.size())),
                   QList<Value>{fresh, c.stampNow()} + bind);
    // The new statement's Initial and Last Billing Dates come from its moved charges: the earliest
    // first-statement date and the latest last-statement date. When the query returns no row, both
    // dates are written as null.
    const auto dates = RowQueries::selectOne(
        c, QStringLiteral("SELECT MIN([Date of First Statement]) AS [First], MAX([Date of Last Statement]) AS [Last] FROM KVTRN "
                          "WHERE [Statement Number] = ?"),
        {fresh});
    TcpQuery::exec(c, QStringLiteral("UPDATE KVSTA SET [Initial Billing Date] = ?, [Last Billing Date] = ? WHERE [Statement Number] = ?"),
                   {dates ? dates->value(QStringLiteral("First")) : Value(), dates ? dates->value(QStringLiteral("Last")) : Value(),
                    fresh});
    // Both statements lost or gained charges, so both get their remainder and completion status
    // recomputed.
    settle({m_number, fresh});
    tx.commit();
    return fresh;
}

bool StatementEdit::remove(const QList<std::int64_t>& entries)
{
    MessageBoxes& boxes = m_session->boxes();
    if (entries.isEmpty()) {
        boxes.error(RemoveNoneSelected);
        return false;
    }
    // Uses the same guards as split. Released charges get Statement Number 0, which the "0 or
    // null" test in addCandidates and add treats as unbound again.
    const std::int64_t bound = boundCount();
    if (bound <= 1) {
        boxes.error(RemoveOnlyOne);
        return false;
    }
    if (entries.size() >= bound) {
        boxes.error(RemoveAll);
        return false;
    }
    if (!yes(boxes, removeQuestion(entries.size())))
        return false;
    Connection& c = m_session->connection();
    Transaction tx(c);
    TcpQuery::exec(c,
                   QStringLiteral("UPDATE KVTRN SET [Statement Number] = 0, [Date Modified] = ? WHERE [Statement Number] = ? "
                                  "AND [Entry Number] IN (%1)")
                       .arg(marks(entries.size())),
                   QList<Value>{c.stampNow(), m_number} + values(entries));
    settle({m_number});
    tx.commit();
    return true;
}
