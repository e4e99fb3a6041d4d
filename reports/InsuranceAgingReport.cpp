/*
 * Ages the charges still waiting on the insurance carrier at one position: charges marked
 * responsible for that position and not marked paid. fromClause and whereClause are shared by the
 * line cursor, by the per-bucket totals and by the per-carrier totals, so all three cover the same
 * rows. The detail document draws its rows through a new Cursor grouped by carrier and adds a
 * summary taken from totals(). The summary document holds one line per carrier, taken from
 * carrierTotals().
 */
#include "InsuranceAgingReport.h"

#include "Connection.h"
#include "Dates.h"
#include "PatientLedgerReport.h"
#include "ReportBuilder.h"
#include "ReportRows.h"
#include "Session.h"
#include "SliceQuery.h"
#include "TransactionTypes.h"

using namespace Report;
using ReportRows::rightTrimmed;

namespace {

// Indexed by position minus one, so the position must already lie in 1 to 3.
const char* const Positions[] = {"Primary", "Secondary", "Tertiary"};
const char* const LastBilling[] = {"Primary Billing Date", "Secondary Billing Date", "Tertiary Billing Date"};

// The charges still waiting on the carrier of `position`, with their case's carrier.
// Joined on the expressions the tables' indexes use, so each join is an index seek.
QString fromClause(Connection& c, int position)
{
    const QString carrier = QStringLiteral("Insurance Carrier #%1").arg(position);
    // The inner join to KVCAS drops transactions whose case row is absent. The LEFT JOINs keep
    // charges that have no claim, carrier or patient row, and those columns then read as null.
    return QStringLiteral("KVTRN t JOIN KVCAS c ON c.[Case Number] = t.[Case Number] "
                          "LEFT JOIN KVCLA l ON l.[Claim Number] = t.[Claim Number] "
                          "LEFT JOIN KVINS i ON %1 = %2 "
                          "LEFT JOIN KVPAT p ON %3 = %4")
        .arg(SliceQuery::key(c, QStringLiteral("KVINS"), QStringLiteral("Code"), true, QStringLiteral("i")),
             SliceQuery::key(c, QStringLiteral("KVCAS"), carrier, true, QStringLiteral("c")),
             SliceQuery::key(c, QStringLiteral("KVPAT"), QStringLiteral("Chart Number"), true, QStringLiteral("p")),
             SliceQuery::key(c, QStringLiteral("KVTRN"), QStringLiteral("Chart Number"), true, QStringLiteral("t")));
}

QString whereClause(int position)
{
    // Two placeholders, bound to true and then false: responsible for this position, and a paid
    // flag that is either null or false. The first .arg fills %1 with the charge test; the second
    // then fills every %2 with the position.
    return QStringLiteral("%1 AND t.[Insurance %2 Responsible] = ? AND (t.[Insurance %2 Paid] IS NULL OR t.[Insurance %2 Paid] = ?)")
        .arg(TransactionTypes::sqlCharge(QStringLiteral("t.[Transaction Type]")))
        .arg(position);
}


} // namespace

// The position is clamped to 1 to 3, so 0 becomes 1 and 7 becomes 3. An invalid as-of date falls
// back to the session's program date.
InsuranceAgingReport::InsuranceAgingReport(Session& session, int position, const QDate& asOf)
    : m_session(session), m_position(std::clamp(position, 1, 3)), m_columns(AgingColumns::insurance(session.options())),
      m_asOf(asOf.isValid() ? asOf : session.programDate())
{
}

QString InsuranceAgingReport::title(int position)
{
    // Clamped here as well, because this static overload can receive any position. For example, 2
    // gives "Secondary Insurance Aging".
    return QStringLiteral("%1 Insurance Aging").arg(QLatin1String(Positions[std::clamp(position, 1, 3) - 1]));
}

InsuranceAgingReport::Cursor::Cursor(Connection& c, int position, const AgingColumns& columns, const QDate& asOf, int sliceRows)
    : m_columns(columns), m_asOf(asOf)
{
    // The index of each column here is the index that next() reads it by.
    const QStringList select = {
        QStringLiteral("c.[Insurance Carrier #%1]").arg(position),
        QStringLiteral("i.[Name]"),
        QStringLiteral("t.[Chart Number]"),
        QStringLiteral("p.[Last Name]"),
        QStringLiteral("p.[First Name]"),
        QStringLiteral("t.[Claim Number]"),
        QStringLiteral("l.[Initial Billing Date %1]").arg(position),
        QStringLiteral("l.[%1]").arg(QLatin1String(LastBilling[position - 1])),
        QStringLiteral("t.[Date From]"),
        QStringLiteral("t.[Procedure Code]"),
        moneyTicksSql(c.kind(), ReportRows::chargeRemainderSql(QStringLiteral("t"))),
    };
    // Keys never null: a case without a carrier code sorts under the empty code.
    const QStringList keys = {
        SliceQuery::key(c, QStringLiteral("KVCAS"), QStringLiteral("Insurance Carrier #%1").arg(position), true, QStringLiteral("c")),
        SliceQuery::key(c, QStringLiteral("KVTRN"), QStringLiteral("Chart Number"), true, QStringLiteral("t")),
        QStringLiteral("COALESCE(t.[Claim Number], 0)"),
        QStringLiteral("t.[Entry Number]"),
    };
    // The only parameters are whereClause's two flags; the select list has none.
    m_query = std::make_unique<SliceQuery>(c, select, fromClause(c, position), whereClause(position), QList<Value>{true, false},
                                           keys, QString(), sliceRows);
}

InsuranceAgingReport::Cursor::~Cursor() = default;

bool InsuranceAgingReport::Cursor::next(Line& line)
{
    if (!m_query->next())
        return false;
    const SliceQuery& q = *m_query;
    line.carrier = rightTrimmed(q.value(0).toString());
    line.carrierName = rightTrimmed(q.value(1).toString());
    line.chart = rightTrimmed(q.value(2).toString());
    const QString last = rightTrimmed(q.value(3).toString()), first = rightTrimmed(q.value(4).toString());
    line.name = ReportRows::personName(last, first);
    line.claim = q.value(5).toInt();
    line.initialBilling = q.value(6).toDate();
    line.lastBilling = q.value(7).toDate();
    line.dateOfService = q.value(8).toDate();
    line.procedure = rightTrimmed(q.value(9).toString());
    line.amount = Currency::fromRaw(q.value(10).toInt());
    // The bucket is chosen from the date of service against the as-of date, using the aging
    // columns stored in the cursor.
    line.bucket = m_columns.bucketOf(line.dateOfService, m_asOf);
    return true;
}

std::unique_ptr<InsuranceAgingReport::Cursor> InsuranceAgingReport::lines(int sliceRows) const
{
    return std::make_unique<Cursor>(m_session.connection(), m_position, m_columns, m_asOf, sliceRows);
}

QList<Currency> InsuranceAgingReport::totals() const
{
    // The same rows as the lines, summed by the engine per bucket of their date of service.
    Connection& c = m_session.connection();
    const QList<QDate> cutoffs = m_columns.cutoffs(m_asOf);
    const int buckets = m_columns.count();
    // One sum per bucket, over the same remainder expression the lines show, with an always-true
    // condition passed for the extra filter.
    const QStringList sums = AgingColumns::bucketSumsSql(buckets, QStringLiteral("t.[Date From]"), QStringLiteral("1 = 1"),
                                                         moneyTicksSql(c.kind(), ReportRows::chargeRemainderSql(QStringLiteral("t"))));
    // The bucket parameters come first because the sums in the select list come before the where
    // clause's two placeholders in the SQL text.
    QList<Value> params = AgingColumns::bucketParams(cutoffs);
    params << true << false;
    // This is a cached statement, so it is reset before binding and reset again after reading.
    Statement& st = c.cached(QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                                 .arg(sums.join(QStringLiteral(", ")), fromClause(c, m_position), whereClause(m_position)));
    st.reset();
    for (int p = 0; p < params.size(); ++p)
        st.bind(p, params[p]);
    QList<Currency> out;
    if (st.next())
        for (int i = 0; i < buckets; ++i)
            out << Currency::fromRaw(st.value(i, FieldType::Integer).toInt());
    st.reset();
    // Pads with zero amounts, so the list always holds count() entries even when no row comes
    // back.
    while (out.size() < buckets)
        out << Currency();
    return out;
}


// The summary block is filled by a lambda that builds a new report for the same session, position
// and date. It sums that report's engine totals and appends the grand total last, which matches
// the extra "Total" caption.
Document InsuranceAgingReport::document(int sliceRows) const
{
    ReportBuilder b(title());
    b.orientation(Orientation::Landscape);
    PatientLedgerReport::beginDocument(b, m_session, title(), QStringLiteral("Aged as of ") + formatMmDdYyyy(m_asOf));
    const QStringList captions = m_columns.captions();
    TableBuilder& t = b.table();
    // Weights that fit the captions of the dates on a landscape page.
    t.column(QStringLiteral("Patient"), ColumnType::Text, 2.4)
        .column(QStringLiteral("Claim:"), ColumnType::Number, 0.7)
        .column(QStringLiteral("Initial Billing Date:"), ColumnType::Date, 1.75)
        .column(QStringLiteral("Last Billing Date:"), ColumnType::Date, 1.6)
        .column(QStringLiteral("Date of Service"), ColumnType::Date, 1.45)
        .column(QStringLiteral("Procedure"), ColumnType::Text, 1.0);
    for (const QString& caption : captions)
        t.column(caption, ColumnType::Money, 1.0, true);
    Connection* c = &m_session.connection();
    const int position = m_position;
    // Copied into locals so that the row factory captures values rather than this report.
    const AgingColumns columns = m_columns;
    const QDate asOf = m_asOf;
    const int buckets = m_columns.count();
    t.rows([c, position, columns, asOf, sliceRows, buckets] {
         // Held in a shared_ptr so that copies of the row lambda share one cursor.
         std::shared_ptr<Cursor> lines = std::make_unique<Cursor>(*c, position, columns, asOf, sliceRows);
         return std::unique_ptr<RowCursor>(new ReportRows::GroupedRows([lines, buckets](ReportRows::GroupedRows::Row& row) {
             Line line;
             if (!lines->next(line))
                 return false;
             // A claim number of zero or less leaves the Claim cell blank.
             row.cells = {line.chart + QStringLiteral("  ") + line.name, line.claim > 0 ? Cell(double(line.claim)) : Cell(),
                          line.initialBilling, line.lastBilling, line.dateOfService, line.procedure};
             // The amount goes only into the column of its bucket, and the others get zero. For
             // example, with four buckets and bucket 2 the cells are 0, 0, amount, 0.
             for (int b = 0; b < buckets; ++b)
                 row.cells << (b == line.bucket ? line.amount : Currency());
             // The carrier is the first sort key, so all of one carrier's rows arrive together. An
             // empty code is titled "(no carrier)".
             row.group = line.carrier;
             row.title = line.carrier.isEmpty() ? QStringLiteral("(no carrier)") : line.carrier + QStringLiteral("  ") + line.carrierName;
             return true;
         }));
     })
        .role(FontRole::Small)
        .groups(QStringLiteral("Carrier"), true, QStringLiteral("Insurance Totals"))
        .totals(QStringLiteral("Report Aging Totals"))
        .emptyText(QStringLiteral("No charge is waiting on this carrier position."));
    QStringList summaryCaptions = captions;
    summaryCaptions << QStringLiteral("Total");
    Session* session = &m_session;
    AgingColumns::addSummary(b, summaryCaptions, [session, position, asOf] {
        QList<Currency> out = InsuranceAgingReport(*session, position, asOf).totals();
        Currency sum;
        for (Currency amount : out)
            sum += amount;
        out << sum;
        return out;
    });
    return b.build();
}

// Covers the same rows as totals(), grouped and ordered by the carrier key expression. MIN picks a
// single code and name for each group, since only the key is grouped. Each line's total is the sum
// of its buckets.
QList<InsuranceAgingReport::CarrierTotal> InsuranceAgingReport::carrierTotals() const
{
    Connection& c = m_session.connection();
    const int buckets = m_columns.count();
    const QStringList sums = AgingColumns::bucketSumsSql(buckets, QStringLiteral("t.[Date From]"), QStringLiteral("1 = 1"),
                                                         moneyTicksSql(c.kind(), ReportRows::chargeRemainderSql(QStringLiteral("t"))));
    const QString carrierKey = SliceQuery::key(c, QStringLiteral("KVCAS"), QStringLiteral("Insurance Carrier #%1").arg(m_position),
                                               true, QStringLiteral("c"));
    QList<Value> params = AgingColumns::bucketParams(m_columns.cutoffs(m_asOf));
    params << true << false;
    // The first .arg fills both %1 placeholders with the position. The second fills the sums, the
    // from and where clauses, and both %5 placeholders with the carrier key.
    Statement& st = c.cached(QStringLiteral("SELECT MIN(c.[Insurance Carrier #%1]), MIN(i.[Name]), %2 FROM %3 WHERE %4 GROUP BY %5 ORDER BY %5")
                                 .arg(m_position)
                                 .arg(sums.join(QStringLiteral(", ")), fromClause(c, m_position), whereClause(m_position), carrierKey));
    st.reset();
    for (int p = 0; p < params.size(); ++p)
        st.bind(p, params[p]);
    QList<CarrierTotal> out;
    while (st.next()) {
        CarrierTotal line;
        line.carrier = rightTrimmed(st.value(0).toString());
        line.name = rightTrimmed(st.value(1).toString());
        for (int i = 0; i < buckets; ++i) {
            line.buckets << Currency::fromRaw(st.value(2 + i, FieldType::Integer).toInt());
            line.total += line.buckets.back();
        }
        out << line;
    }
    st.reset();
    return out;
}

// All rows are built up front from carrierTotals(), with one line per carrier. The summary block
// receives the totals gathered while those rows are added.
Document InsuranceAgingReport::summaryDocument() const
{
    const QString heading = summaryTitle(m_position);
    ReportBuilder b(heading);
    b.orientation(Orientation::Landscape);
    PatientLedgerReport::beginDocument(b, m_session, heading, QStringLiteral("Aged as of ") + formatMmDdYyyy(m_asOf));
    const QStringList captions = m_columns.captions();
    TableBuilder& t = b.table();
    t.column(QStringLiteral("Carrier"), ColumnType::Text, 1.0).column(QStringLiteral("Name"), ColumnType::Text, 3.0);
    for (const QString& caption : captions)
        t.column(caption, ColumnType::Money, 1.2, true);
    t.column(QStringLiteral("Total"), ColumnType::Money, 1.3, true);
    // One line per carrier: few enough to keep.
    const QList<CarrierTotal> lines = carrierTotals();
    // One slot per bucket plus a last slot for the grand total, matching summaryCaptions.
    QList<Currency> totals(m_columns.count() + 1);
    for (const CarrierTotal& line : lines) {
        // A carrier with an empty code is shown as "(none)".
        QList<Cell> cells = {line.carrier.isEmpty() ? QStringLiteral("(none)") : line.carrier, line.name};
        for (int i = 0; i < line.buckets.size(); ++i) {
            cells << line.buckets[i];
            totals[i] += line.buckets[i];
        }
        cells << line.total;
        totals.back() += line.total;
        t.row(cells);
    }
    t.totals(QStringLiteral("Report Aging Totals")).emptyText(QStringLiteral("No charge is waiting on this carrier position."));
    QStringList summaryCaptions = captions;
    summaryCaptions << QStringLiteral("Total");
    AgingColumns::addSummary(b, summaryCaptions, [totals] { return totals; });
    return b.build();
}
