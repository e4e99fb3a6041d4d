/*
 * Creates statements from charges that are on no statement yet, one statement per case guarantor.
 * run checks the permission and hands over to Run::go. go asks its questions, parses the minimum,
 * takes the next batch number, counts the candidates, and runs three passes over billed-and-paid,
 * billed-and-unpaid and unbilled charges. Each pass reads guarantor keys a page at a time, loads
 * that page's charges in guarantor order and splits them into consecutive groups. group applies
 * the amount test; buildStatement appends the KVSTA row, binds the charges and sets the final
 * status and balance.
 */
#include "StatementCreation.h"

#include "BatchProgress.h"
#include "BatchRun.h"
#include "Clock.h"
#include "Connection.h"
#include "DataError.h"
#include "EventRules.h"
#include "MessageBoxes.h"
#include "PatientDue.h"
#include "PermissionItems.h"
#include "PostingRules.h"
#include "PracticeOptions.h"
#include "RowQueries.h"
#include "Session.h"
#include "TcpQuery.h"
#include "TcpTable.h"
#include "TransactionTypes.h"

#include <QStringList>
#include <array>

namespace StatementCreation {

namespace {

// Guarantors read per page of the selection: a page holds their charges and nothing more, so the
// run's memory does not grow with the practice.
constexpr int GuarantorsPerPage = 1000;

// Read back from the posted KVSTA row to learn the new statement's number.
const QString Stmt = QStringLiteral("Statement Number");

// A charge's balance in SQL, for the split of billed charges into paid and unpaid. The columns are
// floating point: a balance within half a ten-thousandth of 0 is 0, as it is for Currency.
const QString BalanceSql = QStringLiteral(
    "ABS(COALESCE(t.[Amount], 0) + COALESCE(t.[Insurance 1 Amount Paid], 0) + COALESCE(t.[Insurance 2 Amount Paid], 0) "
    "+ COALESCE(t.[Insurance 3 Amount Paid], 0) + COALESCE(t.[Guarantor Amount Paid], 0) "
    "+ COALESCE(t.[Attorney Amount Paid], 0) + COALESCE(t.[Adjustment Amount], 0)) < 0.00005");

const QString Columns = QStringLiteral(
    "t.[Entry Number], t.[Chart Number], t.[Case Number], t.[Transaction Type], t.[Amount], "
    "t.[Insurance 1 Amount Paid], t.[Insurance 2 Amount Paid], t.[Insurance 3 Amount Paid], "
    "t.[Guarantor Amount Paid], t.[Attorney Amount Paid], t.[Adjustment Amount], "
    "t.[Insurance 1 Paid], t.[Insurance 2 Paid], t.[Insurance 3 Paid], "
    "t.[Date of First Statement], t.[Date of Last Statement], "
    "t.[Copayment_Required], t.[Copayment_Paid], t.[Copayment_Expected_Amount], t.[Copayment_Amount_Paid], "
    "c.[Guarantor] AS [Case Guarantor]");

// The conditions every count and pass shares, with their parameters.
struct Where {
    // Parts and params must stay in step: the placeholders are positional, so every add appends
    // its values in the order its text appears.
    QStringList parts;
    QList<Value> params;
    void add(const QString& part, const QList<Value>& values = {})
    {
        parts << part;
        params += values;
    }
    QString text() const { return parts.join(QStringLiteral(" AND ")); }
};

// Example: "A,B" adds "c.[Billing Code] IN (?, ?)" with "A" and "B". "A, B" binds " B" with its
// blank, and a trailing comma binds an empty code.
void addList(Where& w, const QString& column, const QString& commaText)
{
    // Split as typed: a blank after a comma belongs to the next code.
    const QStringList items = commaText.split(u',');
    QStringList marks;
    QList<Value> values;
    for (const QString& item : items) {
        marks << QStringLiteral("?");
        values << Value(item);
    }
    w.add(QStringLiteral("%1 IN (%2)").arg(column, marks.join(QStringLiteral(", "))), values);
}

Where baseWhere(Connection& c, const Request& r, bool copayRemainder, bool enforce)
{
    Where w;
    // Only charges not yet on a statement, whether the column holds 0 or NULL, are candidates.
    w.add(QStringLiteral("(t.[Statement Number] = 0 OR t.[Statement Number] IS NULL)"));
    if (r.useCriteria) {
        const Criteria& k = r.criteria;
        if (!k.fromChart.isEmpty())
            w.add(QStringLiteral("t.[Chart Number] >= ?"), {k.fromChart});
        if (!k.toChart.isEmpty())
            w.add(QStringLiteral("t.[Chart Number] <= ?"), {k.toChart});
        if (k.fromDate.isValid())
            w.add(QStringLiteral("t.[Date From] >= ?"), {k.fromDate});
        if (k.toDate.isValid())
            w.add(QStringLiteral("t.[Date From] <= ?"), {k.toDate});
        if (!k.location.isEmpty())
            w.add(QStringLiteral("t.[Place of Service] = ?"), {k.location});
        if (!k.provider.isEmpty())
            w.add(QStringLiteral("t.[Attending Provider] = ?"), {k.provider});
        if (!k.billingCodes.isEmpty())
            addList(w, QStringLiteral("c.[Billing Code]"), k.billingCodes);
        if (!k.caseIndicators.isEmpty())
            addList(w, QStringLiteral("c.[Indicator 1]"), k.caseIndicators);
    } else if (!r.chart.isEmpty()) {
        w.add(QStringLiteral("t.[Chart Number] = ?"), {r.chart.trimmed()});
    }
    w.add(TransactionTypes::sqlCharge(QStringLiteral("t.[Transaction Type]")));
    w.add(QStringLiteral("c.[Print Patient Statements] = ?"), {true});
    if (r.type == StatementType::Remainder) {
        QList<Value> params;
        // The remainder condition fills its own list, which is then added with its text so the
        // parameter order matches.
        const QString sql = remainderCondition(c, copayRemainder, enforce, QStringLiteral("t"), params);
        w.add(sql, params);
    }
    w.add(QStringLiteral("t.[Guarantor Responsible] = ?"), {true});
    return w;
}

// The three passes split the candidates without overlap: billed and paid, billed and unpaid, unbilled.
QString passCondition(int pass)
{
    switch (pass) {
    // All three conditions test the same Date of Last Statement, so each candidate falls in
    // exactly one pass.
    case 1: return QStringLiteral("t.[Date of Last Statement] IS NOT NULL AND ") + BalanceSql;
    case 2: return QStringLiteral("t.[Date of Last Statement] IS NOT NULL AND NOT (") + BalanceSql + QStringLiteral(")");
    default: return QStringLiteral("t.[Date of Last Statement] IS NULL");
    }
}

// The join reaches a case's transactions through KVTRN's own index expression of Case Number, so
// that a page of guarantors reads only their cases' rows. The case's side carries a unary plus: a
// value without a column's type, which SQLite compares with an expression index as it is.
QString from(Connection& c)
{
    QString key = RowQueries::keyColumn(c, QStringLiteral("KVTRN"), QStringLiteral("Case Number"));
    // The key expression names the bare column; prefixing it with t. ties it to KVTRN in the join,
    // since KVCAS also has a Case Number.
    key.replace(QLatin1String("\"Case Number\""), QLatin1String("t.\"Case Number\""));
    return QStringLiteral(" FROM KVTRN t JOIN KVCAS c ON %1 = +c.[Case Number] WHERE ").arg(key);
}

// The candidates of each pass, counted in one read of the selection.
std::array<std::int64_t, 3> countPasses(Connection& c, const Where& w)
{
    QStringList sums;
    for (int pass = 1; pass <= 3; ++pass)
        sums << QStringLiteral("SUM(CASE WHEN %1 THEN 1 ELSE 0 END) AS [P%2]").arg(passCondition(pass)).arg(pass);
    // A single query returns one SUM(CASE ...) column per pass, P1 to P3.
    const auto row = RowQueries::selectOne(c, QStringLiteral("SELECT ") + sums.join(QStringLiteral(", ")) + from(c) + w.text(),
                                           w.params);
    std::array<std::int64_t, 3> n{};
    // When no row comes back, all three counts stay 0.
    for (int pass = 1; pass <= 3 && row; ++pass)
        n[size_t(pass - 1)] = row->integer(QStringLiteral("P%1").arg(pass));
    return n;
}

// An invalid date gives way to the other date; if both are invalid, the result is invalid too.
QDate later(const QDate& a, const QDate& b) { return !a.isValid() ? b : (!b.isValid() ? a : std::max(a, b)); }

class Run
{
public:
    Run(Session& s, const Request& r, BatchProgress& progress)
        : m_s(s), m_c(s.connection()), m_r(r), m_batch(m_c, progress)
    {
        // The options are read once, so every pass and statement of one run follows the same
        // settings.
        const PracticeOptions& o = s.options();
        m_copayRemainder = o.flag(QStringLiteral("Copay_Remainder"));
        m_enforce = o.flag(QStringLiteral("Enforce Accept Assignment"));
        m_editTask = o.flag(QStringLiteral("Edit_Task"));
        m_today = s.clock().today();
        m_guarantorKey = RowQueries::keyColumn(m_c, QStringLiteral("KVCAS"), QStringLiteral("Guarantor"), true);
    }

    Outcome go();

private:
    void runPass(int pass, std::int64_t rows);
    void group(int pass, const QList<RowData>& rows);
    void buildStatement(int pass, const QList<RowData>& rows);

    Session& m_s;
    Connection& m_c;
    const Request& m_r;
    BatchRun m_batch;
    bool m_copayRemainder = false, m_enforce = false, m_editTask = false;
    bool m_amountTest = false;
    Currency m_minimum;
    QDate m_today;
    QString m_guarantorKey;
    Outcome m_out;
};

Outcome Run::go()
{
    // LIMIT 1 makes this an existence check rather than a count of KVSTA.
    const bool statementsExist =
        TcpQuery::scalar(m_c, QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM KVSTA LIMIT 1) x")).toInt() > 0;
    // FirstTimeQuestion is asked only while KVSTA is empty and KVTRN holds more than 1000 rows;
    // LIMIT 1001 caps that count at 1001. Any answer other than Yes returns the untouched Outcome.
    if (!statementsExist
        && TcpQuery::scalar(m_c, QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM KVTRN LIMIT 1001) x")).toInt() > 1000
        && m_s.boxes().askYesNo(FirstTimeQuestion) != MessageBoxes::Yes)
        return m_out;

    // The amount test is on whenever the box holds text; a per-chart run tests against 0.
    m_amountTest = !m_r.amountText.isEmpty();
    // Only criteria runs parse the text. A per-chart run keeps the default m_minimum, and a text
    // that does not parse stops a criteria run before any statement is made.
    if (m_amountTest && m_r.useCriteria) {
        const auto minimum = Currency::parse(m_r.amountText.trimmed());
        if (!minimum) {
            m_out.failure = QStringLiteral("\"%1\" is not a valid amount.").arg(m_r.amountText);
            if (m_r.showMessages)
                m_s.boxes().error(m_out.failure);
            return m_out;
        }
        m_minimum = *minimum;
    }

    // Each run takes one batch number past the highest in KVSTA; only billed statements are
    // stamped with it.
    m_out.batchNumber = TcpQuery::scalar(m_c, QStringLiteral("SELECT MAX([Batch Number]) FROM KVSTA")).toInt() + 1;

    const Where base = baseWhere(m_c, m_r, m_copayRemainder, m_enforce);
    const std::array<std::int64_t, 3> rows = countPasses(m_c, base);
    // A Standard run with no candidate in any pass skips the passes; a Remainder run always enters
    // them.
    const bool goOn = m_r.type == StatementType::Remainder || rows[0] + rows[1] + rows[2] > 0;
    for (int pass = 1; goOn && pass <= 3 && m_batch.goOn(); ++pass)
        runPass(pass, rows[size_t(pass - 1)]);
    m_out.aborted = m_batch.outcome().aborted;
    m_out.failure = m_batch.outcome().lastFailure;

    // Result is 0 when the "none created" message was shown, and -1 or -2 by type when it was not
    // (a per-chart or silent run). After creations it holds the last statement number that
    // buildStatement set.
    if (m_out.created == 0) {
        m_out.message = noneCreatedMessage(m_r.type);
        const bool shown = m_r.showMessages && m_r.chart.isEmpty();
        if (shown)
            m_s.boxes().inform(m_out.message);
        m_out.result = shown ? 0 : (m_r.type == StatementType::Standard ? -1 : -2);
    } else {
        m_out.message = createdMessage(m_out.created, m_r.type);
        if (m_r.showMessages)
            m_s.boxes().inform(m_out.message);
    }
    return m_out;
}

void Run::runPass(int pass, std::int64_t rows)
{
    // The conditions are rebuilt for each pass, with the pass's split added at the end.
    Where w = baseWhere(m_c, m_r, m_copayRemainder, m_enforce);
    w.add(passCondition(pass));
    // Two lines: the pass's caption and its place among the three.
    m_batch.start(QStringLiteral("Creating %1 Statements\n%2 of 3").arg(passName(pass)).arg(pass), rows);

    // Guarantors a page at a time (through the case table's guarantor index), then the page's
    // charges in the order the statements are built.
    const QString guarantorsFirst =
        QStringLiteral("SELECT DISTINCT %1 AS [G] FROM KVCAS WHERE %1 IS NOT NULL ORDER BY 1 LIMIT %2")
            .arg(m_guarantorKey).arg(GuarantorsPerPage);
    const QString guarantorsAfter =
        QStringLiteral("SELECT DISTINCT %1 AS [G] FROM KVCAS WHERE %1 > ? ORDER BY 1 LIMIT %2")
            .arg(m_guarantorKey).arg(GuarantorsPerPage);
    // The two bounds come first in the SQL, before the shared conditions, so params below puts
    // them first too. Ordering by the guarantor key keeps each guarantor's charges next to each
    // other for the grouping loop.
    const QString chargesSql = QStringLiteral("SELECT ") + Columns + from(m_c) + m_guarantorKey + QStringLiteral(" >= ? AND ")
                               + m_guarantorKey + QStringLiteral(" <= ? AND ") + w.text()
                               + QStringLiteral(" ORDER BY ") + m_guarantorKey
                               + QStringLiteral(", c.[Guarantor], t.[Case Number], t.[Attending Provider], t.[Entry Number]");
    QString after;
    bool first = true;
    while (m_batch.goOn()) {
        QList<RowData> keys = first ? RowQueries::selectRows(m_c, guarantorsFirst)
                                    : RowQueries::selectRows(m_c, guarantorsAfter, {after});
        first = false;
        QStringList page;
        for (const RowData& k : keys)
            page << k.value(QStringLiteral("G")).toString();
        if (page.isEmpty())
            break;
        // The page's last key is kept before empty keys are trimmed, so the next page starts after
        // it.
        after = page.back();
        // Keys are sorted, so empty guarantor keys can only come first. They are dropped so the
        // lower bound is a real guarantor; a page holding only empty keys reads no charges.
        while (!page.isEmpty() && page.front().isEmpty())
            page.removeFirst();
        if (!page.isEmpty()) {
            QList<Value> params{page.front(), page.back()};
            params += w.params;
            const QList<RowData> charges = RowQueries::selectRows(m_c, chargesSql, params);
            qsizetype at = 0;
            while (at < charges.size() && m_batch.goOn()) {
                const QString g = charges[at].text(QStringLiteral("Case Guarantor"));
                qsizetype end = at;
                // A group is a run of consecutive rows whose Case Guarantor text is equal.
                // Example: rows for G1, G1, G2 give groups of 2 and 1.
                while (end < charges.size() && charges[end].text(QStringLiteral("Case Guarantor")) == g)
                    ++end;
                group(pass, charges.mid(at, end - at));
                at = end;
            }
        }
        // A page shorter than GuarantorsPerPage is the last one.
        if (keys.size() < GuarantorsPerPage || after.isEmpty())
            break;
    }
}

void Run::group(int pass, const QList<RowData>& rows)
{
    // The remainders are summed with rounding after each addition. A group whose sum equals the
    // minimum is skipped as well: with a minimum of 0.00, a zero or credit balance makes no
    // statement.
    if (m_amountTest) {
        Currency sum;
        for (const RowData& row : rows)
            sum = roundMoney(sum + Posting::remainder(row));
        if (sum <= m_minimum) {
            // Skipped rows still advance the progress by their count, so the pass reaches its
            // total.
            m_batch.advance(rows.size());
            return;
        }
    }
    const QString label = QStringLiteral("Statement for %1").arg(rows.front().text(QStringLiteral("Case Guarantor")));
    // Each statement runs as one unit of the batch, weighted by its row count.
    m_batch.unit(label, [&] { buildStatement(pass, rows); }, rows.size());
}

void Run::buildStatement(int pass, const QList<RowData>& rows)
{
    const QString guarantor = rows.front().text(QStringLiteral("Case Guarantor"));
    // Passes 1 and 2 hold charges that were already billed.
    const bool billed = pass < 3;
    const Value phone = RowQueries::cachedScalar(
        m_c,
        QStringLiteral("SELECT [Phone 1] FROM KVPAT WHERE %1 = ?")
            .arg(RowQueries::keyColumn(m_c, QStringLiteral("KVPAT"), QStringLiteral("Chart Number"))),
        {guarantor});

    TcpTable sta(m_c);
    sta.setTableName(QStringLiteral("KVSTA"));
    sta.open();
    sta.append();
    sta.setValue(QStringLiteral("Statement Type"), StatementTypes::code(m_r.type));
    sta.setValue(QStringLiteral("Chart Number"), guarantor);
    sta.setValue(QStringLiteral("Phone Number"), phone);
    sta.setValue(QStringLiteral("Date Created"), m_today);
    if (!m_s.userCode().isEmpty())
        sta.setValue(QStringLiteral("User Code"), m_s.userCode());
    // Billed statements get the run's batch number, a submission count of 1 and billing method
    // "P"; unbilled ones get 0 for both numbers and no method.
    sta.setValue(QStringLiteral("Batch Number"), billed ? m_out.batchNumber : 0);
    sta.setValue(QStringLiteral("Submission Count"), billed ? 1 : 0);
    if (billed)
        sta.setValue(QStringLiteral("Billing Method"), QStringLiteral("P"));
    sta.post();
    const std::int64_t number = sta.field(Stmt).asInteger();
    // The new KVSTA row is handed to the event rules as Saved, with the Edit_Task option read at
    // the start of the run.
    EventRules::handOver(m_c, QStringLiteral("Statement:"), RowData::fromTable(sta), EventRules::Event::Saved, m_editTask);

    // The UPDATE repeats the unbound test, so a charge that is already on a statement is left
    // alone and affectedRows reports 0 for it.
    const QString bind = QStringLiteral(
                             "UPDATE KVTRN SET [Statement Number] = ?, [Date Modified] = ? WHERE %1 = ? "
                             "AND ([Statement Number] = 0 OR [Statement Number] IS NULL)")
                             .arg(RowQueries::keyColumn(m_c, QStringLiteral("KVTRN"), QStringLiteral("Entry Number")));
    const QDateTime stamp = m_c.stampNow();
    // The initial billing date starts at today and moves back to the earliest valid
    // first-statement date among the bound billed rows. The last billing date starts from the
    // first row's last-statement date and moves forward to the latest.
    QDate initial = m_today;
    QDate last = rows.front().date(QStringLiteral("Date of Last Statement"));
    Currency total;
    int bound = 0;
    for (const RowData& row : rows) {
        Statement& st = m_c.cached(bind);
        st.reset();
        st.bind(0, number);
        st.bind(1, stamp);
        st.bind(2, row.integer(QStringLiteral("Entry Number")));
        st.next();
        const std::int64_t changed = st.affectedRows();
        st.reset();
        if (changed == 0)
            continue;   // another workstation bound it after this run selected it
        ++bound;
        if (billed) {
            const QDate first = row.date(QStringLiteral("Date of First Statement"));
            if (first.isValid() && first < initial)
                initial = first;
            last = later(last, row.date(QStringLiteral("Date of Last Statement")));
        }
        // The balance is summed with statementAmount under the copay option, rounded after each
        // addition, the same way StatementCompletion recomputes it.
        total = roundMoney(total + statementAmount(row, m_copayRemainder));
    }

    if (bound == 0) {
        // Nothing left to bill on it: the statement would be an empty shell.
        TcpQuery::exec(m_c, QStringLiteral("DELETE FROM KVSTA WHERE [Statement Number] = ?"), {number});
        return;
    }

    // A zero total is Done in every pass. A nonzero total is Done in pass 1, Sent in pass 2 and
    // Ready to Send in pass 3.
    StatementStatus status = StatementStatus::Done;
    if (!total.isZero())
        status = pass == 1 ? StatementStatus::Done : (pass == 2 ? StatementStatus::Sent : StatementStatus::ReadyToSend);
    QString sql = QStringLiteral("UPDATE KVSTA SET [Status] = ?, [Remainder Balance] = ?, [Date Modified] = ?");
    QList<Value> params{StatementStatuses::code(status), total, stamp};
    // Billing dates are written only for billed passes; unbilled statements keep them empty.
    if (billed) {
        sql += QStringLiteral(", [Initial Billing Date] = ?, [Last Billing Date] = ?");
        params << initial << last;
    }
    sql += QStringLiteral(" WHERE [Statement Number] = ?");
    params << number;
    TcpQuery::exec(m_c, sql, params);
    ++m_out.created;
    m_out.result = number;
}

} // namespace

QString validate(const Criteria& k)
{
    // The date range is checked first, so input bad in both ranges gets the date refusal. Charts
    // compare as text, and an empty to-chart sets no upper bound.
    if (k.fromDate.isValid() && k.toDate.isValid() && k.fromDate > k.toDate)
        return DateRangeError;
    if (!k.toChart.isEmpty() && k.toChart < k.fromChart)
        return ChartRangeError;
    return {};
}

Outcome run(Session& session, const Request& request, BatchProgress& progress)
{
    // Without the permission nothing is asked or created, and the default Outcome comes back.
    if (!session.allowed(PermissionItems::CreateStatements))
        return {};
    Run r(session, request, progress);
    return r.go();
}

QString remainderCondition(Connection& c, bool copayRemainder, bool enforce, const QString& alias, QList<Value>& params)
{
    const QList<FieldDef>& fields = PatientDue::fields();
    // Each field of the patient-due expression is written as alias.[name], so the condition fits
    // any query that gives KVTRN that alias.
    const FilterExpression::Sql due = PatientDue::expression(enforce).toSql(
        c.kind(), [&](int i) { return QStringLiteral("%1.[%2]").arg(alias, fields[i].name); });
    if (!copayRemainder) {
        params += due.params;
        return QStringLiteral("(%1)").arg(due.text);
    }
    // The two copayment placeholders come before the due expression's own, in the order they
    // appear in the SQL text.
    params << Value(true) << Value(false);
    params += due.params;
    return QStringLiteral("((%1.[Copayment_Required] = ? AND %1.[Copayment_Paid] = ?) OR (%2))").arg(alias, due.text);
}

Currency statementAmount(const RowData& charge, bool copayRemainder)
{
    const bool carriersDone = charge.flag(QStringLiteral("Insurance 1 Paid")) && charge.flag(QStringLiteral("Insurance 2 Paid"))
                              && charge.flag(QStringLiteral("Insurance 3 Paid"));
    // The copayment amounts replace the remainder only when the option is on, some carrier is
    // still unpaid, and a required copayment is unpaid. Otherwise the charge's full remainder
    // counts.
    if (copayRemainder && !carriersDone && charge.flag(QStringLiteral("Copayment_Required"))
        && !charge.flag(QStringLiteral("Copayment_Paid")))
        return charge.money(QStringLiteral("Copayment_Expected_Amount")) + charge.money(QStringLiteral("Copayment_Amount_Paid"));
    return Posting::remainder(charge);
}

QString passName(int pass)
{
    switch (pass) {
    case 1: return QStringLiteral("Previously Billed and Paid");
    case 2: return QStringLiteral("Previously Billed and Unpaid");
    default: return QStringLiteral("Unbilled");
    }
}

QString typeName(StatementType type)
{
    return type == StatementType::Remainder ? QStringLiteral("Remainder") : QStringLiteral("Standard");
}

QString createdMessage(std::int64_t count, StatementType type)
{
    // Example: 1 gives "1 Standard statement has been created"; 3 gives "3 Remainder statements
    // have been created".
    return QStringLiteral("%1 %2 %3").arg(count).arg(typeName(type),
                                                      count > 1 ? QStringLiteral("statements have been created")
                                                                : QStringLiteral("statement has been created"));
}

// Example: "No new Remainder Statements were created."
QString noneCreatedMessage(StatementType type) { return QStringLiteral("No new %1 Statements were created.").arg(typeName(type)); }

} // namespace StatementCreation
