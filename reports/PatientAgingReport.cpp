/*
 * Builds the Patient Aging report: per-chart sums of open charges in aging buckets, each chart's
 * balance, and the unapplied amount derived from the two. A Cursor reads these in slices, and
 * AgingRows turns them into table rows. sumsColumns supplies one select list that Cursor groups
 * per chart and totals() runs over the whole transaction table, so the lines and the totals block
 * use the same arithmetic. On most engines each slice reads a page of patients by key, then sums
 * the transactions of that key range; on PostgreSQL the constructor prepares a held server cursor
 * that joins every chart's sums to its patient, and each slice is fetched from it. Every query
 * binds the bucket cutoff dates first, then any key bounds.
 */
#include "PatientAgingReport.h"

#include "Connection.h"
#include "Dates.h"
#include "PatientLedgerReport.h"
#include "PracticeOptions.h"
#include "ReportBuilder.h"
#include "ReportRows.h"
#include "RowQueries.h"
#include "Session.h"
#include "SliceQuery.h"
#include "TransactionTypes.h"

#include <atomic>

using namespace Report;
using ReportRows::rightTrimmed;

namespace {

// The sums come back as integer money ticks (see sumsColumns), so the column is read as an integer
// and wrapped raw rather than read as a decimal amount.
Currency ticks(Statement& st, int column)
{
    return Currency::fromRaw(st.value(column, FieldType::Integer).toInt());
}

} // namespace

// The bucket sums count only the remainders of charge-type transactions, placed by the aging date.
// The last column sums every amount of any type, which is what lets sumsLine and totals derive the
// unapplied part as balance minus buckets. COALESCE makes a group whose amounts are all null sum
// to zero rather than null.
QString PatientAgingReport::sumsColumns(Connection& c, By by, int buckets)
{
    // Statement-date aging places each charge by its first statement date; otherwise it is placed
    // by its date of service.
    const QString date = by == By::StatementDate ? QStringLiteral("[Date of First Statement]") : QStringLiteral("[Date From]");
    QStringList sums = AgingColumns::bucketSumsSql(buckets, date, TransactionTypes::sqlCharge(),
                                                   moneyTicksSql(c.kind(), ReportRows::chargeRemainderSql()));
    sums << QStringLiteral("SUM(%1)").arg(moneyTicksSql(c.kind(), QStringLiteral("COALESCE([Amount], 0)")));
    return sums.join(QStringLiteral(", "));
}

// Builds all the SQL once. The patients query has a first-slice form (every non-null key) and a
// follow-on form (keys above the last one read), each limited to one slice. The sums query has a
// form with an upper key bound for middle slices and one without it for the last slice. A
// sliceRows below 1 becomes 1, so the LIMIT and the short-slice end test stay meaningful.
PatientAgingReport::Cursor::Cursor(Connection& c, const AgingColumns& columns, By by, const QDate& asOf, int sliceRows)
    : m_c(c), m_columns(columns), m_cutoffs(columns.cutoffs(asOf)), m_sliceRows(std::max(sliceRows, 1))
{
    const QString patKey = RowQueries::keyColumn(c, QStringLiteral("KVPAT"), QStringLiteral("Chart Number"), true);
    const QString trnKey = RowQueries::keyColumn(c, QStringLiteral("KVTRN"), QStringLiteral("Chart Number"), true);
    const QString patients = QStringLiteral(
        "SELECT %1, [Chart Number], [Last Name], [First Name], [Middle Initial], [Date of Birth], [Phone 1], "
        "[Date of Last Payment], [Last Payment Amount] FROM KVPAT WHERE %2 ORDER BY %1 LIMIT %3");
    m_patientsFirstSql = patients.arg(patKey, QStringLiteral("%1 IS NOT NULL").arg(patKey)).arg(m_sliceRows);
    m_patientsSql = patients.arg(patKey, QStringLiteral("%1 > ?").arg(patKey)).arg(m_sliceRows);
    // Each slice sums the transactions of the chart range its patients span (charts without a
    // patient row in that range too), so the grouped query seeks on the chart index.
    const QString sums = QStringLiteral("SELECT %1, MIN([Chart Number]), %2 FROM KVTRN WHERE %1 IS NOT NULL AND %1 > ? %3GROUP BY %1 ORDER BY %1")
                             .arg(trnKey, sumsColumns(c, by, columns.count()));
    // Middle slices sum the keys in (previous last key, this slice's last key]. The last slice
    // drops the upper bound, so charts above the final patient, which have transactions but no
    // patient row, are still reported.
    m_sumsSql = sums.arg(QStringLiteral("AND %1 <= ? ").arg(trnKey));
    m_sumsLastSql = sums.arg(QString());
    // A non-empty m_cursorName is what later sends readSlice down the server-cursor path.
    if (c.kind() == EngineKind::Postgres) {
        // A process-wide counter gives each Cursor its own cursor name, so two aging cursors open
        // on one connection do not collide.
        static std::atomic<quint64> cursors{0};
        m_cursorName = QStringLiteral("tm_aging_%1").arg(++cursors);
        // The sums as in a slice (every chart above the empty key), each with its patient.
        const QString all = QStringLiteral("SELECT %1 AS [Aging Key], MIN([Chart Number]), %2 FROM KVTRN WHERE %1 IS NOT NULL AND %1 > ? "
                                           "GROUP BY %1")
                                .arg(trnKey, sumsColumns(c, by, columns.count()));
        // WITH HOLD lets the cursor survive the ends of transactions between fetches. The LEFT
        // JOIN keeps charts that have transactions but no patient row; for those, p.rowid is null,
        // which readServerSlice checks. The s.* columns come first: key, minimum chart, buckets
        // and balance, then the patient's rowid and fields.
        m_declareSql = QStringLiteral("DECLARE %1 CURSOR WITH HOLD FOR SELECT s.*, p.rowid, p.[Chart Number], p.[Last Name], p.[First Name], "
                                      "p.[Middle Initial], p.[Date of Birth], p.[Phone 1], p.[Date of Last Payment], p.[Last Payment Amount] "
                                      "FROM (%2) s LEFT JOIN KVPAT p ON %3 = s.[Aging Key] ORDER BY s.[Aging Key]")
                           .arg(m_cursorName, all,
                                SliceQuery::key(c, QStringLiteral("KVPAT"), QStringLiteral("Chart Number"), true, QStringLiteral("p")));
    }
}

// Closing the server cursor goes to the connection and can throw; a destructor must not let that
// escape, so any exception is dropped here.
PatientAgingReport::Cursor::~Cursor()
{
    try {
        closeServerCursor();
    } catch (...) {
    }
}

void PatientAgingReport::Cursor::closeServerCursor()
{
    if (!m_cursorOpen)
        return;
    // The flag is cleared before CLOSE, so a CLOSE that throws is not attempted again from the
    // destructor. The fetch statement is released before the cursor it reads from is closed.
    m_cursorOpen = false;
    m_fetch.reset();
    m_c.execDirect(QStringLiteral("CLOSE %1").arg(m_cursorName));
}

// Column 0 is the grouping key and column 1 the smallest chart number in the group, followed by
// one column per bucket and then the balance. Example with buckets 100.00 and 50.00 and a balance
// of 120.00: open is 150.00 and unapplied is -30.00, a credit. Returns false only when every
// bucket and the balance are zero, so a chart whose amounts net to nothing is skipped.
bool PatientAgingReport::Cursor::sumsLine(Statement& st, Line& line) const
{
    // This chart text is the fallback for a chart with no patient row; the patient's own chart
    // replaces it when one is found.
    line.chart = rightTrimmed(st.value(1).toString());
    Currency open;
    const int buckets = m_columns.count();
    for (int b = 0; b < buckets; ++b) {
        line.buckets << ticks(st, 2 + b);
        open += line.buckets.back();
    }
    line.balance = ticks(st, 2 + buckets);
    line.unapplied = line.balance - open;
    bool any = line.balance != Currency();
    for (Currency amount : line.buckets)
        any = any || amount != Currency();
    return any;
}

// The first call declares the cursor, binding the bucket cutoffs and then the lower key bound in
// the order their placeholders appear. It then prepares a FETCH of one slice that every later call
// reuses.
void PatientAgingReport::Cursor::readServerSlice()
{
    if (!m_started) {
        auto declare = m_c.prepare(m_declareSql);
        int p = 0;
        for (const Value& v : AgingColumns::bucketParams(m_cutoffs))
            declare->bind(p++, v);
        // The empty text is the least key: every chart with a number.
        declare->bind(p++, Value(QString()), true);
        // Stepping the DECLARE executes it. The cursor is open from here on, so the flag is set
        // for closeServerCursor.
        declare->next();
        m_cursorOpen = true;
        m_fetch = m_c.prepare(QStringLiteral("FETCH FORWARD %1 FROM %2").arg(m_sliceRows).arg(m_cursorName));
        m_started = true;
    }
    Statement& st = *m_fetch;
    st.reset();
    // Position of p.rowid: the key, the minimum chart and the balance are three columns besides
    // the buckets. With four buckets, the rowid is column 7 and the patient fields follow at
    // columns 8 to 15.
    const int patient = 3 + m_columns.count();   // the patient's rowid, then its columns
    // n counts every fetched row, including lines that sumsLine drops, so a slice made up only of
    // zero charts is not taken for the end.
    int n = 0;
    while (st.next()) {
        ++n;
        Line line;
        if (!sumsLine(st, line))
            continue;
        // A null rowid means no patient matched the key; the line keeps the chart from the sums
        // and an empty name.
        if (!st.isNull(patient)) {
            line.chart = rightTrimmed(st.value(patient + 1).toString());
            line.name = ReportRows::personName(rightTrimmed(st.value(patient + 2).toString()), rightTrimmed(st.value(patient + 3).toString()),
                                               rightTrimmed(st.value(patient + 4).toString()));
            line.birthDate = st.value(patient + 5, FieldType::Date).toDate();
            line.phone = rightTrimmed(st.value(patient + 6).toString());
            line.lastPaymentDate = st.value(patient + 7, FieldType::Date).toDate();
            line.lastPayment = st.value(patient + 8).toCurrency();
        }
        m_slice.append(line);
    }
    st.reset();
    // A fetch shorter than a slice means the cursor is exhausted, and it is closed at once rather
    // than left open until destruction.
    m_end = n < m_sliceRows;
    if (m_end)
        closeServerCursor();
}

// Replaces the current slice and returns whether any line survived. An empty slice is not the end:
// next() decides that from m_end and keeps reading.
bool PatientAgingReport::Cursor::readSlice()
{
    m_slice.clear();
    m_at = 0;
    if (!m_cursorName.isEmpty()) {
        readServerSlice();
        return !m_slice.isEmpty();
    }
    struct Patient {
        QString chart, name, phone;
        QDate birth, lastPaymentDate;
        Currency lastPayment;
    };
    // Patients are keyed by the text of their key, so each sums row can find its patient through
    // the same key value.
    QHash<QString, Patient> patients;
    // first is this slice's exclusive lower key bound (the previous slice's last key). last
    // becomes the key of this slice's final patient, the inclusive upper bound.
    Value first = m_lastKey, last;
    {
        Statement& st = m_c.cached(m_started ? m_patientsSql : m_patientsFirstSql);
        st.reset();
        if (m_started)
            st.bind(0, m_lastKey, true);
        int n = 0;
        while (st.next()) {
            ++n;
            last = st.rawValue(0);
            Patient p;
            p.chart = rightTrimmed(st.value(1).toString());
            p.name = ReportRows::personName(rightTrimmed(st.value(2).toString()), rightTrimmed(st.value(3).toString()),
                                 rightTrimmed(st.value(4).toString()));
            p.birth = st.value(5, FieldType::Date).toDate();
            p.phone = rightTrimmed(st.value(6).toString());
            p.lastPaymentDate = st.value(7, FieldType::Date).toDate();
            p.lastPayment = st.value(8).toCurrency();
            patients.insert(last.toString(), p);
        }
        st.reset();
        // Fewer patients than a full slice means none remain above this range, so the sums below
        // run with no upper bound.
        m_end = n < m_sliceRows;
    }
    const bool lastSlice = m_end;
    Statement& st = m_c.cached(lastSlice ? m_sumsLastSql : m_sumsSql);
    st.reset();
    int p = 0;
    // The sums' dates come first in the statement's text, then the chart range. The first slice
    // starts below every chart: the empty text is the least key on both engines.
    for (const Value& v : AgingColumns::bucketParams(m_cutoffs))
        st.bind(p++, v);
    st.bind(p++, m_started ? first : Value(QString()), true);
    if (!lastSlice)
        st.bind(p++, last, true);
    while (st.next()) {
        Line line;
        const QString key = st.rawValue(0).toString();
        if (!sumsLine(st, line))
            continue;
        // A sums row whose key has no patient in this slice (a chart with transactions only) keeps
        // the chart from the sums and gets no name.
        const auto found = patients.constFind(key);
        if (found != patients.constEnd()) {
            line.chart = found->chart;
            line.name = found->name;
            line.birthDate = found->birth;
            line.phone = found->phone;
            line.lastPaymentDate = found->lastPaymentDate;
            line.lastPayment = found->lastPayment;
        }
        m_slice.append(line);
    }
    st.reset();
    // Switches the next call to the follow-on query and moves its lower bound to this slice's last
    // patient key.
    m_started = true;
    m_lastKey = last;
    return !m_slice.isEmpty();
}

// A slice can come back empty when every chart in it nets to zero, so this keeps reading until a
// line appears or the last slice has been read.
bool PatientAgingReport::Cursor::next(Line& line)
{
    while (m_at >= m_slice.size()) {
        if (m_end && m_started)
            return false;
        readSlice();
    }
    line = m_slice[m_at++];
    return true;
}

// The bucket layout and the aging basis are read from the practice options at construction; an
// invalid asOf falls back to the session's program date.
PatientAgingReport::PatientAgingReport(Session& session, const QDate& asOf)
    : m_session(session), m_columns(AgingColumns::patient(session.options())),
      m_by(session.options().flag(QStringLiteral("Pat Age By Statement Date")) ? By::StatementDate : By::DateOfService),
      m_asOf(asOf.isValid() ? asOf : session.programDate())
{
}

QString PatientAgingReport::title() const
{
    return m_by == By::StatementDate ? QStringLiteral("Patient Aging by Statement Date")
                                     : QStringLiteral("Patient Aging by Date of Service");
}

std::unique_ptr<PatientAgingReport::Cursor> PatientAgingReport::lines(int sliceRows) const
{
    return std::make_unique<Cursor>(m_session.connection(), m_columns, m_by, m_asOf, sliceRows);
}

// Runs sumsColumns without GROUP BY over the whole transaction table, so there is no key column
// and the buckets start at column 0. When no row comes back, the buckets are padded with zeros so
// the caller always gets one value per aging column.
PatientAgingReport::Totals PatientAgingReport::totals() const
{
    Connection& c = m_session.connection();
    Statement& st = c.cached(QStringLiteral("SELECT %1 FROM KVTRN").arg(sumsColumns(c, m_by, m_columns.count())));
    st.reset();
    int p = 0;
    for (const Value& v : AgingColumns::bucketParams(m_columns.cutoffs(m_asOf)))
        st.bind(p++, v);
    Totals t;
    Currency open;
    if (st.next()) {
        for (int b = 0; b < m_columns.count(); ++b) {
            t.buckets << ticks(st, b);
            open += t.buckets.back();
        }
        t.balance = ticks(st, m_columns.count());
    }
    st.reset();
    while (t.buckets.size() < m_columns.count())
        t.buckets << Currency();
    t.unapplied = t.balance - open;
    return t;
}

namespace {

// The cell order must match the columns that document() declares: six patient cells, one cell per
// bucket, then unapplied and balance.
class AgingRows final : public RowCursor
{
public:
    explicit AgingRows(std::unique_ptr<PatientAgingReport::Cursor> lines) : m_lines(std::move(lines)) {}
    bool next(TableItem& item) override
    {
        PatientAgingReport::Line line;
        if (!m_lines->next(line))
            return false;
        item.kind = TableItem::Kind::Row;
        item.cells = {line.chart, line.name, line.birthDate, line.phone, line.lastPaymentDate, line.lastPayment};
        for (Currency amount : line.buckets)
            item.cells << amount;
        item.cells << line.unapplied << line.balance;
        return true;
    }

private:
    std::unique_ptr<PatientAgingReport::Cursor> m_lines;
};

} // namespace


Document PatientAgingReport::document(int sliceRows) const
{
    ReportBuilder b(title());
    b.orientation(Orientation::Landscape);
    PatientLedgerReport::beginDocument(b, m_session, title(), QStringLiteral("Aged as of ") + formatMmDdYyyy(m_asOf));
    const QStringList captions = m_columns.captions();
    TableBuilder& t = b.table();
    t.column(QStringLiteral("Chart"), ColumnType::Text, 1.0)
        .column(QStringLiteral("Name"), ColumnType::Text, 2.2)
        .column(QStringLiteral("Birth Date"), ColumnType::Date, 1.1)
        .column(QStringLiteral("Phone"), ColumnType::Text, 1.3)
        .column(QStringLiteral("Last Paid"), ColumnType::Date, 1.1)
        .column(QStringLiteral("Payment"), ColumnType::Money, 1.0);
    // The first bucket caption becomes "Current X" and every later one "Past X"; summaryCaptions
    // below repeats the same rule.
    for (int i = 0; i < captions.size(); ++i)
        t.column(i == 0 ? QStringLiteral("Current %1").arg(captions[i]) : QStringLiteral("Past %1").arg(captions[i]),
                 ColumnType::Money, 1.15, true);
    t.column(QStringLiteral("Unapplied"), ColumnType::Money, 1.1, true).column(QStringLiteral("Balance"), ColumnType::Money, 1.2, true);
    // The rows factory captures copies of the settings and a connection pointer instead of this,
    // so it can build a fresh cursor each time the table asks for rows without the report object.
    // The session and its connection must still be alive at that point.
    Connection* c = &m_session.connection();
    const AgingColumns columns = m_columns;
    const By by = m_by;
    const QDate asOf = m_asOf;
    t.rows([c, columns, by, asOf, sliceRows] {
         return std::unique_ptr<RowCursor>(new AgingRows(std::make_unique<Cursor>(*c, columns, by, asOf, sliceRows)));
     })
        .role(FontRole::Small)
        .totals(QStringLiteral("Report Aging Totals"))
        .emptyText(QStringLiteral("No patient has an open balance."));
    QStringList summaryCaptions;
    for (int i = 0; i < captions.size(); ++i)
        summaryCaptions << (i == 0 ? QStringLiteral("Current %1").arg(captions[i]) : QStringLiteral("Past %1").arg(captions[i]));
    summaryCaptions << QStringLiteral("Unapplied") << QStringLiteral("Balance");
    Session* session = &m_session;
    // The summary totals come from a new report on the same session and date, which reads the
    // bucket layout and the aging basis from the options again. Unapplied and balance are appended
    // to line up with summaryCaptions.
    AgingColumns::addSummary(b, summaryCaptions, [session, asOf] {
        const Totals t = PatientAgingReport(*session, asOf).totals();
        QList<Currency> out = t.buckets;
        out << t.unapplied << t.balance;
        return out;
    }, QStringLiteral("Unbilled charges are listed as current."));
    return b.build();
}
