/*
 * Ages the open remainders of charges into the practice's patient aging columns. It has three
 * layouts: one summed row per chart, a detail row per charge, or a detail row that also shows the
 * applied amount. The Cursor runs one sliced query over charges joined to their patient, ordered
 * by chart and entry, and gives each charge a bucket. ChartRows folds consecutive lines of a chart
 * into one row, while the detail kinds are grouped per patient through GroupedRows. totals() walks
 * a fresh Cursor to produce the bucket sums for the summary.
 */
#include "RemainderAgingReport.h"

#include "Connection.h"
#include "Dates.h"
#include "PatientDue.h"
#include "PatientLedgerReport.h"
#include "PracticeOptions.h"
#include "ReportBuilder.h"
#include "ReportRows.h"
#include "Session.h"
#include "SliceQuery.h"
#include "TransactionTypes.h"

using namespace Report;
using ReportRows::rightTrimmed;

// Remainder and RemainderDetail always age by statement date. AppliedPayment does so only when the
// practice option is set, and otherwise ages by date of service.
RemainderAgingReport::RemainderAgingReport(Session& session, Kind kind, const QDate& asOf)
    : m_session(session), m_kind(kind), m_columns(AgingColumns::patient(session.options())),
      m_asOf(asOf.isValid() ? asOf : session.programDate()),
      m_byStatement(kind != Kind::AppliedPayment || session.options().flag(QStringLiteral("Pat Age By Statement Date"))),
      m_enforce(session.options().flag(QStringLiteral("Enforce Accept Assignment")))
{
}

QString RemainderAgingReport::title(Kind kind)
{
    switch (kind) {
    case Kind::Remainder:
        return QStringLiteral("Patient Remainder Aging");
    case Kind::RemainderDetail:
        return QStringLiteral("Patient Remainder Aging Detail");
    case Kind::AppliedPayment:
        // AppliedPayment, like any value outside the listed cases, falls through to the final
        // return.
        break;
    }
    return QStringLiteral("Patient Aging Applied Payment");
}

RemainderAgingReport::Cursor::Cursor(Connection& c, Kind kind, bool byStatement, bool enforce, const AgingColumns& columns,
                                     const QDate& asOf, int sliceRows)
    : m_columns(columns), m_asOf(asOf), m_byStatement(byStatement)
{
    const QString remainder = ReportRows::chargeRemainderSql(QStringLiteral("t"));
    const QStringList select = {
        QStringLiteral("t.[Chart Number]"), QStringLiteral("p.[Last Name]"), QStringLiteral("p.[First Name]"),
        QStringLiteral("p.[Middle Initial]"), QStringLiteral("p.[Phone 1]"), QStringLiteral("t.[Date From]"),
        QStringLiteral("t.[Date of First Statement]"), QStringLiteral("t.[Procedure Code]"),
        moneyTicksSql(c.kind(), QStringLiteral("COALESCE(t.[Amount], 0)")), moneyTicksSql(c.kind(), remainder),
    };
    const QString chartKey = SliceQuery::key(c, QStringLiteral("KVTRN"), QStringLiteral("Chart Number"), true, QStringLiteral("t"));
    // A LEFT JOIN keeps a charge whose chart has no patient row. Its name and phone fields then
    // come back null.
    const QString from = QStringLiteral("KVTRN t LEFT JOIN KVPAT p ON %1 = %2")
                             .arg(SliceQuery::key(c, QStringLiteral("KVPAT"), QStringLiteral("Chart Number"), true, QStringLiteral("p")),
                                  chartKey);
    // Compared in money ticks: the stored doubles of a settled charge may not add up to exactly 0.
    QString where = QStringLiteral("t.[Chart Number] IS NOT NULL AND %1 AND %2 <> 0")
                        .arg(TransactionTypes::sqlCharge(QStringLiteral("t.[Transaction Type]")), moneyTicksSql(c.kind(), remainder));
    QList<Value> params;
    // AppliedPayment applies no PatientDue filter and lists every open charge. The other kinds
    // keep only the charges that the due expression accepts under the enforce flag.
    if (kind != Kind::AppliedPayment) {
        // The charge's own flags decide what the guarantor owes now.
        const QList<FieldDef>& fields = PatientDue::fields();
        // The expression refers to fields by index, and the mapping turns index i into the column
        // t.[name]. Its parameters become the query's parameters in placeholder order.
        const FilterExpression::Sql due = PatientDue::expression(enforce).toSql(
            c.kind(), [&fields](int i) { return QStringLiteral("t.[%1]").arg(fields[i].name); });
        where += QStringLiteral(" AND (%1)").arg(due.text);
        params = due.params;
    }
    // The slice keys are the chart key and then the entry number. This puts a chart's charges next
    // to each other, which ChartRows and the patient groups depend on.
    m_query = std::make_unique<SliceQuery>(c, select, from, where, params, QStringList{chartKey, QStringLiteral("t.[Entry Number]")},
                                           QString(), sliceRows);
}

RemainderAgingReport::Cursor::~Cursor() = default;

bool RemainderAgingReport::Cursor::next(Line& line)
{
    if (!m_query->next())
        return false;
    const SliceQuery& q = *m_query;
    line.chart = rightTrimmed(q.value(0).toString());
    line.name = ReportRows::personName(rightTrimmed(q.value(1).toString()), rightTrimmed(q.value(2).toString()),
                                       rightTrimmed(q.value(3).toString()));
    line.phone = rightTrimmed(q.value(4).toString());
    line.dateOfService = q.value(5).toDate();
    line.firstStatement = q.value(6).toDate();
    line.procedure = rightTrimmed(q.value(7).toString());
    line.charge = Currency::fromRaw(q.value(8).toInt());
    line.remainder = Currency::fromRaw(q.value(9).toInt());
    // Applied is what has come off the charge: a 100.00 charge with 30.00 remaining gives -70.00.
    line.applied = line.remainder - line.charge;
    // The entry number is taken from the second slice key.
    line.entry = q.key(1).toInt();
    // Aged from the first statement: a charge never billed is current.
    line.bucket = m_columns.bucketOf(m_byStatement ? line.firstStatement : line.dateOfService, m_asOf);
    return true;
}

std::unique_ptr<RemainderAgingReport::Cursor> RemainderAgingReport::lines(int sliceRows) const
{
    return std::make_unique<Cursor>(m_session.connection(), m_kind, m_byStatement, m_enforce, m_columns, m_asOf, sliceRows);
}

// The list has one slot per aging column plus a final slot for the grand total. Each line adds its
// remainder to its own bucket and to that final slot.
QList<Currency> RemainderAgingReport::totals() const
{
    QList<Currency> out(m_columns.count() + 1);
    auto cursor = lines();
    Line line;
    while (cursor->next(line)) {
        out[line.bucket] += line.remainder;
        out.back() += line.remainder;
    }
    return out;
}

namespace {

// One line per chart: its charges' buckets added up.
class ChartRows final : public RowCursor
{
public:
    ChartRows(std::unique_ptr<RemainderAgingReport::Cursor> lines, int buckets) : m_lines(std::move(lines)), m_buckets(buckets) {}
    // Keeps one line of lookahead. Given lines A, A, B, the first call sums both A lines and holds
    // B as pending. The second call returns B, and the third finds nothing pending and no line, so
    // it returns false.
    bool next(TableItem& item) override
    {
        if (!m_pending) {
            RemainderAgingReport::Line line;
            if (!m_lines->next(line))
                return false;
            m_pending = line;
        }
        const RemainderAgingReport::Line first = *m_pending;
        m_pending.reset();
        QList<Currency> sums(m_buckets + 1);
        sums[first.bucket] += first.remainder;
        sums.back() += first.remainder;
        RemainderAgingReport::Line line;
        while (m_lines->next(line)) {
            // Charts are compared without regard to case, matching the way the groups are formed.
            if (line.chart.toUpper() != first.chart.toUpper()) {
                m_pending = line;
                break;
            }
            sums[line.bucket] += line.remainder;
            sums.back() += line.remainder;
        }
        item.kind = TableItem::Kind::Row;
        // Three text cells, then one cell per bucket, then the balance. This matches the Chart,
        // Name and Phone columns followed by the bucket and Balance columns.
        item.cells = {first.chart, first.name, first.phone};
        for (Currency amount : sums)
            item.cells << amount;
        return true;
    }

private:
    std::unique_ptr<RemainderAgingReport::Cursor> m_lines;
    int m_buckets;
    std::optional<RemainderAgingReport::Line> m_pending;
};

} // namespace

Document RemainderAgingReport::document(int sliceRows) const
{
    ReportBuilder b(title());
    b.orientation(Orientation::Landscape);
    PatientLedgerReport::beginDocument(b, m_session, title(), QStringLiteral("Aged as of ") + formatMmDdYyyy(m_asOf));
    // The first caption is labeled as current, and every later one as past.
    const QStringList captions = m_columns.captions();
    QStringList bucketTitles;
    for (int i = 0; i < captions.size(); ++i)
        bucketTitles << (i == 0 ? QStringLiteral("Current %1").arg(captions[i]) : QStringLiteral("Past %1").arg(captions[i]));
    TableBuilder& t = b.table();
    const Kind kind = m_kind;
    // Remainder shows chart, name and phone. The detail kinds show date of service, then either
    // the first statement date or the charge amount, which is totaled only for AppliedPayment,
    // then the procedure. This keeps the column count equal to the cell count that each row
    // builder produces.
    if (kind == Kind::Remainder)
        t.column(QStringLiteral("Chart"), ColumnType::Text, 1.0)
            .column(QStringLiteral("Name"), ColumnType::Text, 2.4)
            .column(QStringLiteral("Phone"), ColumnType::Text, 1.4);
    else
        t.column(QStringLiteral("Date of Service"), ColumnType::Date, 1.4)
            .column(kind == Kind::RemainderDetail ? QStringLiteral("First Statement") : QStringLiteral("Charge"),
                    kind == Kind::RemainderDetail ? ColumnType::Date : ColumnType::Money, 1.4, kind == Kind::AppliedPayment)
            .column(QStringLiteral("Procedure"), ColumnType::Text, 1.1);
    if (kind == Kind::AppliedPayment)
        t.column(QStringLiteral("Applied"), ColumnType::Money, 1.2, true);
    for (const QString& caption : bucketTitles)
        t.column(caption, ColumnType::Money, 1.15, true);
    t.column(QStringLiteral("Balance"), ColumnType::Money, 1.2, true);

    Connection* c = &m_session.connection();
    // Copies are captured by value, so a factory called after this method returns does not refer
    // to the report.
    const AgingColumns columns = m_columns;
    const QDate asOf = m_asOf;
    const bool byStatement = m_byStatement, enforce = m_enforce;
    const int buckets = columns.count();
    if (kind == Kind::Remainder) {
        t.rows([=] {
            return std::unique_ptr<RowCursor>(
                new ChartRows(std::make_unique<Cursor>(*c, kind, byStatement, enforce, columns, asOf, sliceRows), buckets));
        });
    } else {
        t.rows([=] {
             // The cursor is held in a shared_ptr so that the row lambda, which captures it by
             // value, stays copyable.
             std::shared_ptr<Cursor> lines = std::make_unique<Cursor>(*c, kind, byStatement, enforce, columns, asOf, sliceRows);
             return std::unique_ptr<RowCursor>(new ReportRows::GroupedRows([lines, kind, buckets](ReportRows::GroupedRows::Row& row) {
                 Line line;
                 if (!lines->next(line))
                     return false;
                 // The group key is upper-cased, so charts that differ only in case share one
                 // Patient group and one subtotal.
                 row.group = line.chart.toUpper();
                 row.title = line.chart + QStringLiteral("  ") + line.name +
                             (line.phone.isEmpty() ? QString() : QStringLiteral("  ") + line.phone);
                 row.cells = {line.dateOfService, kind == Kind::RemainderDetail ? Cell(line.firstStatement) : Cell(line.charge),
                              line.procedure};
                 if (kind == Kind::AppliedPayment)
                     row.cells << line.applied;
                 // A charge fills only the column of its own bucket. The others get an empty
                 // amount, so the group and report totals add up per bucket.
                 for (int i = 0; i < buckets; ++i)
                     row.cells << (i == line.bucket ? line.remainder : Currency());
                 row.cells << line.remainder;
                 return true;
             }));
         }).groups(QStringLiteral("Patient"), true, QStringLiteral("Patient Totals"));
    }
    t.role(FontRole::Small)
        .totals(QStringLiteral("Report Aging Totals"))
        .emptyText(QStringLiteral("No patient has an open balance."));
    QStringList summaryCaptions = bucketTitles;
    summaryCaptions << QStringLiteral("Balance");
    Session* session = &m_session;
    // The summary builds a new report with the same session, kind and date, and totals() reads
    // every open charge again. The note about unbilled charges appears only when aging is by
    // statement date.
    AgingColumns::addSummary(b, summaryCaptions, [session, kind, asOf] { return RemainderAgingReport(*session, kind, asOf).totals(); },
                             m_byStatement ? QStringLiteral("Unbilled charges are listed as current.") : QString());
    return b.build();
}
