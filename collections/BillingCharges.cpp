/*
 * Posts billing charges, each a percentage of a case's past-due amount, for every selected case
 * that qualifies, and logs each posting to a file. run checks permission, the criteria, the
 * procedure code and an earlier run on the same date, then opens the log and hands control to Run.
 * Run::go streams patients page by page in chart order; page reads the selected cases of each page
 * with their transactions in one join, caseCharge turns a case's rows into a charge or none, and
 * post appends the transaction row and raises the patient's balances under a record lock. Run
 * accumulates counts, totals and failures into the caller's Outcome, and a log line that cannot be
 * written stops any further posting.
 */
#include "BillingCharges.h"

#include "BatchProgress.h"
#include "BatchRun.h"
#include "Clock.h"
#include "Connection.h"
#include "DataError.h"
#include "Dates.h"
#include "Formats.h"
#include "MessageBoxes.h"
#include "PatientDue.h"
#include "PermissionItems.h"
#include "PostingRules.h"
#include "PracticeOptions.h"
#include "RowQueries.h"
#include "RowStream.h"
#include "Session.h"
#include "TcpQuery.h"
#include "TcpTable.h"
#include "TransactionLookup.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QStringList>

namespace BillingCharges {

namespace {

// Trims before parsing; an unparsable text gives nullopt, which check refuses and terms turns into
// zero.
std::optional<Currency> amountOf(const QString& text) { return Currency::parse(text.trimmed()); }

// The key expression of `column` in `table`, read through alias `alias`.
QString aliased(Connection& c, const QString& table, const QString& column, const QString& alias, bool upper)
{
    QString key = RowQueries::keyColumn(c, table, column, upper);
    const QString quoted = QStringLiteral("\"%1\"").arg(column);
    return key.replace(quoted, alias + QStringLiteral(".") + quoted);
}

QChar typeLetter(const RowData& row)
{
    const QString t = row.text(QStringLiteral("Transaction Type")).trimmed().toUpper();
    return t.isEmpty() ? QChar(u' ') : t.front();
}

// The log, appended to line by line; each line reaches the file before the run goes on.
class Log
{
public:
    explicit Log(const QString& path) : m_file(path) {}
    bool open() { return m_file.open(QIODevice::WriteOnly | QIODevice::Append); }
    bool write(const QString& line)
    {
        const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
        return m_file.write(bytes) == bytes.size() && m_file.flush();
    }
    QString error() const { return m_file.errorString(); }
    QString path() const { return m_file.fileName(); }

private:
    QFile m_file;
};

// One case that gets a charge.
struct Due {
    QString chart;
    std::int64_t caseNumber = 0;
    QString provider;
    // Copied from the case's Accept Assignment #1 to #3 into the new charge's Accept Assignment 1
    // to 3.
    bool accept[3] = {false, false, false};
    Currency charge;
};

// One billing charges pass. It keeps references to the session, request, procedure code row and
// outcome, which run creates on its stack and which outlive the Run object.
class Run
{
public:
    Run(Session& s, const Request& r, BatchProgress& progress, const RowData& code, Outcome& out)
        : m_s(s), m_c(s.connection()), m_r(r), m_terms(terms(r.criteria)), m_code(code), m_batch(m_c, progress), m_out(out),
          m_trn(m_c), m_pat(m_c)
    {
        // Read once per run and handed to PatientDue::matches, which decides whether a charge also
        // raises the patient's remainder balance.
        m_enforce = s.options().flag(QStringLiteral("Enforce Accept Assignment"));
        m_owner.description = QStringLiteral("Billing Charges");
    }

    void go(Log& log);

private:
    void page(const QList<RowData>& patients, Log& log);
    std::optional<Due> caseCharge(const QList<RowData>& rows, qsizetype from, qsizetype to, Currency accountTotal) const;
    bool post(const Due& due);

    Session& m_s;
    Connection& m_c;
    const Request& m_r;
    Terms m_terms;
    const RowData& m_code;
    BatchRun m_batch;
    Outcome& m_out;
    TcpTable m_trn, m_pat;
    LockOwner m_owner;
    bool m_enforce = false;
    bool m_logFailed = false;   // a charge was posted that the log could not take: nothing more is posted
    // Key expressions built in go and reused by page for every page, in place of being rebuilt per
    // query.
    QString m_patientKey, m_caseChartKey;
};

void Run::go(Log& log)
{
    const Criteria& k = m_r.criteria;
    // The upper-cased key with upper-cased bounds makes the chart range case-insensitive: a from
    // chart of "smi" selects "SMITH0".
    m_patientKey = RowQueries::keyColumn(m_c, QStringLiteral("KVPAT"), QStringLiteral("Chart Number"), true);
    m_caseChartKey = aliased(m_c, QStringLiteral("KVCAS"), QStringLiteral("Chart Number"), QStringLiteral("c"), true);

    QStringList where;
    QList<Value> params;
    if (!k.fromChart.trimmed().isEmpty()) {
        where << m_patientKey + QStringLiteral(" >= ?");
        params << k.fromChart.trimmed().toUpper();
    }
    if (!k.toChart.trimmed().isEmpty()) {
        where << m_patientKey + QStringLiteral(" <= ?");
        params << k.toChart.trimmed().toUpper();
    }
    const QString condition = where.join(QStringLiteral(" AND "));
    // The patient count uses the same condition and parameters as the stream below, so the
    // progress total matches the patients the stream actually delivers.
    const std::int64_t patients =
        TcpQuery::scalar(m_c, QStringLiteral("SELECT COUNT(*) FROM KVPAT") + (condition.isEmpty() ? QString() : QStringLiteral(" WHERE ") + condition),
                         params)
            .toInt();

    m_trn.setTableName(QStringLiteral("KVTRN"));
    m_trn.open();
    m_pat.setTableName(QStringLiteral("KVPAT"));
    // Opened on the primary index with exact matching and the run's lock owner, for the findKey
    // and lockRecord calls in post.
    m_pat.setIndexName(QStringLiteral("PRIMARY"));
    m_pat.setExactMatch(true);
    m_pat.setLockOwner(&m_owner);
    m_pat.open();

    m_batch.start(Caption, patients);
    m_batch.note(PleaseWait);
    RowStream stream(m_c, QStringLiteral("KVPAT"), QStringLiteral("[Chart Number], [Patient Reference Balance]"),
                     QStringLiteral("Chart Number"), condition, params);
    // Stops on an abort, after a log failure or when the stream has no more pages.
    while (m_batch.goOn() && !m_logFailed && stream.nextPage())
        page(stream.page(), log);
    m_out.aborted = m_batch.outcome().aborted;
    // A log failure already set by page is kept; only otherwise does the batch's last failure
    // become the outcome's failure.
    if (m_out.failure.isEmpty())
        m_out.failure = m_batch.outcome().lastFailure;
}

// The page's cases with their transactions in one read, in chart and case order.
void Run::page(const QList<RowData>& patients, Log& log)
{
    // An empty page would have no first and last chart to bound the query.
    if (patients.isEmpty())
        return;
    const Criteria& k = m_r.criteria;
    // The page's first and last charts bound the case query, so one query per page covers all its
    // patients' cases.
    const QString first = patients.front().text(QStringLiteral("Chart Number")).toUpper();
    const QString last = patients.back().text(QStringLiteral("Chart Number")).toUpper();
    QString caseKey = aliased(m_c, QStringLiteral("KVTRN"), QStringLiteral("Case Number"), QStringLiteral("t"), false);
    QString sql = QStringLiteral(
                      "SELECT c.[Chart Number] AS [Case Chart], c.[Case Number] AS [Case], c.[Assigned Provider], "
                      "c.[Accept Assignment #1], c.[Accept Assignment #2], c.[Accept Assignment #3], "
                      "t.[Transaction Type], t.[Amount], t.[Insurance 1 Amount Paid], t.[Insurance 2 Amount Paid], "
                      "t.[Insurance 3 Amount Paid], t.[Guarantor Amount Paid], t.[Attorney Amount Paid], t.[Adjustment Amount], "
                      "t.[Date From], t.[Date of Last Statement], t.[Insurance 1 Paid], t.[Insurance 2 Paid], "
                      "t.[Insurance 3 Paid], t.[Guarantor Responsible] "
                      "FROM KVCAS c JOIN KVTRN t ON %1 = +c.[Case Number] WHERE %2 >= ? AND %2 <= ?")
                      .arg(caseKey, m_caseChartKey);
    QList<Value> params{first, last};
    if (!k.fromBillingCode.trimmed().isEmpty()) {
        sql += QStringLiteral(" AND c.[Billing Code] >= ?");
        params << k.fromBillingCode.trimmed();
    }
    if (!k.toBillingCode.trimmed().isEmpty()) {
        sql += QStringLiteral(" AND c.[Billing Code] <= ?");
        params << k.toBillingCode.trimmed();
    }
    if (!k.caseIndicator.trimmed().isEmpty()) {
        sql += QStringLiteral(" AND c.[Indicator 1] = ?");
        params << k.caseIndicator.trimmed();
    }
    sql += QStringLiteral(" ORDER BY %1, c.[Case Number]").arg(m_caseChartKey);
    const QList<RowData> rows = RowQueries::selectRows(m_c, sql, params);

    // The pointers refer into patients, which stays alive and unchanged for the whole of this
    // call.
    QHash<QString, const RowData*> byChart;
    for (const RowData& p : patients)
        byChart.insert(p.text(QStringLiteral("Chart Number")).toUpper(), &p);

    // Patients and their cases in chart order; the progress moves on per patient.
    QString previousChart;
    qsizetype at = 0;
    std::int64_t seen = 0;
    // Rows come sorted by chart and case, so each case's rows are contiguous and are grouped by
    // case number alone: case numbers 7, 7, 7, 9 give a first group from 0 to 3.
    while (at < rows.size() && m_batch.goOn() && !m_logFailed) {
        const std::int64_t caseNumber = rows[at].integer(QStringLiteral("Case"));
        qsizetype end = at;
        while (end < rows.size() && rows[end].integer(QStringLiteral("Case")) == caseNumber)
            ++end;
        const QString chart = rows[at].text(QStringLiteral("Case Chart")).toUpper();
        // Rows of charts in the range that are not on this page, such as cases without a patient
        // row, find no patient and are skipped.
        const RowData* patient = byChart.value(chart);
        // Progress moves once per patient with cases, when the first of that patient's cases
        // appears; seen counts those patients for the final catch-up.
        if (chart != previousChart) {
            previousChart = chart;
            if (patient) {
                ++seen;
                if (!m_batch.advance())
                    break;
            }
        }
        if (patient) {
            if (const auto due = caseCharge(rows, at, end, patient->money(QStringLiteral("Patient Reference Balance")))) {
                // The charge is counted, totalled and logged only when the unit raised the batch's
                // done count; otherwise nothing is recorded for this case.
                const std::int64_t before = m_batch.outcome().done;
                bool locked = false;
                m_batch.unit(QStringLiteral("Chart %1 case %2").arg(due->chart).arg(due->caseNumber),
                             [&] { locked = !post(*due); }, 0);
                if (m_batch.outcome().done > before) {
                    ++m_out.created;
                    m_out.total = m_out.total + due->charge;
                    if (locked)
                        ++m_out.chartsLocked;
                    const QString line = logLine(due->chart, due->caseNumber, due->provider, m_terms.creationDate, due->charge,
                                                 m_code.text(QStringLiteral("Code 1")), m_code.text(QStringLiteral("Description")),
                                                 m_code.text(QStringLiteral("Type")), locked);
                    if (!log.write(line)) {
                        // Posted, but the log cannot take it: stop before posting anything else.
                        m_out.failure = logFailureMessage(log.path(), log.error())
                                        + QStringLiteral(" The charge of chart %1 case %2 was posted before the log failed.")
                                              .arg(due->chart)
                                              .arg(due->caseNumber);
                        m_logFailed = true;
                        return;
                    }
                }
            }
        }
        at = end;
    }
    // The patients without a case in the selection.
    if (std::int64_t(patients.size()) > seen)
        m_batch.advance(std::int64_t(patients.size()) - seen);
}

// The case's balances from its transactions, and the charge they make (none when excluded).
std::optional<Due> Run::caseCharge(const QList<RowData>& rows, qsizetype from, qsizetype to, Currency accountTotal) const
{
    // balance totals every row's amount; pastDue totals the remainders of the rows that count as
    // past due.
    Currency balance, pastDue;
    for (qsizetype i = from; i < to; ++i) {
        const RowData& t = rows[i];
        const QChar type = typeLetter(t);
        balance = roundMoney(balance + t.money(QStringLiteral("Amount")));
        const QDate date = t.date(QStringLiteral("Date From"));
        // Billing charges ("H") are left out, so a charge never earns interest on interest.
        if (type >= u'A' && type <= u'G' && date.isValid() && date <= m_terms.cutoff
            && t.date(QStringLiteral("Date of Last Statement")).isValid() && t.flag(QStringLiteral("Insurance 1 Paid"))
            && t.flag(QStringLiteral("Insurance 2 Paid")) && t.flag(QStringLiteral("Insurance 3 Paid"))
            && t.flag(QStringLiteral("Guarantor Responsible")))
            pastDue = pastDue + Posting::remainder(t);
        if (m_r.criteria.excludePaid && type >= u'I' && type <= u'O' && date.isValid() && date >= m_terms.cutoff
            && date <= m_terms.creationDate)
            return std::nullopt;
    }
    // The patient's reference balance and the case balance must both be above zero, and the past
    // due at least the minimum past due balance.
    if (accountTotal <= Currency() || balance <= Currency() || pastDue < m_terms.minimumPastDue)
        return std::nullopt;
    const Currency charge = chargeFor(pastDue, m_terms);
    // A zero rate, or a past due too small to give a positive percentage, yields no charge.
    if (charge <= Currency())
        return std::nullopt;
    // The case columns repeat on every row of the group, so the first row supplies them.
    const RowData& c = rows[from];
    Due due;
    due.chart = c.text(QStringLiteral("Case Chart"));
    due.caseNumber = c.integer(QStringLiteral("Case"));
    due.provider = c.text(QStringLiteral("Assigned Provider"));
    for (int n = 0; n < 3; ++n)
        due.accept[n] = c.flag(QStringLiteral("Accept Assignment #%1").arg(n + 1));
    due.charge = charge;
    return due;
}

// The charge row and the patient's balances, inside the unit's transaction. false: the patient row
// was held by someone else and its balances were left alone.
bool Run::post(const Due& due)
{
    const QString description = m_code.text(QStringLiteral("Description"));
    m_trn.append();
    m_trn.setValue(QStringLiteral("Chart Number"), due.chart);
    m_trn.setValue(QStringLiteral("Case Number"), due.caseNumber);
    m_trn.setValue(QStringLiteral("Claim Number"), std::int64_t(0));
    m_trn.setValue(QStringLiteral("Attending Provider"), due.provider);
    m_trn.setValue(QStringLiteral("Date From"), m_terms.creationDate);
    m_trn.setValue(QStringLiteral("Date To"), m_terms.creationDate);
    m_trn.setValue(QStringLiteral("Units"), 1.0);
    m_trn.setValue(QStringLiteral("Amount"), due.charge);
    // The description is cut to 30 characters for this column and to 40 for the procedure
    // description.
    m_trn.setValue(QStringLiteral("Description"), description.left(30));
    m_trn.setValue(QStringLiteral("Procedure Description"), description.left(40));
    m_trn.setValue(QStringLiteral("Procedure Code"), m_code.text(QStringLiteral("Code 1")));
    m_trn.setValue(QStringLiteral("Transaction Type"), m_code.text(QStringLiteral("Type")));
    m_trn.setValue(QStringLiteral("Document Number"), defaultDocumentNumber(m_s.programDate()));
    m_trn.setValue(QStringLiteral("Guarantor Responsible"), true);
    // Nobody has paid a new charge; its amounts paid start at 0 like any charge's.
    m_trn.setValue(QStringLiteral("Guarantor Paid"), false);
    for (const char* column : {"Insurance 1 Amount Paid", "Insurance 2 Amount Paid", "Insurance 3 Amount Paid",
                               "Guarantor Amount Paid", "Attorney Amount Paid", "Adjustment Amount"})
        m_trn.setValue(QString::fromLatin1(column), Currency());
    // The insurance paid flags are set, so a later run's past-due test does not skip this charge
    // for its insurance flags.
    for (int n = 1; n <= 3; ++n) {
        m_trn.setValue(QStringLiteral("Insurance %1 Responsible").arg(n), false);
        m_trn.setValue(QStringLiteral("Insurance %1 Paid").arg(n), true);
        m_trn.setValue(QStringLiteral("Accept Assignment %1").arg(n), due.accept[n - 1]);
    }
    m_trn.setValue(QStringLiteral("Date Created"), m_s.clock().today());
    m_trn.setValue(QStringLiteral("Allowed Amount"), Currency());
    m_trn.setValue(QStringLiteral("Insurance Category"), m_code.value(QStringLiteral("Insurance Category")));
    m_trn.setValue(QStringLiteral("Place of Service"), m_code.value(QStringLiteral("Default Place Service 1")));
    m_trn.setValue(QStringLiteral("Statement Number"), std::int64_t(0));
    if (!m_s.userCode().isEmpty())
        m_trn.setValue(QStringLiteral("User Code"), m_s.userCode());
    m_trn.setValue(QStringLiteral("Deposit ID"), std::int64_t(0));
    m_trn.setValue(QStringLiteral("CC Entry Number"), std::int64_t(0));
    // A snapshot of the new row, taken before post, for the PatientDue::matches test below.
    const RowData charge = RowData::fromTable(m_trn);
    m_trn.post();

    // No patient row to update: the charge stays posted and counts as not locked.
    if (!m_pat.findKey({due.chart.toUpper()}))
        return true;
    if (m_pat.lockRecord() != LockResult::Acquired)
        return false;
    // Unlocks the patient row on every way out of this function, including an exception from edit
    // or post.
    struct Unlock {
        TcpTable& t;
        ~Unlock() { t.unlockRecord(); }
    } unlock{m_pat};
    m_pat.edit();
    m_pat.setValue(QStringLiteral("Patient Reference Balance"),
                   roundMoney(m_pat.field(QStringLiteral("Patient Reference Balance")).asCurrency() + due.charge));
    // The charge is owed by the guarantor at once, so it is part of what the guarantor owes too.
    if (PatientDue::matches(charge, m_enforce))
        m_pat.setValue(QStringLiteral("Patient_Remainder_Balance"),
                       roundMoney(m_pat.field(QStringLiteral("Patient_Remainder_Balance")).asCurrency() + due.charge));
    m_pat.post();
    return true;
}

} // namespace

// The order decides which field is named first: with both days and rate empty, the refusal is
// NoDays.
Refusal required(const Criteria& k)
{
    if (!k.creationDate.isValid())
        return {NoCreationDate, Field::CreationDate};
    if (k.days.trimmed().isEmpty())
        return {NoDays, Field::Days};
    if (k.rate.trimmed().isEmpty())
        return {NoRate, Field::Rate};
    if (k.procedure.trimmed().isEmpty())
        return {NoProcedure, Field::Procedure};
    return {};
}

Refusal check(const Criteria& k)
{
    if (const Refusal r = required(k); r.refused())
        return r;
    bool ok = false;
    // Days must be a whole number of at least 1; "0", "-5" and "30d" are all refused.
    const int days = k.days.trimmed().toInt(&ok);
    if (!ok || days < 1)
        return {BadDays, Field::Days};
    const auto rate = Factor::parse(k.rate.trimmed());
    if (!rate || *rate < Factor())
        return {BadRate, Field::Rate};
    const struct {
        const QString& text;
        const char* label;
        Field field;
    } amounts[] = {{k.minimumPastDue, "Minimum Past Due Balance", Field::MinimumPastDue},
                   {k.minimumCharge, "Minimum Billing Charge", Field::MinimumCharge},
                   {k.maximumCharge, "Maximum Billing Charge", Field::MaximumCharge}};
    // The three amounts are optional: a blank one is skipped, an unparsable or negative one is
    // refused and named by its label.
    for (const auto& a : amounts) {
        if (a.text.trimmed().isEmpty())
            continue;
        const auto v = amountOf(a.text);
        if (!v || *v < Currency())
            return {badAmountMessage(QString::fromLatin1(a.label), a.text.trimmed()), a.field};
    }
    // Charts are compared upper-cased, like the query; billing codes are compared as written, as
    // the case query compares them.
    if (!k.fromChart.trimmed().isEmpty() && !k.toChart.trimmed().isEmpty()
        && k.fromChart.trimmed().toUpper() > k.toChart.trimmed().toUpper())
        return {RangeRefusal, Field::ChartRange};
    if (!k.fromBillingCode.trimmed().isEmpty() && !k.toBillingCode.trimmed().isEmpty()
        && k.fromBillingCode.trimmed() > k.toBillingCode.trimmed())
        return {RangeRefusal, Field::BillingCodeRange};
    return {};
}

Terms terms(const Criteria& k)
{
    // Expects criteria that passed check: unparsable numbers fall back to zero instead of being
    // refused here.
    Terms t;
    t.creationDate = k.creationDate;
    t.days = k.days.trimmed().toInt();
    // The cutoff lies days before the creation date: 30 days back from the creation date for a
    // days value of 30.
    t.cutoff = k.creationDate.addDays(-t.days);
    t.rate = Factor::parse(k.rate.trimmed()).value_or(Factor());
    t.minimumPastDue = amountOf(k.minimumPastDue).value_or(Currency());
    // A minimum or maximum takes effect only when its text is neither blank nor unparsable.
    if (const auto v = amountOf(k.minimumCharge); v && !k.minimumCharge.trimmed().isEmpty()) {
        t.hasMinimumCharge = true;
        t.minimumCharge = *v;
    }
    if (const auto v = amountOf(k.maximumCharge); v && !k.maximumCharge.trimmed().isEmpty()) {
        t.hasMaximumCharge = true;
        t.maximumCharge = *v;
    }
    return t;
}

Currency chargeFor(Currency pastDue, const Terms& t)
{
    // With a minimum of 5.00, a percentage that gives 2.00 becomes 5.00; with a maximum of 50.00,
    // 80.00 becomes 50.00. A zero charge stays zero, because the minimum only lifts a positive
    // charge.
    Currency charge = pastDue.percent(t.rate);
    // A minimum that lifts the charge wins over the maximum.
    if (t.hasMinimumCharge && charge > Currency() && charge < t.minimumCharge)
        charge = t.minimumCharge;
    else if (t.hasMaximumCharge && charge > t.maximumCharge)
        charge = t.maximumCharge;
    return charge;
}

QString logStamp(const QString& what, const QDateTime& when)
{
    // The label, then the date in mm/dd/yyyy form, a space and the time in hh:mm:ss.
    return what + formatMmDdYyyy(when.date()) + QStringLiteral(" ") + when.time().toString(QStringLiteral("hh:mm:ss"));
}

QString logLine(const QString& chart, std::int64_t caseNumber, const QString& provider, const QDate& date, Currency amount,
                const QString& code, const QString& description, const QString& type, bool chartLocked)
{
    // The fields are joined by single spaces, with the amount formatted with two decimals; a
    // locked chart adds "Chart Locked" at the end.
    QStringList parts{chart.trimmed(),       QString::number(caseNumber), provider.trimmed(), formatMmDdYyyy(date),
                      formatNumber(u"#######0.00", amount), code.trimmed(), description.trimmed(), type.trimmed()};
    if (chartLocked)
        parts << QStringLiteral("Chart Locked");
    return parts.join(QLatin1Char(' '));
}

QString completeMessage(std::int64_t count)
{
    // \r separates the message's lines, as in the other messages of this file.
    return QStringLiteral("Billing charges complete!\r") + QString::number(count)
           + QStringLiteral(" billing charges have been created.");
}

QString repeatQuestion(const QDate& date, const QString& code)
{
    return QStringLiteral("Billing charges with procedure %1 have already been created on %2.\r"
                          "Creating them again charges every case a second time.\r\r"
                          "Do you want to create billing charges again?")
        .arg(code.trimmed(), formatMmDdYyyy(date));
}

QString logFailureMessage(const QString& path, const QString& error)
{
    return QStringLiteral("The billing charges log \"%1\" cannot be written (%2). No further billing charges are created.")
        .arg(QDir::toNativeSeparators(path), error);
}

QString badAmountMessage(const QString& label, const QString& text)
{
    return QStringLiteral("The %1 \"%2\" is not a valid amount.").arg(label, text);
}

QString inactiveProcedureMessage(const QString& code)
{
    return QStringLiteral("Procedure code %1 is inactive. Choose an active procedure for billing charges.").arg(code.trimmed());
}

Outcome run(Session& session, const Request& request, BatchProgress& progress)
{
    Outcome out;
    // Refused before anything else, and without a message box, even when showMessages is set.
    if (!session.allowed(PermissionItems::BillingCharges)) {
        out.failure = QStringLiteral("Billing charges are not allowed for this user.");
        return out;
    }
    MessageBoxes& boxes = session.boxes();
    // Sets the failure and the field to focus, shows the error when messages are wanted, and
    // returns a copy of the outcome so far.
    auto refuse = [&](const QString& message, Field field) {
        out.failure = message;
        out.focus = field;
        if (request.showMessages)
            boxes.error(message);
        return out;
    };
    const Criteria& k = request.criteria;
    // The required fields first, then the date question, then the rest of the checks.
    if (const Refusal r = required(k); r.refused())
        return refuse(r.message, r.field);
    // When the creation date is not today and the user answers Yes, the run returns with focus on
    // the date and no failure, so the date can be changed.
    if (request.askAboutDate && k.creationDate != session.clock().today()
        && boxes.askYesNo(DateQuestion, {}, MessageBoxes::No) == MessageBoxes::Yes) {
        out.focus = Field::CreationDate;
        return out;
    }
    if (const Refusal r = check(k); r.refused())
        return refuse(r.message, r.field);

    Connection& c = session.connection();
    // The procedure's code row supplies the new charge's code, type, description, insurance
    // category and place of service.
    const std::optional<RowData> code = TransactionLookup::findCode(c, k.procedure.trimmed());
    if (!code)
        return refuse(QStringLiteral("Code \"") + k.procedure.trimmed() + QStringLiteral("\" cannot be found. No transaction can be saved"),
                      Field::Procedure);
    if (code->flag(QStringLiteral("Inactive")))
        return refuse(inactiveProcedureMessage(k.procedure), Field::Procedure);

    // A second run for the same date would bill every case twice.
    const bool already =
        TcpQuery::scalar(c,
                         QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM KVTRN WHERE [Date From] = ? AND [Procedure Code] = ? "
                                        "LIMIT 1) x"),
                         {k.creationDate, code->text(QStringLiteral("Code 1"))})
            .toInt()
        > 0;
    // repeatConfirmed skips the question; otherwise only an explicit Yes lets a second run bill
    // every case again.
    if (already && !request.repeatConfirmed
        && boxes.askYesNo(repeatQuestion(k.creationDate, code->text(QStringLiteral("Code 1"))), {}, MessageBoxes::No)
               != MessageBoxes::Yes) {
        out.failure = QStringLiteral("Billing charges dated %1 exist already; none were created.")
                          .arg(formatMmDdYyyy(k.creationDate));
        return out;
    }

    Log log(QDir(request.logFolder).filePath(LogFileName));
    // An empty log folder is refused outright; otherwise the file must open and take both header
    // lines before anything is posted.
    if (request.logFolder.isEmpty() || !log.open() || !log.write(logStamp(QStringLiteral("Started: "), session.clock().now()))
        || !log.write(LogColumns))
        return refuse(logFailureMessage(log.path(), request.logFolder.isEmpty() ? QStringLiteral("no folder") : log.error()),
                      Field::None);
    // Set once the log is open, before any charge can be posted.
    out.started = true;

    Run r(session, request, progress, *code, out);
    try {
        r.go(log);
    } catch (const DataError& e) {
        out.failure = e.text();
    }
    // The end stamp is written even after a failure; whether it reaches the file is not checked.
    log.write(logStamp(QStringLiteral("Ended: "), session.clock().now()));
    // Always reports the number of charges created, even after a failure, in which case the error
    // is shown before it.
    out.message = completeMessage(out.created);
    if (request.showMessages) {
        if (!out.failure.isEmpty())
            boxes.error(out.failure);
        boxes.inform(out.message);
    }
    return out;
}

} // namespace BillingCharges
