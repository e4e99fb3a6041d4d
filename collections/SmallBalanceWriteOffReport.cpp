/*
 * Builds the small-balance write-off report from KVTRN rows of transaction type 'S' whose
 * description matches SmallBalanceWriteOff::Description, left-joined to KVPAT for the patient
 * name. Cursor wraps a SliceQuery that reads those rows a slice at a time and turns each one into
 * a Line. WriteOffRows walks a Cursor with one line of lookahead. It emits a group header per
 * code, one row per line, queued closing rows for the chart and code totals, and a grand total
 * after the last line. document() lays out six columns and builds a fresh Cursor each time the
 * table asks for rows.
 */
#include "SmallBalanceWriteOffReport.h"

#include "Connection.h"
#include "Engine.h"
#include "PatientLedgerReport.h"
#include "ReportBuilder.h"
#include "ReportRows.h"
#include "Session.h"
#include "SliceQuery.h"
#include "SmallBalanceWriteOff.h"

using namespace Report;

namespace {

struct Where {
    QString text;
    QList<Value> params;
};

// The trimmed description is always the first parameter. A date bound is appended only when it is
// valid, so a default QDate leaves that side open. For example, a valid from with an invalid to
// adds one condition, and the parameters are the description then from, in the order of the
// question marks.
Where whereOf(const QDate& from, const QDate& to)
{
    Where w{QStringLiteral("t.[Transaction Type] = 'S' AND t.[Description] = ?"), {SmallBalanceWriteOff::Description.trimmed()}};
    if (from.isValid()) {
        w.text += QStringLiteral(" AND t.[Date From] >= ?");
        w.params << from;
    }
    if (to.isValid()) {
        w.text += QStringLiteral(" AND t.[Date From] <= ?");
        w.params << to;
    }
    return w;
}

// Each side of the join is the chart-number key expression that SliceQuery::key builds for its
// table and alias. Because the join is LEFT, a write-off whose chart has no KVPAT row still
// appears, with null name columns.
QString fromClause(Connection& c)
{
    return QStringLiteral("KVTRN t LEFT JOIN KVPAT p ON %1 = %2")
        .arg(SliceQuery::key(c, QStringLiteral("KVPAT"), QStringLiteral("Chart Number"), true, QStringLiteral("p")),
             SliceQuery::key(c, QStringLiteral("KVTRN"), QStringLiteral("Chart Number"), true, QStringLiteral("t")));
}

} // namespace

SmallBalanceWriteOffReport::Cursor::Cursor(Connection& c, const QDate& from, const QDate& to, int sliceRows)
{
    // The position of each expression here is the index next() reads: 0 is the code, 1 the date
    // and 7 the amount. COALESCE makes a null amount count as zero.
    const QStringList select = {QStringLiteral("t.[Procedure Code]"), QStringLiteral("t.[Date From]"), QStringLiteral("t.[Chart Number]"),
                                QStringLiteral("p.[Last Name]"),      QStringLiteral("p.[First Name]"), QStringLiteral("t.[Document Number]"),
                                QStringLiteral("t.[Documentation]"),
                                moneyTicksSql(c.kind(), QStringLiteral("COALESCE(t.[Amount], 0)"))};
    const Where w = whereOf(from, to);
    // WriteOffRows finds the end of a chart or code by comparing adjacent lines, so it relies on
    // rows arriving grouped by code and then by chart. The COALESCEs make null codes and charts
    // compare as empty strings, and Entry Number breaks ties within a chart.
    const QStringList keys = {QStringLiteral("COALESCE(t.[Procedure Code], '')"), QStringLiteral("COALESCE(t.[Chart Number], '')"),
                              QStringLiteral("t.[Entry Number]")};
    m_query = std::make_unique<SliceQuery>(c, select, fromClause(c), w.text, w.params, keys, QString(), sliceRows);
}

SmallBalanceWriteOffReport::Cursor::~Cursor() = default;

bool SmallBalanceWriteOffReport::Cursor::next(Line& line)
{
    if (!m_query->next())
        return false;
    const SliceQuery& q = *m_query;
    line.code = q.value(0).toString().trimmed();
    line.date = q.value(1).toDate();
    line.chart = q.value(2).toString().trimmed();
    line.name = ReportRows::personName(q.value(3).toString().trimmed(), q.value(4).toString().trimmed());
    line.document = q.value(5).toString().trimmed();
    line.documentation = q.value(6).toString().trimmed();
    // The amount column comes back as an integer of money ticks and is turned back into a Currency
    // by Currency::fromRaw.
    line.amount = Currency::fromRaw(q.value(7).toInt());
    return true;
}

std::unique_ptr<SmallBalanceWriteOffReport::Cursor> SmallBalanceWriteOffReport::lines(int sliceRows) const
{
    return std::make_unique<Cursor>(m_session.connection(), m_from, m_to, sliceRows);
}

// A one-row slice is enough to learn whether any line exists.
bool SmallBalanceWriteOffReport::hasLines() const
{
    Line line;
    return lines(1)->next(line);
}

namespace {

// The lines with their closing rows: "Total: " after each chart, "Total of" and "Quantity: " after
// each code, and the grand total after the last.
class WriteOffRows final : public RowCursor
{
public:
    // Calling advance() here primes the lookahead, so m_has and m_line already describe the first
    // line before next() is called.
    explicit WriteOffRows(std::unique_ptr<SmallBalanceWriteOffReport::Cursor> lines) : m_lines(std::move(lines)) { advance(); }

    bool next(TableItem& item) override
    {
        item = TableItem();
        // Closing rows queued for the previous line are drained before anything else. The chart
        // total is queued before the code total, so it prints first.
        if (!m_pending.isEmpty()) {
            item = m_pending.takeFirst();
            return true;
        }
        // Once the lines run out, m_done makes the grand total come out only once. When no line
        // was read at all, nothing is emitted.
        if (!m_has) {
            if (m_done)
                return false;
            m_done = true;
            if (m_grandCount == 0)
                return false;
            item.cells = {QString(), QString(), QStringLiteral("Total of Small Balance Write-offs"),
                          QStringLiteral("Quantity: %1").arg(m_grandCount), m_grand, QString()};
            return true;
        }
        const SmallBalanceWriteOffReport::Line line = m_line;
        // The first call for a code returns only the group header and does not consume the line.
        // The following call prints that line.
        if (!m_inCode) {
            m_inCode = true;
            item.kind = TableItem::Kind::Group;
            item.groupTitle = line.code;
            return true;
        }
        // The cursor advances before the end checks, so m_line is now the following line and the
        // comparisons below look one line ahead.
        advance();
        ++m_codeCount;
        ++m_grandCount;
        m_chartSum = m_chartSum + line.amount;
        m_codeSum = m_codeSum + line.amount;
        m_grand = m_grand + line.amount;
        item.cells = {line.date, line.chart, line.name, line.document, line.amount, line.documentation};
        // A code change also ends the chart. For example, take X/chart 1/5, X/chart 1/3 and
        // Y/chart 1/2. The output is Group X, 5, 3, "Total:" 8, "Total of X" with quantity 2 and
        // 8, Group Y, 2, "Total:" 2, "Total of Y" with quantity 1 and 2, and finally the grand
        // total with quantity 3 and 10.
        const bool chartEnds = !m_has || m_line.chart != line.chart || m_line.code != line.code;
        const bool codeEnds = !m_has || m_line.code != line.code;
        if (chartEnds) {
            m_pending << closing({QString(), QString(), QStringLiteral("Total: "), QString(), m_chartSum, QString()});
            m_chartSum = Currency();
        }
        if (codeEnds) {
            m_pending << closing({QString(), QString(), QStringLiteral("Total of %1").arg(line.code),
                                  QStringLiteral("Quantity: %1").arg(m_codeCount), m_codeSum, QString()});
            m_codeSum = Currency();
            m_codeCount = 0;
            // Clearing m_inCode makes the next call start the following code with its group
            // header.
            m_inCode = false;
        }
        return true;
    }

private:
    static TableItem closing(QList<Cell> cells)
    {
        TableItem t;
        t.cells = std::move(cells);
        return t;
    }
    void advance() { m_has = m_lines->next(m_line); }

    std::unique_ptr<SmallBalanceWriteOffReport::Cursor> m_lines;
    SmallBalanceWriteOffReport::Line m_line;
    bool m_has = false;
    bool m_done = false;
    bool m_inCode = false;
    QList<TableItem> m_pending;
    std::int64_t m_codeCount = 0, m_grandCount = 0;
    Currency m_chartSum, m_codeSum, m_grand;
};

} // namespace

// The rows lambda copies the connection pointer, the dates and the slice size. Each time it runs,
// it opens a new Cursor with the dates the report held when document() was called.
Document SmallBalanceWriteOffReport::document(int sliceRows) const
{
    ReportBuilder b(title());
    b.orientation(Orientation::Landscape);
    PatientLedgerReport::beginDocument(b, m_session, title(), QString());
    Connection* c = &m_session.connection();
    const QDate from = m_from, to = m_to;
    b.table()
        .column(QStringLiteral("Date From"), ColumnType::Date, 1.1)
        .column(QStringLiteral("Chart"), ColumnType::Text, 1.0)
        .column(QStringLiteral("Name"), ColumnType::Text, 2.4)
        .column(QStringLiteral("Document"), ColumnType::Text, 1.2)
        .column(QStringLiteral("Amount"), ColumnType::Money, 1.1)
        .column(QStringLiteral("Documentation"), ColumnType::Text, 3.2)
        .groups(QStringLiteral("Code"), false)
        .rows([c, from, to, sliceRows] {
            return std::unique_ptr<RowCursor>(new WriteOffRows(std::make_unique<Cursor>(*c, from, to, sliceRows)));
        })
        .emptyText(NoData);
    return b.build();
}
