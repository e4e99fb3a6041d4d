/*
 * Produces the Patient Ledger: one chart's transactions with a running balance, read in slices by
 * Cursor and laid out as rows by LedgerRows. The file also holds shared pieces, used by other
 * reports such as Patient Aging: the header and footer lines, the ledger table and the guarantor
 * check. Cursor first returns the chart's undated transactions in entry order, then the dated ones
 * in date and entry order, one slice at a time with keyset paging. LedgerRows can chain several
 * charts under optional group lines, each with a fresh cursor and therefore a fresh running
 * balance.
 */
#include "PatientLedgerReport.h"

#include "Balances.h"
#include "Clock.h"
#include "Connection.h"
#include "Dates.h"
#include "ReportBuilder.h"
#include "RowQueries.h"
#include "Session.h"
#include "TcpQuery.h"
#include "TransactionLookup.h"
#include "TransactionTypes.h"

using namespace Report;

namespace {

// Removes trailing whitespace only; leading spaces are kept.
QString trimmedRight(QString s)
{
    while (!s.isEmpty() && s.back().isSpace())
        s.chop(1);
    return s;
}

// The trailing space lets readSlice append further conditions directly. %1 becomes the chart key
// expression, and the first parameter is always the chart.
const QString Columns = QStringLiteral(
    "SELECT [Entry Number], [Date From], [Case Number], [Transaction Type], [Procedure Code], [Description], "
    "[Attending Provider], [Amount] FROM KVTRN WHERE %1 = ? ");

} // namespace

// The chart and the guarantor are trimmed and upper-cased once, to match the upper-cased key
// expressions the queries compare against. A sliceRows below 1 becomes 1.
PatientLedgerReport::Cursor::Cursor(Connection& connection, const QString& chart, int sliceRows, const QString& guarantor)
    : m_c(connection), m_chart(trimmedRight(chart).toUpper()), m_guarantor(trimmedRight(guarantor).toUpper()),
      m_sliceRows(std::max(sliceRows, 1))
{
}

// The first call reads every undated line in one query with no limit; each later call reads one
// slice of dated lines. The parameters follow placeholder order: the chart, then the guarantor
// when one is set, then the paging bounds.
bool PatientLedgerReport::Cursor::readSlice()
{
    m_slice.clear();
    m_at = 0;
    // The chart's lines in date order come from the index on UPPER(Chart Number), Date From; the
    // conditions and the order use the index's own expressions so that each slice seeks to where
    // the last one ended instead of reading the chart's earlier lines again.
    const QString chartKey = RowQueries::keyColumn(m_c, QStringLiteral("KVTRN"), QStringLiteral("Chart Number"), true);
    const QString dateKey = RowQueries::keyColumn(m_c, QStringLiteral("KVTRN"), QStringLiteral("Date From"));
    QString sql = Columns.arg(chartKey);
    QList<Value> params{m_chart};
    // With a guarantor, only lines whose case names that guarantor are read, so the running
    // balance covers those lines alone.
    if (!m_guarantor.isEmpty()) {
        sql += QStringLiteral("AND [Case Number] IN (SELECT [Case Number] FROM KVCAS WHERE %1 = ?) ")
                   .arg(RowQueries::keyColumn(m_c, QStringLiteral("KVCAS"), QStringLiteral("Guarantor"), true));
        params << m_guarantor;
    }
    if (!m_undatedDone) {
        sql += QStringLiteral("AND [Date From] IS NULL ORDER BY [Entry Number]");
        m_undatedDone = true;
    } else {
        sql += QStringLiteral("AND [Date From] IS NOT NULL ");
        if (m_started) {
            // Keyset paging: after a slice that ended on day D at entry 57, the next slice starts
            // at D but skips that day's entries up to 57. Lines that share the boundary date are
            // thus neither repeated nor lost. This relies on the entry number breaking ties in the
            // ORDER BY.
            sql += QStringLiteral("AND %1 >= ? AND NOT (%1 = ? AND [Entry Number] <= ?) ").arg(dateKey);
            params << Value(m_lastDate) << Value(m_lastDate) << Value(m_lastEntry);
        }
        sql += QStringLiteral("ORDER BY %1, [Entry Number] LIMIT %2").arg(dateKey).arg(m_sliceRows);
        m_started = true;
    }
    TcpQuery q(m_c);
    q.setSql(sql);
    q.setParams(params);
    q.open();
    for (; !q.eof(); q.next()) {
        Line line;
        line.entry = q.value(0).toInt();
        line.date = q.value(1).toDate();
        line.caseNumber = q.value(2).toInt();
        line.type = trimmedRight(q.value(3).toString());
        line.code = trimmedRight(q.value(4).toString());
        line.description = trimmedRight(q.value(5).toString());
        line.provider = trimmedRight(q.value(6).toString());
        line.amount = q.value(7).toCurrency();
        m_slice.append(line);
    }
    // Only a dated last line moves the paging bounds. The undated read leaves them unset, and the
    // first dated slice does not use them because m_started was still false when its SQL was
    // built.
    if (!m_slice.isEmpty() && m_slice.last().date.isValid()) {
        m_lastDate = m_slice.last().date;
        m_lastEntry = m_slice.last().entry;
    }
    return !m_slice.isEmpty();
}

// Returns the lines in order and accumulates the running balance, undated lines first. With slices
// of 100 and exactly 200 dated lines, both reads come back full, so a third query runs, returns
// nothing and ends the cursor.
bool PatientLedgerReport::Cursor::next(Line& line)
{
    while (m_at >= m_slice.size()) {
        if (m_end)
            return false;
        // This is captured before readSlice sets m_undatedDone; an empty undated read just carries
        // on to the dated lines.
        const bool undated = !m_undatedDone;
        const bool got = readSlice();
        // The undated lines come in one piece; a short slice of dated lines is the last one.
        if (!undated && m_slice.size() < m_sliceRows)
            m_end = true;
        if (!got && !undated)
            return false;
    }
    line = m_slice[m_at++];
    m_balance += line.amount;
    line.balance = m_balance;
    return true;
}

PatientLedgerReport::PatientLedgerReport(Session& session, const QString& chart)
    : m_session(session), m_chart(trimmedRight(chart).toUpper())
{
}

// The name is built as Last, then ", First" when present, then " M" when a middle initial is
// present. With no patient row, the result is nullopt.
std::optional<PatientLedgerReport::Patient> PatientLedgerReport::findPatient(Connection& connection, const QString& chart)
{
    const auto row = TransactionLookup::findPatient(connection, chart);
    if (!row)
        return std::nullopt;
    Patient p;
    p.chart = row->text(QStringLiteral("Chart Number"));
    QString name = row->text(QStringLiteral("Last Name"));
    const QString first = row->text(QStringLiteral("First Name"));
    const QString middle = row->text(QStringLiteral("Middle Initial"));
    if (!first.isEmpty())
        name += QStringLiteral(", ") + first;
    if (!middle.isEmpty())
        name += u' ' + middle;
    p.name = name;
    return p;
}

std::unique_ptr<PatientLedgerReport::Cursor> PatientLedgerReport::lines(int sliceRows) const
{
    return std::make_unique<Cursor>(m_session.connection(), m_chart, sliceRows);
}

namespace {

// The lines of one chart, or of several charts each under its group line.
class LedgerRows final : public RowCursor
{
public:
    LedgerRows(Connection& c, QList<PatientLedgerReport::LedgerPart> parts, int sliceRows, const QString& guarantor)
        : m_c(c), m_parts(std::move(parts)), m_sliceRows(sliceRows), m_guarantor(guarantor)
    {
    }

    // Opening a part's cursor emits the part's group line first when it has a title, so a part
    // with no transactions still shows its heading. When a cursor runs out, it is dropped and the
    // loop moves to the next part, whose balance starts again from zero.
    bool next(TableItem& item) override
    {
        for (;;) {
            if (!m_lines) {
                if (m_at >= m_parts.size())
                    return false;
                const PatientLedgerReport::LedgerPart& part = m_parts[m_at++];
                m_lines = std::make_unique<PatientLedgerReport::Cursor>(m_c, part.chart, m_sliceRows, m_guarantor);
                if (!part.groupTitle.isEmpty()) {
                    item.kind = TableItem::Kind::Group;
                    item.groupTitle = part.groupTitle;
                    item.cells.clear();
                    return true;
                }
            }
            PatientLedgerReport::Line line;
            if (m_lines->next(line)) {
                const QString typeText = TransactionTypes::text(line.type);
                item.kind = TableItem::Kind::Row;
                // The case number goes in as a double for the Number column. A type with no known
                // text shows its raw code.
                item.cells = {line.date,
                              double(line.caseNumber),
                              typeText.isEmpty() ? line.type : typeText,
                              line.code,
                              line.description,
                              line.provider,
                              line.amount,
                              line.balance};
                return true;
            }
            m_lines.reset();
        }
    }

private:
    Connection& m_c;
    QList<PatientLedgerReport::LedgerPart> m_parts;
    int m_sliceRows;
    QString m_guarantor;
    qsizetype m_at = 0;
    std::unique_ptr<PatientLedgerReport::Cursor> m_lines;
};

// Returns empty when the practice table is absent. With several practices, the first name in sort
// order is used.
QString practiceName(Connection& c)
{
    if (!c.hasTable(QStringLiteral("KVPRA")))
        return {};
    return trimmedRight(TcpQuery::scalar(c, QStringLiteral("SELECT [Practice Name] FROM KVPRA ORDER BY [Practice Name]")).toString());
}

} // namespace

// True when any case names this chart as guarantor; the chart is trimmed and upper-cased the same
// way Cursor does it.
bool PatientLedgerReport::isGuarantor(Connection& c, const QString& chart)
{
    const QString key = RowQueries::keyColumn(c, QStringLiteral("KVCAS"), QStringLiteral("Guarantor"), true);
    return TcpQuery::scalar(c, QStringLiteral("SELECT COUNT(*) FROM KVCAS WHERE %1 = ?").arg(key),
                            {trimmedRight(chart).toUpper()}).toInt() > 0;
}

// Adds three lines shared by the reports: the practice name with the print date, the title, and a
// footer with the caller's text and page placeholders.
void PatientLedgerReport::beginDocument(ReportBuilder& b, Session& session, const QString& title, const QString& footer)
{
    b.headerLine({practiceName(session.connection()), {},
                  QStringLiteral("Printed ") + formatMmDdYyyy(session.clock().now().date()), FontRole::Small});
    b.headerLine({{}, title, {}, FontRole::Title, true});
    b.footerLine({footer, {}, QStringLiteral("Page {page} of {pages}"), FontRole::Small});
}

// The rows factory copies the parts, slice size and guarantor and holds a connection pointer. Each
// time the table pulls rows, it gets a new LedgerRows that starts from the first part; the
// connection must outlive that use.
TableBuilder& PatientLedgerReport::lineTable(ReportBuilder& b, Connection& c, QList<LedgerPart> parts, int sliceRows,
                                             const QString& guarantor)
{
    Connection* connection = &c;
    return b.table()
        // Type, code and provider as wide as their usual texts; descriptions take what is left.
        .column(QStringLiteral("Date"), ColumnType::Date, 1.3)
        .column(QStringLiteral("Case"), ColumnType::Number, 0.65)
        .column(QStringLiteral("Type"), ColumnType::Text, 2.0).sample(QStringLiteral("Insurance Take Back Adjustment"))
        .column(QStringLiteral("Code"), ColumnType::Text, 1.0).sample(QStringLiteral("WITHHOLD"))
        .column(QStringLiteral("Description"), ColumnType::Text, 2.6)
        .column(QStringLiteral("Provider"), ColumnType::Text, 1.0).sample(QStringLiteral("DR02"))
        .column(QStringLiteral("Amount"), ColumnType::Money, 1.15, true)
        .column(QStringLiteral("Balance"), ColumnType::Money, 1.25)
        .rows([connection, parts, sliceRows, guarantor] {
            return std::unique_ptr<RowCursor>(new LedgerRows(*connection, parts, sliceRows, guarantor));
        });
}

// The displayed chart and name come from the patient row when there is one; otherwise the stored
// chart is shown with no name. The lines are still read by m_chart. A family total follows the
// account total only when the chart is the guarantor on some case.
Document PatientLedgerReport::document(int sliceRows) const
{
    Connection& c = m_session.connection();
    const auto patient = findPatient(c, m_chart);
    const QString chart = patient ? patient->chart : m_chart;
    const QString name = patient ? patient->name : QString();

    ReportBuilder b(title() + QStringLiteral(" - ") + chart);
    beginDocument(b, m_session, title(), chart + QStringLiteral("  ") + name);
    b.heading(QStringLiteral("Chart %1   %2").arg(chart, name));
    const Currency total = Balances::accountTotal(c, chart);
    QString totals = QStringLiteral("Account Total: ") + Balances::accountTotalText(total);
    if (isGuarantor(c, chart))
        totals += QStringLiteral("     ") + Balances::familyTotalText(Balances::familyTotal(c, chart));
    b.text(totals);
    b.spacer(2);
    lineTable(b, c, {LedgerPart{m_chart, {}}}, sliceRows, {})
        .totals(QStringLiteral("Account Total"))
        .emptyText(QStringLiteral("No transactions have been posted to this chart."));
    return b.build();
}
